#include "graph/id.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using graph::Id;
using graph::IdPtr;
using graph::MakeIdSet;
using graph::NodeIdManager;
using graph::TestingId;

class IdTest : public ::testing::Test {
protected:
  void SetUp() override { NodeIdManager = NodeIdManager->Reset(); }
  void TearDown() override { NodeIdManager = NodeIdManager->Reset(); }
};

TEST_F(IdTest, AbsentSetsReadAsEmpty) {
  TestingId id;
  EXPECT_EQ(id.GetLastId(), 0);
  EXPECT_EQ(id.GetIdLen(), 0);
  EXPECT_EQ(id.GetMidLen(), 0);
  EXPECT_TRUE(id.GetIncludingNo().empty());
  EXPECT_FALSE(id.IsContain(id));
  EXPECT_TRUE(id.IsEmpty());

  IdPtr cleared = id.ClearId();
  auto* c = dynamic_cast<TestingId*>(cleared.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(*c, TestingId(MakeIdSet(), MakeIdSet(), MakeIdSet()));
  EXPECT_NE(*c, id) << "an empty set is not an absent one";
  EXPECT_FALSE(id.HeadId) << "ClearId leaves the receiver alone";
}

TEST_F(IdTest, GetOrCreateLastNumbersOnce) {
  auto fresh = std::make_shared<TestingId>(MakeIdSet({4}), MakeIdSet({5}), std::nullopt);
  IdPtr first = fresh->GetOrCreateLast();
  EXPECT_EQ(first->GetLastId(), 0);
  EXPECT_EQ(first->GetIdLen(), 1) << "the unnumbered identity's sets are not carried over";
  EXPECT_EQ(std::dynamic_pointer_cast<graph::TestingIdManager>(
                std::const_pointer_cast<graph::IdManager>(NodeIdManager))
                ->NextId,
            1);

  IdPtr second = graph::NewId()->GetOrCreateLast();
  EXPECT_EQ(second->GetLastId(), 1);

  // A numbered identity answers itself and takes no number.
  IdPtr again = first->GetOrCreateLast();
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(NodeIdManager->GetId()->GetLastId(), 2);

  // Present, empty sets, so the merges can add to them.
  auto* t = dynamic_cast<TestingId*>(first.get());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->HeadId);
  EXPECT_TRUE(t->MidId);

  NodeIdManager = NodeIdManager->Reset();
  EXPECT_EQ(graph::NewId()->GetOrCreateLast()->GetLastId(), 0);
}

TEST_F(IdTest, MergesBuildAncestorSets) {
  // Numbering a diamond H(0) -> A(1), H -> B(2), A -> K(3), B -> K, as the rung layout does:
  // child = child.GetOrCreateLast().MergeHead(p).MergeHeadFromMid(p).MergeMidFromLast(p).
  auto makeId = [](const IdPtr& parent, IdPtr child) {
    child = child->GetOrCreateLast();
    child = child->MergeHead(*parent);
    child = child->MergeHeadFromMid(*parent);
    return child->MergeMidFromLast(*parent);
  };
  IdPtr h = makeId(graph::NewId()->ClearId(), graph::NewId()->ClearId());
  EXPECT_EQ(h->GetLastId(), 0);
  EXPECT_EQ(h->GetIdLen(), 1);
  IdPtr a = makeId(h, graph::NewId());
  IdPtr k = makeId(a, graph::NewId());
  IdPtr b = makeId(h, graph::NewId());
  k = makeId(b, k);
  EXPECT_EQ(k->GetLastId(), 2);
  EXPECT_EQ(k->GetMidLen(), 2) << "a join";
  std::vector<std::int64_t> incl = k->GetIncludingNo();
  std::sort(incl.begin(), incl.end());
  EXPECT_EQ(incl, (std::vector<std::int64_t>{0, 1, 3}));

  EXPECT_TRUE(k->IsContain(*a));
  EXPECT_TRUE(k->IsContain(*h));
  EXPECT_FALSE(a->IsContain(*b));
  // An unnumbered other tests for 0, the head: true for every node but the head itself.
  TestingId unnumbered;
  EXPECT_TRUE(a->IsContain(unnumbered));
  EXPECT_FALSE(h->IsContain(unnumbered));
}

TEST_F(IdTest, PredecessorThatIsAlsoAnAncestorIsListedTwice) {
  // H -> A -> K and H -> K: H is both a direct predecessor and a further ancestor of K.
  TestingId k(MakeIdSet({0}), MakeIdSet({0, 1}), MakeIdSet({2}));
  std::vector<std::int64_t> incl = k.GetIncludingNo();
  EXPECT_EQ(std::count(incl.begin(), incl.end(), 0), 2);
  EXPECT_EQ(k.GetIdLen(), 4);
}

TEST_F(IdTest, MergesOnAValueAndWithAbsentTargets) {
  // A merge on an identity that no shared handle owns answers a usable copy.
  TestingId local;
  TestingId other(MakeIdSet({7}), MakeIdSet({8}), MakeIdSet({9}));
  IdPtr merged = local.MergeHead(other);
  EXPECT_EQ(merged->GetIncludingNo(), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(*local.HeadId, *MakeIdSet({7}));
  local.MergeMidFromLast(other);
  EXPECT_EQ(*local.MidId, *MakeIdSet({9}));
  EXPECT_EQ(other.GetIdLen(), 3) << "the other side is not changed";
}

} // namespace
