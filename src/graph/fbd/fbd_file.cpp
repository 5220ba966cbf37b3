// Saving the FBD document to its file and reading it back.
//
// The body holds, in order: the block chain, the unit's type and name, the text-id table, the
// four variable lists, the labels, the pins, the wires and the editing state. In front of it the
// header holds 0 and the stored index of the node the cursor stands on. The selection is not
// stored: a reopened document starts with none.
#include "graph/diagram/document_file.h"
#include "graph/diagram/fbd_body.h"
#include "graph/diagram/text_ids.h"
#include "graph/diagram/unit_values.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/save_load_state.h"
#include "platform/out.h"

namespace fbd {

namespace {

namespace saveload = node_build::saveload;

} // namespace

platform::Error FBDiagram::SaveGraph() {
  saveload::CursorNodeIndex = -1;
  saveload::SelectNodeNames.clear();
  saveload::SaveCursor = Cursor.Cur;
  saveload::SelectCursors = V2.Cursor;
  // Everything is encoded before the file is touched: a value that fails leaves the file as it
  // was.
  objstream::Writer body;
  platform::Error err;
  if (!ListHead) {
    err = platform::Error("an FBD document without a block chain cannot be saved");
  }
  if (!err) {
    node_build::LinkData chain;
    chain.ConvertFBD(ListHead);
    diagram::FbdLists lists;
    lists.Labels = node_build::ConvertLabels(V2.TxtList, chain);
    lists.Pins = diagram::StorePins(V2.ConnectPointList, chain);
    lists.Wires = diagram::StoreWires(V2.EdgeList, V2.ConnectPointList, lists.Pins);
    err = diagram::WriteFbdBody(body, chain, *this, lists, V2.State);
  }
  if (err) {
    platform::Println(diagram::kSaveFailedLine, err);
    return err;
  }
  objstream::Bytes header = diagram::EncodeHeader({0, saveload::CursorNodeIndex});
  return diagram::SaveDocumentFile(WorkDir, header, body.Data(), keepOriginal_);
}

diagram::DiagramPtr FBDiagram::LoadGraph() {
  saveload::ListenerChanName = ChanName;
  diagram::LoadOutcome outcome = diagram::LoadDocumentFile(
      WorkDir, [this](std::span<const uint8_t> bytes) { return loadFrom(bytes); }, keepOriginal_);
  loadedWhole_ = outcome.whole;
  return outcome.read ? diagram::DiagramPtr(weak_from_this().lock()) : nullptr;
}

diagram::LoadOutcome FBDiagram::loadFrom(std::span<const uint8_t> file) {
  diagram::DocumentHeader header;
  platform::Result<diagram::BodyStart> start = diagram::ReadHeader(file, header);
  saveload::CursorBlockIndex = header.CursorRung;
  saveload::CursorNodeIndex = header.CursorNode;
  saveload::LoadCursor.reset();
  if (!start) {
    return {false, false, start.TakeError()};
  }
  objstream::Reader r(file.subspan(start->Offset));
  node_build::LinkData stored;
  if (platform::Error err = r.Read(stored)) {
    return {false, false, platform::Error("an FBD document's block chain: " + err.Message())};
  }
  platform::Result<node_build::RebuiltGraph> graph = stored.ConvertBackFBD();
  if (!graph) {
    return {false, false,
            platform::Error("an FBD document's block chain: " + graph.TakeError().Message())};
  }
  replaceChain(*graph);
  diagram::UnitValuesRead unit = diagram::ReadUnitValues(r, *this);
  diagram::LoadOutcome outcome{true, true, platform::Error()};
  if (unit.Error) {
    outcome = {false, false, std::move(unit.Error)};
  } else {
    diagram::FbdLists lists;
    bool listsWhole = diagram::ReadFbdLists(r, lists);
    V2.TxtList = node_build::ConvertBackLabels(lists.Labels, *graph);
    V2.ConnectPointList = diagram::RebuildPins(lists.Pins, *graph);
    std::size_t dropped = 0;
    V2.EdgeList = diagram::RebuildWires(lists.Wires, V2.ConnectPointList, dropped);
    if (platform::Error err = diagram::ReadFbdState(r, V2.State)) {
      outcome = {false, false, std::move(err)};
    } else if (!listsWhole) {
      outcome = {true, false, platform::Error("a damaged label, pin or wire list was dropped")};
    } else if (dropped > 0) {
      outcome = {true, false,
                 platform::Error(std::to_string(dropped) + " wires naming no pin were dropped")};
    }
  }
  if (!unit.TableRead()) {
    rebuildInputIdx();
  }
  return outcome;
}

void FBDiagram::replaceChain(const node_build::RebuiltGraph& graph) {
  std::vector<const event::Listener*> old;
  for (GraphicNodePtr node = ListHead; node;
       node = node->Next.empty() ? nullptr : node->Next.front()) {
    old.push_back(node.get());
  }
  for (const TxtNodePtr& label : V2.TxtList) {
    old.push_back(label.get());
  }
  for (const ConnectNodePtr& pin : V2.ConnectPointList) {
    old.push_back(pin.get());
  }
  for (const EdgeInfoPtr& wire : V2.EdgeList) {
    for (const GridPathPtr& segment : wire->Path) {
      old.push_back(segment.get());
    }
  }
  event::EventRegistry().UnRegisterAll(ChanName, node_build::ItemSelectEvent, old);
  V2.TxtList.clear();
  V2.ConnectPointList.clear();
  V2.EdgeList.clear();
  // A selection is not carried from one document's save into another's load.
  V2.Cursor.clear();
  ListHead = graph.Head;
  Cursor.Set(ListHead);
  saveload::LoadCursor = ListHead;
}

void FBDiagram::rebuildInputIdx() {
  diagram::TextIdTable table;
  for (const GraphicNodePtr& node : chain()) {
    table.AddElement(node->Item.get());
  }
  for (const TxtNodePtr& label : V2.TxtList) {
    table.AddLabel(label->Item);
  }
  for (const ConnectNodePtr& pin : V2.ConnectPointList) {
    table.AddId(pin->Item.ConnectId);
  }
  InputIdx = table.Take();
}

} // namespace fbd
