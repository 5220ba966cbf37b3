// The insert commands of the ladder document, its labels and text-id numbers, label edits and
// rung moves.
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_FB/block_insert.h"
#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/rung_list.h"
#include "platform/out.h"
#include "platform/records.h"

namespace ladder {

namespace {

using ladder_display::ElementPtr;

// Starting areas in X, Y, W, H order, all at the origin. They hold until the document is laid out;
// placeLabels then gives a contact's or coil's label a new area of 100 by 18.
constexpr shape::AreaInfo kElementPos{0, 0, 48, 48, 1};
constexpr shape::AreaInfo kBranchPos{0, 0, 12, 48, 1};
constexpr shape::AreaInfo kLabelPos{0, 0, 100, 16, 1};

// Every instantiation has the same signature, so its address fits the make column of
// kElementKinds. The type word alone picks the area: words that start with "Branch" get the narrow
// one.
template <class E> ElementPtr make(const std::string& type, const std::string& id) {
  bool branch = type.starts_with("Branch");
  return platform::MakeRecord<E>(type, id, branch ? kBranchPos : kElementPos);
}

// The type view points at a string literal in the table and so stays valid for the whole run.
struct ElementKind {
  std::string_view type;
  ElementPtr (*make)(const std::string& type, const std::string& id);
};

// The array size must equal the number of rows. A smaller list would still compile, and the
// leftover rows would have an empty type word and a null make, which newElement would call for an
// empty type.
constexpr std::array<ElementKind, 13> kElementKinds = {{
    {"LD", &make<ladder_display::LD>},
    {"LDN", &make<ladder_display::LDN>},
    {"LDR", &make<ladder_display::LDR>},
    {"OR", &make<ladder_display::OR>},
    {"ORN", &make<ladder_display::ORN>},
    {"ORAbove", &make<ladder_display::ORAbove>},
    {"COIL", &make<ladder_display::COIL>},
    {"COILS", &make<ladder_display::COILS>},
    {"COILR", &make<ladder_display::COILR>},
    {"BranchFirst", &make<ladder_display::BranchFirst>},
    {"BranchSecond", &make<ladder_display::BranchSecond>},
    {"BranchDown", &make<ladder_display::BranchDown>},
    {"BranchUp", &make<ladder_display::BranchUp>},
}};

// The element record of a type word; null for a word that names none of the commands' kinds.
ElementPtr newElement(const std::string& type, const std::string& id) {
  // The whole word must match, case included, so "OR" does not stop at "ORN" or "ORAbove".
  for (const ElementKind& kind : kElementKinds) {
    if (kind.type == type) {
      return kind.make(type, id);
    }
  }
  return nullptr;
}

// Moves rung r up past its predecessor p: p's predecessor is then followed by r, then p, then
// what followed r. p must not be the sentinel.
void swapWithPredecessor(BlockNodePtr r, BlockNodePtr p) {
  // A rung without a predecessor is the list head, so there is nothing to link r to and the list
  // stays as it is.
  BlockNodePtr before = p->Pre.lock();
  if (!before) {
    return;
  }
  // With before S, p A, r B and after C, the order S A B C becomes S B A C. The follower is read
  // first because r->Next is overwritten below.
  BlockNodePtr after = r->Next;
  // r is owned by p and p by before; r, p and after are held here while the links change.
  before->Next = r;
  r->Pre = before;
  r->Next = p;
  p->Pre = r;
  p->Next = after;
  // There is no follower when r was the last rung; p then ends the list.
  if (after) {
    after->Pre = p;
  }
}

} // namespace

// Hands out the lowest free number and marks it taken. With InputIdx at true, false, true the
// first call returns 1 and the next finds no gap, appends an entry and returns 3.
std::size_t LadderDiagram::takeNumber() {
  auto free = std::find(InputIdx.begin(), InputIdx.end(), false);
  if (free != InputIdx.end()) {
    *free = true;
    return static_cast<std::size_t>(free - InputIdx.begin());
  }
  InputIdx.push_back(true);
  return InputIdx.size() - 1;
}

std::string LadderDiagram::getInputIdx() {
  return std::to_string(takeNumber());
}

// Makes a number available to takeNumber again. An id that yields no number, or one past the end
// of the table, changes nothing; the table never shrinks, so the other numbers keep their meaning.
void LadderDiagram::freeNumber(const std::string& textId) {
  std::optional<std::size_t> n = node_build::TextIdNumber(textId);
  if (n && *n < InputIdx.size()) {
    InputIdx[*n] = false;
  }
}

// The cursor may stand on a rung, which is the answer itself, or on a graph node, whose rung is
// looked up from ListHead. For anything else, such as a label or no position at all, the result is
// null, and callers must check for it.
BlockNodePtr LadderDiagram::cursorRung() const {
  node_build::EditablePtr cur = Cursor.Get();
  if (auto rung = std::dynamic_pointer_cast<node_build::BlockNode>(cur)) {
    return rung;
  }
  if (auto node = std::dynamic_pointer_cast<node_build::GraphicNode>(cur)) {
    return ListHead ? node_build::GetParentBlock(*node, ListHead) : nullptr;
  }
  return nullptr;
}

// The new rung is returned even when it could not be linked, so a non-null result does not prove
// that the document changed.
BlockNodePtr LadderDiagram::InsertBlock(bool up) {
  BlockNodePtr rung = node_build::CreateNewBlock(up);
  // At a label (or with no rung list) there is no rung to insert at.
  if (!ListHead || !Cursor.Insert(rung, ListHead)) {
    return rung;
  }
  node_build::RenumberBlocks(ListHead);
  registerForClicks(rung);
  Layout();
  redraw();
  return rung;
}

// Takes a text-id number at once: if 7 is the lowest free one, the prefix "ld#" gives the id
// "ld#7". The type must be a word from kElementKinds, since newElement returns null for others and
// the node would then have no item.
GraphicNodePtr LadderDiagram::makeElement(const std::string& type, const std::string& prefix) {
  std::string id = prefix + getInputIdx();
  return platform::MakeRecord<node_build::GraphicNode>(newElement(type, id));
}

// The common last step of the single-element commands. The label must be added after the node is
// linked, because InsertTxt finds its rung through the cursor, and before Layout, because that is
// what places the labels. A refused node is returned unlinked, without label or registration.
GraphicNodePtr LadderDiagram::linkIn(const GraphicNodePtr& node, bool labelled) {
  if (!ListHead || !Cursor.Insert(node, ListHead)) {
    return node;
  }
  // Contacts and coils carry their variable in a label with the element's own id.
  if (labelled) {
    InsertTxt("BOOL", "!!!", node->Item->GetLadderTextId(), node);
  }
  registerForClicks(node);
  Layout();
  redraw();
  return node;
}

// The contact commands differ only in type word and id prefix; each asks linkIn for a variable
// label.
GraphicNodePtr LadderDiagram::InsertLD() {
  return linkIn(makeElement("LD", "ld#"), true);
}
GraphicNodePtr LadderDiagram::InsertLDN() {
  return linkIn(makeElement("LDN", "ldn#"), true);
}
GraphicNodePtr LadderDiagram::InsertLDR() {
  return linkIn(makeElement("LDR", "ldr#"), true);
}
GraphicNodePtr LadderDiagram::InsertOR() {
  return linkIn(makeElement("OR", "or_#"), true);
}
GraphicNodePtr LadderDiagram::InsertORN() {
  return linkIn(makeElement("ORN", "orn_#"), true);
}
GraphicNodePtr LadderDiagram::InsertORAbove() {
  return linkIn(makeElement("ORAbove", "orAbove_#"), true);
}

// An unknown kind returns null before any number is taken or element made.
GraphicNodePtr LadderDiagram::InsertCoil(const std::string& kind) {
  std::string type;
  std::string prefix;
  if (kind == "coil") {
    type = "COIL";
    prefix = "coil_#";
  } else if (kind == "coils") {
    type = "COILS";
    prefix = "coils_#";
  } else if (kind == "coilr") {
    type = "COILR";
    prefix = "coilr_#";
  } else {
    return nullptr;
  }
  GraphicNodePtr node = makeElement(type, prefix);
  node_build::EditablePtr cur = Cursor.Get();
  // A coil may only go where nothing follows. On a node that means the node has no successors; on
  // a rung it means the head has none, so the rung's graph is still empty. With the cursor
  // elsewhere the flag stays false and linkIn decides.
  bool continues = false;
  if (auto at = std::dynamic_pointer_cast<node_build::GraphicNode>(cur)) {
    continues = !at->Next.empty();
  } else if (auto rung = std::dynamic_pointer_cast<node_build::BlockNode>(cur)) {
    continues = rung->Head && !rung->Head->Next.empty();
  }
  if (continues) {
    platform::Println(kCoilRefused);
    return nullptr;
  }
  return linkIn(node, true);
}

// Both pieces are linked before the one Layout call. If the first is refused, the second is never
// made and the pair holds two nulls.
std::pair<GraphicNodePtr, GraphicNodePtr> LadderDiagram::InsertNewBranch() {
  GraphicNodePtr first = makeElement("BranchFirst", "branchF_#");
  if (!ListHead || !Cursor.Insert(first, ListHead)) {
    return {nullptr, nullptr};
  }
  registerForClicks(first);
  GraphicNodePtr second = makeElement("BranchSecond", "branchS_#");
  registerForClicks(second);
  // At the first piece the second one hangs open below it, from the node before it.
  Cursor.Insert(second, ListHead);
  Layout();
  redraw();
  return {first, second};
}

// Branch pieces stand for no variable, so they are linked without a label.
GraphicNodePtr LadderDiagram::InsertBranchDown() {
  return linkIn(makeElement("BranchDown", "branchD_#"), false);
}
GraphicNodePtr LadderDiagram::InsertBranchUp() {
  return linkIn(makeElement("BranchUp", "branchU_#"), false);
}

// The box's name number is taken first and the label numbers follow in label order. With 4, 5 and
// 6 free, the name id ends in 4 and the labels go on from 5.
GraphicNodePtr LadderDiagram::InsertFB(const std::string& paletteId) {
  // Text-id numbers stay far below int's range: each takes one command.
  auto nextNumber = [this] {
    std::size_t n = takeNumber();
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(n);
  };
  std::shared_ptr<ladder_display::FB> box = ladder_FB::MakeLadderBox(paletteId, nextNumber());
  auto node = platform::MakeRecord<node_build::GraphicNode>(box);
  if (!ListHead || !Cursor.Insert(node, ListHead)) {
    return node;
  }
  // The labels wait until the box is linked, since InsertTxt puts them into the rung at the
  // cursor.
  for (const ladder_FB::BoxLabel& label : ladder_FB::LadderBoxLabels(*box, paletteId, nextNumber)) {
    InsertTxt(label.Type, label.Text, label.TextId, node);
  }
  return node;
}

// The label joins the list of the cursor's rung, not a rung looked up from owner, so the cursor
// must be in the owner's rung when this is called. The owner is kept for placing the label and for
// finding it again.
void LadderDiagram::InsertTxt(const std::string& dataType, const std::string& text,
                              const std::string& textId, const GraphicNodePtr& owner) {
  auto label = platform::MakeRecord<node_build::TxtNode>(
      ladder_display::Txt(dataType, text, textId, "empty", kLabelPos), owner);
  if (BlockNodePtr rung = cursorRung()) {
    rung->TxtList.push_back(label);
  }
  registerForClicks(label);
}

// Labels are matched by their owner node, not by id, so a box yields the ids of all its labels.
// Only the cursor's rung is searched. A null rung means there was none at the cursor; a rung with
// no ids means that no label there belongs to the node.
std::pair<BlockNodePtr, std::vector<std::string>>
LadderDiagram::FindTxtByNode(const GraphicNodePtr& node) const {
  BlockNodePtr rung = cursorRung();
  std::vector<std::string> ids;
  if (!rung) {
    return {nullptr, ids};
  }
  for (const TxtNodePtr& label : rung->TxtList) {
    if (label && node && label->GetParent() == node) {
      ids.push_back(label->Item.TextId);
    }
  }
  return {rung, ids};
}

// The cursor must still be in the node's rung. A contact or coil shares its id with its label, so
// the element's own number is released here too.
void LadderDiagram::DeleteTxts(const GraphicNodePtr& node) {
  auto [rung, ids] = FindTxtByNode(node);
  if (!rung) {
    return;
  }
  // The ids were collected beforehand and each label is looked up afresh, because erasing from the
  // list invalidates iterators into it.
  for (const std::string& id : ids) {
    auto& labels = rung->TxtList;
    auto label = std::find_if(labels.begin(), labels.end(),
                              [&id](const TxtNodePtr& l) { return l && l->Item.TextId == id; });
    if (label == labels.end()) {
      continue;
    }
    // The registration is dropped while the list still holds the label; after the erase the raw
    // pointer might no longer be valid.
    node_build::UnRegisterItemSelect(ChanName, label->get());
    labels.erase(label);
    freeNumber(id);
  }
}

// The walk starts after ListHead, the sentinel. Each rung receives the call, whichever of them
// holds the id.
void LadderDiagram::RefreshText(const std::string& textId, const std::string& text) {
  for (node_build::BlockNode* rung = ListHead ? ListHead->Next.get() : nullptr; rung;
       rung = rung->Next.get()) {
    rung->RefreshText(textId, text);
  }
}

// Works only with the cursor on a rung itself, not on a node inside it. A rung without a
// predecessor is the sentinel and never moves. No layout is needed afterwards, since Draw stacks
// the rungs by their frame heights.
void LadderDiagram::SortBlock(const std::string& direction) {
  auto rung = std::dynamic_pointer_cast<node_build::BlockNode>(Cursor.Get());
  if (!rung || rung->Pre.expired()) {
    return;
  }
  if (direction == "above") {
    BlockNodePtr pre = rung->Pre.lock();
    // A predecessor that has none of its own is the sentinel, so the rung is already the topmost
    // and stays.
    if (pre && !pre->Pre.expired()) {
      swapWithPredecessor(rung, pre);
    }
  } else if (direction == "below") {
    if (BlockNodePtr next = rung->Next) {
      // Moving a rung down is the same as moving its follower up: for A then B, "below" on A swaps
      // B with its predecessor A. The last rung has no follower and stays.
      swapWithPredecessor(next, rung);
    }
  }
  node_build::RenumberBlocks(ListHead);
}

} // namespace ladder
