/*
 * Builds rungs and keeps them in a linked list where Next owns the following rung and Pre only
 * points back weakly. CreateNewBlock makes a rung, Insert links it in and Delete takes it out.
 * Delete renumbers the list itself, but Insert does not, so numbers stay in list order only if
 * RenumberBlocks is called after it.
 */
#include "graph/node_build/rung_list.h"

#include <charconv>
#include <unordered_set>

#include "graph/ladder_display/block.h"
#include "graph/ladder_display/simple.h"
#include "platform/records.h"

namespace node_build {

namespace {

BlockNodePtr makeRung(std::int64_t number, std::string comment, std::string frameText,
                      double headHeight) {
  auto rung = platform::MakeRecord<BlockNode>();
  rung->BlockID = number;
  rung->Comment = std::move(comment);
  auto frame = platform::MakeRecord<ladder_display::Block>("Block", std::move(frameText));
  frame->Pos = shape::AreaInfo{0, 0, 0, 0, 1};
  rung->Item = frame;
  rung->Head = platform::MakeRecord<GraphicNode>(platform::MakeRecord<ladder_display::Empty>(
      "Empty", "empty", shape::AreaInfo{0, 0, 0, headHeight, 1}));
  return rung;
}

} // namespace

BlockNodePtr CreateEmptyBlock() {
  return makeRung(0, "Block 0", "Block0" + std::to_string(0), 0);
}

BlockNodePtr CreateNewBlock(bool up) {
  BlockNodePtr rung = makeRung(1, "Block:1", "Block1", 48);
  if (up) {
    rung->Item->SetLadderType("BlockUp");
  }
  return rung;
}

// Earlier comments and frame texts are overwritten. When the second of three rungs has gone, the
// old third gets BlockID 2, "Block:2" and "Block2".
void RenumberBlocks(const BlockNodePtr& listHead) {
  std::int64_t i = 0;
  for (BlockNode* rung = listHead ? listHead->Next.get() : nullptr; rung; rung = rung->Next.get()) {
    ++i;
    rung->BlockID = i;
    rung->Comment = "Block:" + std::to_string(i);
    if (auto* frame = dynamic_cast<ladder_display::Block*>(rung->Item.get())) {
      frame->Text = "Block" + std::to_string(i);
    }
  }
}

bool BlockNode::Insert(const EditablePtr& object) {
  auto n = std::dynamic_pointer_cast<BlockNode>(object);
  // Only a rung that is in no list yet can join one: a rung linked twice would close the list
  // into a loop.
  if (!n || n.get() == this || n->Next || !n->Pre.expired()) {
    return false;
  }
  BlockNodePtr self = weak_from_this().lock();
  BlockNodePtr pre = Pre.lock();
  // CreateNewBlock(true) sets the type "BlockUp", which selects the place above; a rung without a
  // frame counts as up too. The sentinel has no predecessor, so there even such a rung goes below
  // and the sentinel stays first.
  bool up = !n->Item || n->Item->GetLadderType() != "Block";
  if (up && pre) {
    n->Pre = pre;
    n->Next = self;
    Pre = n;
    pre->Next = n;
    return true;
  }
  n->Next = std::move(Next);
  n->Pre = self;
  Next = n;
  if (n->Next) {
    n->Next->Pre = n;
  }
  return true;
}

EditablePtr BlockNode::Delete(const BlockNodePtr& listHead) {
  BlockNodePtr self = weak_from_this().lock();
  BlockNodePtr pre = Pre.lock();
  if (!pre) {
    return self;
  }
  EditablePtr answer = pre;
  // This drops the list's owning pointer to the rung; self keeps it alive until the return.
  pre->Next = Next;
  if (Next) {
    Next->Pre = pre;
    answer = Next;
  }
  // Insert refuses a rung that still has a link, so both are cleared.
  Pre.reset();
  Next.reset();
  RenumberBlocks(listHead);
  return answer;
}

BlockNodePtr GetParentBlock(const GraphicNode& node, const BlockNodePtr& listHead) {
  // The first predecessors lead back to the head; a damaged graph that loops ends the search
  // where it closes.
  const GraphicNode* root = &node;
  std::unordered_set<const GraphicNode*> seen{root};
  while (!root->Pre.empty()) {
    auto pre = root->Pre.front().lock();
    if (!pre || !seen.insert(pre.get()).second) {
      break;
    }
    root = pre.get();
  }
  for (BlockNode* rung = listHead.get(); rung; rung = rung->Next.get()) {
    // The match is by address, so node must lead back to the very object a rung holds as its Head.
    if (rung->Head.get() == root) {
      return rung->weak_from_this().lock();
    }
  }
  return listHead;
}

std::vector<std::string> ReleaseRung(BlockNode& rung, const std::string& topic) {
  rung.UnRegisterRung(topic);
  std::vector<std::string> ids;
  ids.reserve(rung.TxtList.size());
  for (const auto& label : rung.TxtList) {
    if (label) {
      ids.push_back(label->Item.TextId);
    }
  }
  return ids;
}

std::optional<std::size_t> TextIdNumber(std::string_view textId) {
  // Without a "#", rfind gives npos, and npos + 1 wraps to 0, which keeps the whole id.
  std::string_view piece = textId.substr(textId.rfind('#') + 1);
  // from_chars accepts no plus sign, and no minus for an unsigned type. So "a#+12" gives 12, while
  // "a#-3", "a#12x" and a number too large for size_t give none.
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
  }
  std::size_t n = 0;
  const char* end = piece.data() + piece.size();
  auto [ptr, ec] = std::from_chars(piece.data(), end, n);
  if (piece.empty() || ec != std::errc{} || ptr != end) {
    return std::nullopt;
  }
  return n;
}

} // namespace node_build
