#include "graph/ladder/ladder_diagram.h"

#include <array>

#include "graph/diagram/unit_name.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/rung_list.h"
#include "platform/out.h"

namespace ladder {

namespace {

constexpr std::array<const char*, 21> kCommands = {
    kInsertBlock,     kInsertBlockUp,    kInsertLD,       kInsertLDN, kInsertCoilS, kInsertCoilR,
    kInsertCoil,      kInsertORAbove,    kInsertOR,       kInsertORN, kInsertLDR,   kInsertFB,
    kInsertNewBranch, kInsertBranchDown, kInsertBranchUp, kDelete,    kEdit,        kSelectInput,
    kMoveCursor,      kMoveBlock,        kMouseUp};

constexpr const char* kUnreadPayload = "Error: ladder command with a payload it does not read:";

// The payload of the kind a command reads, or null after a diagnostic line: the window channel
// delivers unknown requests with a Point payload under their own names, so a command can arrive
// with a payload it cannot read.
template <class T> const T* expect(const std::string& name, const event::EventPtr& payload) {
  const T* data = shape::PayloadAs<T>(payload);
  if (!data) {
    platform::Println(kUnreadPayload, name);
  }
  return data;
}

void send(const std::string& topic, const std::string& name, const event::EventPtr& payload) {
  event::EventRegistry().Send(topic, name, payload);
}

} // namespace

diagram::DiagramPtr LadderDiagram::NewDiagram() {
  ListHead = node_build::CreateEmptyBlock();
  Cursor.Set(ListHead);
  Area = shape::AreaInfo{0, 0, 0, 0, 1};
  POUType = "Function Block";
  POUName = diagram::UnitNameOf(WorkDir);
  LadderDiagramPtr self = weak_from_this().lock();
  if (!self) {
    // A document nobody shares cannot be registered; it still gets its first rung.
    InsertBlock(false);
    return nullptr;
  }
  for (const char* command : kCommands) {
    event::EventRegistry().Register(ChanName, command, self, false);
  }
  // The document's own Update adds the first rung; no window listens yet.
  send(ChanName, kInsertBlock, nullptr);
  return self;
}

void LadderDiagram::SetListHead(const std::shared_ptr<node_build::Graphic>& head) {
  ListHead = std::dynamic_pointer_cast<node_build::BlockNode>(head);
}

// Every command comes on ChanName, where the document registered, so the topic is not read.
bool LadderDiagram::Update(const std::string& /*topic*/, const std::string& name,
                           const event::EventPtr& payload) {
  if (name == kInsertBlock || name == kInsertBlockUp) {
    InsertBlock(name == kInsertBlockUp);
  } else if (name == kInsertLD) {
    InsertLD();
  } else if (name == kInsertLDN) {
    InsertLDN();
  } else if (name == kInsertLDR) {
    InsertLDR();
  } else if (name == kInsertOR) {
    InsertOR();
  } else if (name == kInsertORN) {
    InsertORN();
  } else if (name == kInsertORAbove) {
    InsertORAbove();
  } else if (name == kInsertCoil) {
    InsertCoil("coil");
  } else if (name == kInsertCoilS) {
    InsertCoil("coils");
  } else if (name == kInsertCoilR) {
    InsertCoil("coilr");
  } else if (name == kInsertNewBranch) {
    InsertNewBranch();
  } else if (name == kInsertBranchDown) {
    InsertBranchDown();
  } else if (name == kInsertBranchUp) {
    InsertBranchUp();
  } else if (name == kInsertFB) {
    const shape::Text* id = expect<shape::Text>(name, payload);
    if (!id) {
      return true;
    }
    GraphicNodePtr box = InsertFB(id->Txt);
    if (box && Cursor.Get() == box) {
      registerForClicks(box);
    }
    // Linked in or not, the page is shown the document again.
    Layout();
    redraw();
  } else if (name == kDelete) {
    deleteAtCursor();
  } else if (name == kEdit) {
    const shape::Input* input = expect<shape::Input>(name, payload);
    if (!input) {
      return true;
    }
    RefreshText(input->Id, input->Value);
    redraw();
  } else if (name == kSelectInput) {
    send(ChanName, kInputSelect, payload);
  } else if (name == kMoveCursor) {
    auto target = std::dynamic_pointer_cast<node_build::Editable>(payload);
    if (!target) {
      platform::Println(kUnreadPayload, name);
      return true;
    }
    Cursor.Set(target);
    Layout();
    redraw();
  } else if (name == kMoveBlock) {
    const shape::Text* direction = expect<shape::Text>(name, payload);
    if (!direction) {
      return true;
    }
    SortBlock(direction->Txt);
    redraw();
  } else if (name == kMouseUp) {
    if (expect<shape::Point>(name, payload)) {
      send(ChanName, kItemSelect, payload);
    }
  }
  return true;
}

void LadderDiagram::deleteAtCursor() {
  node_build::EditablePtr cur = Cursor.Get();
  if (auto node = std::dynamic_pointer_cast<node_build::GraphicNode>(cur)) {
    node_build::UnRegisterItemSelect(ChanName, node.get());
    DeleteTxts(node);
  } else if (auto rung = std::dynamic_pointer_cast<node_build::BlockNode>(cur)) {
    // The sentinel is never removed, so it keeps whatever it has.
    if (!rung->Pre.expired()) {
      for (const std::string& id : node_build::ReleaseRung(*rung, ChanName)) {
        freeNumber(id);
      }
    }
  }
  // A label's deletion only moves the cursor to its element.
  Cursor.Delete(ListHead);
  Layout();
  redraw();
}

void LadderDiagram::registerForClicks(const std::shared_ptr<event::Listener>& object) const {
  node_build::RegisterItemSelect(ChanName, object);
}

void LadderDiagram::redraw() const {
  send(ChanName, kWinUpdate, shape::MakePayload(shape::Point{0, 0}));
}

} // namespace ladder
