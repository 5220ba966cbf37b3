#include <gtest/gtest.h>

#include <array>

#include "graph/node_build/rung_graph.h"
#include "graph/node_build/rung_list.h"
#include "rung_fixtures.h"

namespace {

using namespace node_build;
using rungtest::link;
using rungtest::nexts;
using rungtest::node;
using rungtest::Nodes;
using rungtest::pres;

// A rung H -> A -> K -> B in a list of one rung.
struct Chain {
  explicit Chain(const std::string& kType = "LD") {
    list = rungtest::listWith(1);
    rung = list->Next;
    h = rung->Head;
    a = node("LD");
    k = node(kType);
    b = node("LD");
    link(h, a);
    link(a, k);
    link(k, b);
  }
  BlockNodePtr list;
  BlockNodePtr rung;
  GraphicNodePtr h, a, k, b;
};

enum class Form { Right, Left, Down, Up, Branch, Refused };

const char* nameOf(Form f) {
  constexpr std::array<const char*, 6> names{"Right", "Left", "Down", "Up", "Branch", "Refused"};
  return names[static_cast<std::size_t>(f)];
}

// Which form linked n in at k, from k's links before the insertion; nullopt when the links
// match none of them.
std::optional<Form> observedForm(const GraphicNodePtr& k, const GraphicNodePtr& n,
                                 const Nodes& oldPre, const Nodes& oldNext) {
  if (n->Pre.empty() && n->Next.empty()) {
    if (pres(k) == oldPre && nexts(k) == oldNext) {
      return Form::Refused;
    }
    return std::nullopt;
  }
  if (nexts(k) == Nodes{n.get()} && pres(n) == Nodes{k.get()} && nexts(n) == oldNext) {
    return Form::Right;
  }
  if (pres(k) == Nodes{n.get()} && nexts(n) == Nodes{k.get()} && pres(n) == oldPre) {
    return Form::Left;
  }
  if (pres(n) != oldPre || oldPre.empty()) {
    return std::nullopt;
  }
  Nodes beside = nexts(n->Pre.front().lock());
  if (n->Next.empty()) {
    return beside == Nodes{k.get(), n.get()} ? std::optional(Form::Branch) : std::nullopt;
  }
  if (nexts(n) != oldNext) {
    return std::nullopt;
  }
  if (beside == Nodes{k.get(), n.get()} && pres(n->Next.front()) == Nodes{k.get(), n.get()}) {
    return Form::Down;
  }
  if (beside == Nodes{n.get(), k.get()} && pres(n->Next.front()) == Nodes{n.get(), k.get()}) {
    return Form::Up;
  }
  return std::nullopt;
}

TEST(RungInsert, TheFormFollowsBothTypes) {
  using F = Form;
  struct Row {
    const char* type;
    Form atBranch, atHead, atOther;
  };
  const Row rows[] = {
      {"LD", F::Right, F::Right, F::Left},
      {"LDN", F::Right, F::Right, F::Left},
      {"LDR", F::Right, F::Right, F::Right},
      {"OR", F::Right, F::Refused, F::Down},
      {"ORN", F::Right, F::Refused, F::Down},
      {"ORAbove", F::Right, F::Refused, F::Up},
      {"COIL", F::Right, F::Right, F::Right},
      {"COILS", F::Right, F::Right, F::Right},
      {"COILR", F::Right, F::Right, F::Right},
      {"FB", F::Right, F::Right, F::Right},
      {"Class", F::Right, F::Right, F::Right},
      {"Method", F::Right, F::Right, F::Right},
      {"Action", F::Right, F::Right, F::Right},
      {"Function", F::Right, F::Right, F::Right},
      {"BranchFirst", F::Right, F::Refused, F::Right},
      {"BranchSecond", F::Branch, F::Refused, F::Down},
      {"BranchDown", F::Down, F::Refused, F::Down},
      {"BranchUp", F::Up, F::Refused, F::Up},
      {"Txt", F::Right, F::Right, F::Left},
      {"ld", F::Right, F::Right, F::Left},
  };
  for (const Row& row : rows) {
    struct At {
      const char* kType;
      Form expected;
    };
    for (const At& at :
         {At{"BranchFirst", row.atBranch}, At{"BranchDown", row.atBranch}, At{"Empty", row.atHead},
          At{"LDN", row.atOther}, At{"COIL", row.atOther}, At{"FB", row.atOther}}) {
      Chain c(at.kType);
      // A node of type "Empty" is the rung's head.
      GraphicNodePtr k = std::string(at.kType) == "Empty" ? c.h : c.k;
      Nodes oldPre = pres(k);
      Nodes oldNext = nexts(k);
      GraphicNodePtr n = node(row.type);
      testing::internal::CaptureStdout();
      bool linked = k->Insert(n);
      std::string out = testing::internal::GetCapturedStdout();
      std::optional<Form> seen = observedForm(k, n, oldPre, oldNext);
      ASSERT_TRUE(seen) << row.type << " at " << at.kType;
      EXPECT_EQ(nameOf(*seen), nameOf(at.expected)) << row.type << " at " << at.kType;
      EXPECT_EQ(linked, at.expected != F::Refused);
      EXPECT_EQ(out, at.expected == F::Refused ? "Can not add node when select block\n" : "");
    }
  }
}

TEST(RungInsert, AtTheEndOfAPath) {
  // A coil after the last node of a rung is appended and has no successor.
  Chain c;
  auto coil = node("COIL");
  ASSERT_TRUE(c.b->Insert(coil));
  EXPECT_EQ(nexts(c.b), Nodes{coil.get()});
  EXPECT_EQ(pres(coil), Nodes{c.b.get()});
  EXPECT_TRUE(coil->Next.empty());

  // An element placed before a node that has no predecessors becomes a further successor of it.
  auto lone = node("LD");
  auto before = node("LD");
  ASSERT_TRUE(lone->Insert(before));
  EXPECT_EQ(nexts(lone), Nodes{before.get()});
  EXPECT_EQ(pres(before), Nodes{lone.get()});
}

TEST(RungInsert, ANewBranchHangsOpenBelowItsFirstPiece) {
  Chain c;
  auto first = node("BranchFirst");
  auto second = node("BranchSecond");
  ASSERT_TRUE(c.k->Insert(first));
  ASSERT_TRUE(first->Insert(second));
  EXPECT_EQ(nexts(c.k), (Nodes{first.get(), second.get()}));
  EXPECT_EQ(nexts(first), Nodes{c.b.get()});
  EXPECT_EQ(pres(c.b), Nodes{first.get()});
  EXPECT_EQ(pres(second), Nodes{c.k.get()});
  EXPECT_TRUE(second->Next.empty());
}

TEST(RungInsert, ParallelInsertsKeepTheOrderOfOtherSiblings) {
  // A's Next [K, X]: an OR below K goes between them, an ORAbove above K before K.
  Chain c;
  auto x = node("LD");
  link(c.a, x);
  link(x, c.b);
  auto below = node("OR");
  auto above = node("ORAbove");
  ASSERT_TRUE(c.k->Insert(below));
  ASSERT_TRUE(c.k->Insert(above));
  EXPECT_EQ(nexts(c.a), (Nodes{above.get(), c.k.get(), below.get(), x.get()}));
  EXPECT_EQ(pres(c.b), (Nodes{above.get(), c.k.get(), below.get(), x.get()}));
}

TEST(RungInsert, OnlyANewElementNodeJoins) {
  Chain c;
  EXPECT_FALSE(c.k->Insert(nullptr));
  EXPECT_FALSE(c.k->Insert(rungtest::listWith(1)));
  // Linked already, or the node itself: refused without a word, nothing changes.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(c.k->Insert(c.b));
  EXPECT_FALSE(c.k->Insert(c.k));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(nexts(c.k), Nodes{c.b.get()});
  EXPECT_EQ(pres(c.b), Nodes{c.k.get()});
}

TEST(RungDelete, SeriesNodes) {
  {
    Chain c;
    EditablePtr cursor = c.k->Delete(c.list);
    EXPECT_EQ(nexts(c.a), Nodes{c.b.get()});
    EXPECT_EQ(pres(c.b), Nodes{c.a.get()});
    EXPECT_EQ(cursor, c.b);
    // The deleted node keeps its own links; it is simply out of the rung.
    EXPECT_EQ(pres(c.k), Nodes{c.a.get()});
  }
  {
    Chain c;
    EditablePtr cursor = c.b->Delete(c.list);
    EXPECT_TRUE(c.k->Next.empty());
    EXPECT_EQ(cursor, c.k);
  }
  {
    // The only element: the cursor goes to the rung.
    BlockNodePtr list = rungtest::listWith(1);
    auto a = node("LD");
    link(list->Next->Head, a);
    EXPECT_EQ(a->Delete(list), list->Next);
    EXPECT_TRUE(list->Next->Head->Next.empty());
  }
  {
    // A last node whose predecessor follows the head directly: the cursor goes to it.
    BlockNodePtr list = rungtest::listWith(1);
    auto a = node("LD");
    auto b = node("COIL");
    link(list->Next->Head, a);
    link(a, b);
    EXPECT_EQ(b->Delete(list), a);
  }
}

TEST(RungDelete, ParallelSiblings) {
  auto build = [](Chain& c, GraphicNodePtr& n) {
    n = node("OR");
    ASSERT_TRUE(c.k->Insert(n));
  };
  {
    Chain c;
    GraphicNodePtr n;
    build(c, n);
    EXPECT_EQ(n->Delete(c.list), c.k);
    EXPECT_EQ(nexts(c.a), Nodes{c.k.get()});
    EXPECT_EQ(pres(c.b), Nodes{c.k.get()});
  }
  {
    Chain c;
    GraphicNodePtr n;
    build(c, n);
    EXPECT_EQ(c.k->Delete(c.list), n);
    EXPECT_EQ(nexts(c.a), Nodes{n.get()});
    EXPECT_EQ(pres(c.b), Nodes{n.get()});
  }
}

TEST(RungDelete, TheFirstNodeOfAParallelBranch) {
  // A's Next [K, X], X -> Y, B's Pre [K, Y]: deleting X joins A to Y.
  Chain c;
  auto x = node("LD");
  auto y = node("LD");
  link(c.a, x);
  link(x, y);
  link(y, c.b);
  EXPECT_EQ(x->Delete(c.list), c.k);
  EXPECT_EQ(nexts(c.a), (Nodes{c.k.get(), y.get()}));
  EXPECT_EQ(pres(y), Nodes{c.a.get()});
  EXPECT_EQ(pres(c.b), (Nodes{c.k.get(), y.get()}));
}

TEST(RungDelete, AJoinNode) {
  // K and N both lead into B, B -> E: deleting B joins both to E.
  Chain c;
  auto n = node("OR");
  ASSERT_TRUE(c.k->Insert(n));
  auto e = node("COIL");
  ASSERT_TRUE(c.b->Insert(e));
  EXPECT_EQ(c.b->Delete(c.list), e);
  EXPECT_EQ(nexts(c.k), Nodes{e.get()});
  EXPECT_EQ(nexts(n), Nodes{e.get()});
  EXPECT_EQ(pres(e), (Nodes{c.k.get(), n.get()}));
}

TEST(RungDelete, AnOpenBranchAndTheLastOfItsNodes) {
  Chain c;
  auto first = node("BranchFirst");
  auto second = node("BranchSecond");
  ASSERT_TRUE(c.k->Insert(first));
  ASSERT_TRUE(first->Insert(second));
  auto coil = node("COIL");
  ASSERT_TRUE(second->Insert(coil));
  // The coil at the open end goes, and the cursor steps back onto the branch piece.
  EXPECT_EQ(coil->Delete(c.list), second);
  EXPECT_TRUE(second->Next.empty());
  // The open piece itself: the cursor goes to its upper sibling.
  EXPECT_EQ(second->Delete(c.list), first);
  EXPECT_EQ(nexts(c.k), Nodes{first.get()});
}

TEST(RungDelete, ARungKeepsItsHead) {
  Chain c;
  EXPECT_EQ(c.h->Delete(c.list), c.rung);
  EXPECT_EQ(nexts(c.h), Nodes{c.a.get()});
  EXPECT_EQ(pres(c.a), Nodes{c.h.get()});
}

TEST(RungDelete, CursorPlacesAreDecidedBeforeTheChange) {
  // The same answers from SetCursorNodeAfterDelete alone, which changes nothing.
  Chain c;
  auto n = node("OR");
  ASSERT_TRUE(c.k->Insert(n));
  EXPECT_EQ(SetCursorNodeAfterDelete(*n, c.list), c.k);
  EXPECT_EQ(SetCursorNodeAfterDelete(*c.k, c.list), n);
  EXPECT_EQ(SetCursorNodeAfterDelete(*c.a, c.list), c.k);
  EXPECT_EQ(nexts(c.a), (Nodes{c.k.get(), n.get()}));
  // A parallel node without predecessors answers its first successor, or the rung.
  auto lone = node("LD");
  link(lone, c.b);
  EXPECT_EQ(SetCursorNodeAfterDelete(*lone, c.list), c.b);
  EXPECT_EQ(SetCursorNodeAfterDelete(*node("LD"), c.list), nullptr);
}

TEST(RungDelete, TheChainSpliceOfTheBlockEditor) {
  auto head = node("Empty");
  auto b1 = node("FB_FBD");
  auto b2 = node("FB_FBD");
  link(head, b1);
  link(b1, b2);
  b1->DeleteFBD();
  EXPECT_EQ(nexts(head), Nodes{b2.get()});
  EXPECT_EQ(pres(b2), Nodes{head.get()});
  // Whatever the shape, it is the plain splice.
  Chain c;
  auto n = node("OR");
  ASSERT_TRUE(c.k->Insert(n));
  c.k->DeleteFBD();
  EXPECT_EQ(nexts(c.a), (Nodes{c.b.get(), n.get()}));
  EXPECT_EQ(pres(c.b), (Nodes{c.a.get(), n.get()}));
}

} // namespace
