// Saving the ladder document to its file and reading it back.
//
// The body holds, in order: the rung list (from the sentinel, each rung's stream holding the
// next rung's), the unit's type and name, the text-id table and the four variable lists. In front
// of it the header holds where the cursor stood: its rung's position and its node's stored index.
#include "graph/diagram/document_file.h"
#include "graph/diagram/text_ids.h"
#include "graph/diagram/unit_values.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/save_load_state.h"
#include "platform/out.h"
#include "platform/records.h"

namespace ladder {

namespace {

namespace saveload = node_build::saveload;

} // namespace

std::int64_t LadderDiagram::cursorRungPosition() const {
  BlockNodePtr target = cursorRung();
  if (!target || !ListHead) {
    return 0;
  }
  std::int64_t position = 0;
  for (const node_build::BlockNode* rung = ListHead.get(); rung->Next && rung != target.get();
       rung = rung->Next.get()) {
    ++position;
  }
  return position;
}

platform::Error LadderDiagram::SaveGraph() {
  saveload::CursorNodeIndex = -1;
  saveload::SaveCursor = Cursor.Cur;
  // Everything is encoded before the file is touched: a value that fails leaves the file as it
  // was.
  objstream::Writer body;
  platform::Error err;
  if (!ListHead) {
    err = platform::Error("a ladder document without a rung list cannot be saved");
  }
  if (!err) {
    err = body.Write(*ListHead);
  }
  if (!err) {
    err = diagram::WriteUnitValues(body, *this);
  }
  if (err) {
    platform::Println(diagram::kSaveFailedLine, err);
    return err;
  }
  saveload::CursorBlockIndex = cursorRungPosition();
  objstream::Bytes header =
      diagram::EncodeHeader({saveload::CursorBlockIndex, saveload::CursorNodeIndex});
  return diagram::SaveDocumentFile(WorkDir, header, body.Data(), keepOriginal_);
}

diagram::DiagramPtr LadderDiagram::LoadGraph() {
  saveload::ListenerChanName = ChanName;
  diagram::LoadOutcome outcome = diagram::LoadDocumentFile(
      WorkDir, [this](std::span<const uint8_t> bytes) { return loadFrom(bytes); }, keepOriginal_);
  loadedWhole_ = outcome.whole;
  return outcome.read ? diagram::DiagramPtr(weak_from_this().lock()) : nullptr;
}

diagram::LoadOutcome LadderDiagram::loadFrom(std::span<const uint8_t> file) {
  diagram::DocumentHeader header;
  platform::Result<diagram::BodyStart> start = diagram::ReadHeader(file, header);
  saveload::CursorBlockIndex = header.CursorRung;
  saveload::CursorNodeIndex = header.CursorNode;
  saveload::LoadCursor.reset();
  if (!start) {
    return {false, false, start.TakeError()};
  }
  objstream::Reader r(file.subspan(start->Offset));
  auto head = platform::MakeRecord<node_build::BlockNode>();
  saveload::RungListCut = false;
  if (platform::Error err = r.Read(*head)) {
    return {false, false, platform::Error("a document's rung list: " + err.Message())};
  }
  replaceRungs(head);
  diagram::UnitValuesRead unit = diagram::ReadUnitValues(r, *this);
  if (!unit.TableRead()) {
    rebuildInputIdx();
  }
  if (unit.Error) {
    return {false, false, std::move(unit.Error)};
  }
  if (saveload::RungListCut) {
    return {true, false, platform::Error("a damaged rung cut the rung list short")};
  }
  return {true, true, platform::Error()};
}

void LadderDiagram::replaceRungs(const BlockNodePtr& head) {
  for (BlockNodePtr rung = ListHead; rung; rung = rung->Next) {
    rung->UnRegisterRung(ChanName);
  }
  ListHead = head;
  node_build::EditablePtr cursor = saveload::LoadCursor.lock();
  Cursor.Set(cursor ? cursor : ListHead);
}

void LadderDiagram::rebuildInputIdx() {
  diagram::TextIdTable table;
  for (const node_build::BlockNode* rung = ListHead.get(); rung; rung = rung->Next.get()) {
    node_build::ForEachNode(
        rung->Head, [&table](const GraphicNodePtr& node) { table.AddElement(node->Item.get()); });
    for (const TxtNodePtr& label : rung->TxtList) {
      if (label) {
        table.AddLabel(label->Item);
      }
    }
  }
  InputIdx = table.Take();
}

} // namespace ladder
