/*
 * Builds short rung lists behind a sentinel block, edits them with Insert and Delete, and checks
 * order, numbering and back-links after each edit. After an accepted Insert the tests call
 * RenumberBlocks before looking at numbers, while after Delete they look at once, because Delete
 * takes the list head and renumbers by itself. The remaining tests find the rung a node belongs
 * to, withdraw a rung's click listeners and parse the number out of a text id. Listeners sit in an
 * event registry that outlives a test, so the test that registers some also clears its topic.
 */
#include <gtest/gtest.h>

#include "graph/event/event.h"
#include "graph/ladder_display/block.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/txt_node.h"
#include "rung_fixtures.h"

namespace {

using namespace node_build;
using rungtest::frameText;
using rungtest::listWith;
using rungtest::rungsOf;

// Numbers, comments and frame labels follow list order, and the back-links agree.
void expectNumbered(const BlockNodePtr& head, std::size_t count) {
  // The sentinel is not among the rungs returned, so a list made with listWith(3) counts 3 and
  // index 0 must carry number 1, comment "Block:1" and label "Block1".
  auto rungs = rungsOf(head);
  // A fatal assertion leaves only this helper: the calling test goes on with its next statement.
  ASSERT_EQ(rungs.size(), count);
  EXPECT_TRUE(head->Pre.expired());
  // Starting from the sentinel makes the first rung's Pre point at it. Pre is a weak link, so
  // ownership runs forward through Next alone.
  const BlockNode* before = head.get();
  for (std::size_t i = 0; i < rungs.size(); ++i) {
    std::string n = std::to_string(i + 1);
    EXPECT_EQ(rungs[i]->BlockID, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(rungs[i]->Comment, "Block:" + n);
    EXPECT_EQ(frameText(*rungs[i]), "Block" + n);
    EXPECT_EQ(rungs[i]->Pre.lock().get(), before);
    before = rungs[i];
  }
}

// The sentinel is number 0 and spells its texts differently from a real rung: "Block 0" and
// "Block00" against "Block:1" and "Block1".
TEST(RungList, TheTwoConstructors) {
  BlockNodePtr sentinel = CreateEmptyBlock();
  EXPECT_EQ(sentinel->BlockID, 0);
  EXPECT_EQ(sentinel->Comment, "Block 0");
  auto* frame = dynamic_cast<ladder_display::Block*>(sentinel->Item.get());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Type, "Block");
  EXPECT_EQ(frame->Text, "Block00");
  EXPECT_EQ(frame->TextId, "");
  EXPECT_EQ(frame->Pos, (shape::AreaInfo{0, 0, 0, 0, 1}));
  ASSERT_NE(sentinel->Head, nullptr);
  EXPECT_EQ(sentinel->Head->GetLadderType(), "Empty");
  EXPECT_EQ(sentinel->Head->Item->GetLadderTextId(), "empty");
  EXPECT_EQ(sentinel->Head->GetArea(), (shape::AreaInfo{0, 0, 0, 0, 1}));
  EXPECT_EQ(sentinel->Area, (shape::AreaInfo{0, 0, 0, 0, 0}));
  EXPECT_TRUE(sentinel->TxtList.empty());
  EXPECT_TRUE(sentinel->Pre.expired());
  EXPECT_EQ(sentinel->Next, nullptr);

  // The flag changes nothing but the frame's type, which Insert's placement depends on. Either way
  // the rung starts as number 1, wherever it will go, until the list is renumbered.
  for (bool up : {false, true}) {
    BlockNodePtr rung = CreateNewBlock(up);
    EXPECT_EQ(rung->BlockID, 1);
    EXPECT_EQ(rung->Comment, "Block:1");
    EXPECT_EQ(rung->Item->GetLadderType(), up ? "BlockUp" : "Block");
    EXPECT_EQ(frameText(*rung), "Block1");
    EXPECT_EQ(rung->Item->GetArea(), (shape::AreaInfo{0, 0, 0, 0, 1}));
    const GraphicNode& head = *rung->Head;
    EXPECT_EQ(head.GetLadderType(), "Empty");
    EXPECT_EQ(head.GetArea(), (shape::AreaInfo{0, 0, 0, 48, 1}));
    EXPECT_TRUE(head.Pre.empty() && head.Next.empty());
    EXPECT_FALSE(head.IsTerminal);
    EXPECT_EQ(head.offsetY, 0);
    EXPECT_EQ(head.IsDrag, 0);
    EXPECT_EQ(head.OrgArea, shape::AreaInfo{});
    auto* id = dynamic_cast<graph::TestingId*>(head.Id.get());
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(!id->HeadId && !id->MidId && !id->LastId);
    EXPECT_EQ(rung->Area, shape::AreaInfo{});
    EXPECT_EQ(rung->IsDragable(), 0);
  }
}

TEST(RungList, InsertAfterAndAbove) {
  // A normal rung at rung 2 of three goes between 2 and 3 and becomes number 3.
  BlockNodePtr head = listWith(3);
  // These pointers keep naming the same rungs while positions shift: before[2] starts third and is
  // sixth by the time the last rung is appended to it.
  auto before = rungsOf(head);
  BlockNodePtr added = CreateNewBlock(false);
  ASSERT_TRUE(before[1]->Insert(added));
  RenumberBlocks(head);
  expectNumbered(head, 4);
  EXPECT_EQ(rungsOf(head), (std::vector<BlockNode*>{before[0], before[1], added.get(), before[2]}));

  // A rung made to go above rung 1 becomes the first one.
  BlockNodePtr up = CreateNewBlock(true);
  // "Above" means in front of the rung Insert is called on, so before[0] moves from number 1 to 2.
  ASSERT_TRUE(before[0]->Insert(up));
  RenumberBlocks(head);
  expectNumbered(head, 5);
  EXPECT_EQ(rungsOf(head)[0], up.get());
  EXPECT_EQ(before[0]->BlockID, 2);

  // At the sentinel it goes first too, ahead of everything that followed.
  BlockNodePtr top = CreateNewBlock(true);
  // Nothing may precede the sentinel, so here the same kind of rung lands directly behind it.
  ASSERT_TRUE(head->Insert(top));
  RenumberBlocks(head);
  expectNumbered(head, 6);
  EXPECT_EQ(rungsOf(head)[0], top.get());

  // A normal rung at the last rung is appended.
  BlockNodePtr last = CreateNewBlock(false);
  ASSERT_TRUE(before[2]->Insert(last));
  RenumberBlocks(head);
  expectNumbered(head, 7);
  EXPECT_EQ(rungsOf(head).back(), last.get());
}

TEST(RungList, InsertRefusesWhatIsNotANewRung) {
  BlockNodePtr head = listWith(2);
  auto rungs = rungsOf(head);
  EXPECT_FALSE(rungs[0]->Insert(rungtest::node("LD")));
  EXPECT_FALSE(rungs[0]->Insert(nullptr));
  // A rung already in the list, or the rung itself, would close the list into a loop.
  EXPECT_FALSE(rungs[0]->Insert(head->Next->Next));
  // The call before this one offers the receiver's successor, this one its predecessor; both are
  // already linked.
  EXPECT_FALSE(rungs[1]->Insert(head->Next));
  // No renumbering comes first, so a refused Insert must have left links and numbers untouched.
  expectNumbered(head, 2);
}

TEST(RungList, DeleteAnswersTheNeighbourAndRenumbers) {
  {
    BlockNodePtr head = listWith(3);
    auto rungs = rungsOf(head);
    // With a rung on both sides, or only the sentinel before it, Delete answers the rung that
    // follows.
    EditablePtr cursor = rungs[0]->Delete(head);
    EXPECT_EQ(cursor.get(), static_cast<Editable*>(rungs[1]));
    expectNumbered(head, 2);
    EXPECT_EQ(rungs[1]->BlockID, 1);
  }
  {
    BlockNodePtr head = listWith(3);
    auto rungs = rungsOf(head);
    // This owning copy keeps the rung alive after Delete, so its cleared links can be inspected.
    BlockNodePtr last = head->Next->Next->Next;
    EditablePtr cursor = last->Delete(head);
    // Nothing follows the last rung, so the cursor falls back to the one before it.
    EXPECT_EQ(cursor.get(), static_cast<Editable*>(rungs[1]));
    EXPECT_TRUE(last->Pre.expired());
    EXPECT_EQ(last->Next, nullptr);
    expectNumbered(head, 2);
  }
  {
    // The middle one: no gap remains.
    BlockNodePtr head = listWith(3);
    auto rungs = rungsOf(head);
    EditablePtr cursor = rungs[1]->Delete(head);
    EXPECT_EQ(cursor.get(), static_cast<Editable*>(rungs[2]));
    expectNumbered(head, 2);
    EXPECT_EQ(frameText(*rungs[2]), "Block2");
  }
  {
    BlockNodePtr head = listWith(1);
    EditablePtr cursor = head->Next->Delete(head);
    // The only rung has just the sentinel as neighbour, so that becomes the cursor.
    EXPECT_EQ(cursor, head);
    EXPECT_EQ(head->Next, nullptr);
  }
}

TEST(RungList, TheSentinelIsNeverRemoved) {
  BlockNodePtr head = listWith(2);
  // Asked to delete itself, the sentinel answers itself and the rungs behind it stay.
  EXPECT_EQ(head->Delete(head), head);
  expectNumbered(head, 2);
  BlockNodePtr alone = CreateEmptyBlock();
  EXPECT_EQ(alone->Delete(alone), alone);
}

TEST(RungList, ParentBlockFollowsTheFirstPredecessors) {
  BlockNodePtr head = listWith(2);
  BlockNode& second = *head->Next->Next;
  auto a = rungtest::node("LD");
  auto b = rungtest::node("OR");
  auto c = rungtest::node("COIL");
  // Forms a branch: the rung's head leads to a and b, which both lead to c. Walking back from c
  // reaches second.Head in two steps, and that head identifies the rung.
  rungtest::link(second.Head, a);
  rungtest::link(second.Head, b);
  rungtest::link(a, c);
  rungtest::link(b, c);
  EXPECT_EQ(GetParentBlock(*c, head).get(), &second);
  EXPECT_EQ(GetParentBlock(*b, head).get(), &second);
  // A head has no predecessor, so the walk ends where it starts.
  EXPECT_EQ(GetParentBlock(*second.Head, head).get(), &second);
  // A node of no rung of the list belongs to the sentinel.
  EXPECT_EQ(GetParentBlock(*rungtest::node("LD"), head), head);
}

TEST(RungList, ReleaseWithdrawsTheWholeRungFromClicks) {
  const std::string topic = "/ladder-diagram/rung-release";
  BlockNodePtr head = listWith(1);
  BlockNodePtr rung = head->Next;
  auto a = rungtest::node("LD", "ld#4");
  auto k = rungtest::node("COIL", "coil_#7");
  rungtest::link(rung->Head, a);
  rungtest::link(a, k);
  // Each label repeats its owner's text id, yet the release must report every id once.
  for (const auto& [id, owner] : {std::pair{"ld#4", a}, std::pair{"coil_#7", k}}) {
    auto label = std::make_shared<TxtNode>(
        ladder_display::Txt("BOOL", "!!!", id, "empty", {0, 0, 100, 16, 1}), owner);
    rung->TxtList.push_back(label);
  }
  RegisterItemSelect(topic, rung);
  RegisterItemSelect(topic, a);
  RegisterItemSelect(topic, k);
  for (const auto& label : rung->TxtList) {
    RegisterItemSelect(topic, label);
  }
  // Another rung's node stays.
  auto other = rungtest::node("LD", "ld#9");
  RegisterItemSelect(topic, other);
  // Six are the rung, its two nodes, their two labels and the foreign node; the rung's head was
  // not registered.
  ASSERT_EQ(event::EventRegistry().Count(topic, ItemSelectEvent), 6u);

  // Five listeners go, leaving the foreign node's. The ids come back in series order.
  EXPECT_EQ(ReleaseRung(*rung, topic), (std::vector<std::string>{"ld#4", "coil_#7"}));
  EXPECT_EQ(event::EventRegistry().Count(topic, ItemSelectEvent), 1u);
  event::EventRegistry().UnRegister(topic, "", nullptr);
}

// The number is what follows the last '#', or the whole id when there is none: "FB_IN#2#7" gives 7
// and "7" gives 7. A plus sign is accepted; a minus sign, no digits, trailing letters or a value
// too large for the type give no number.
TEST(RungList, TextIdNumbers) {
  struct Case {
    const char* id;
    // Optional, because 0 is a valid number and must differ from having none.
    std::optional<std::size_t> number;
  };
  const Case cases[] = {
      {"ld#0", 0},
      {"coil_#12", 12},
      {"FB_IN#2#7", 7},
      {"FB_NAME#0#3", 3},
      {"orAbove_#5", 5},
      {"7", 7},
      {"ld#+4", 4},
      {"ld#-1", std::nullopt},
      {"ld#", std::nullopt},
      {"empty", std::nullopt},
      {"ld#3x", std::nullopt},
      {"ld#99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextIdNumber(c.id), c.number) << c.id;
  }
}

} // namespace
