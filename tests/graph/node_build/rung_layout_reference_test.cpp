// The rung layout against a plain reading of its rules, written here for the test alone:
// recursive walks, ordinary sets, and places and rows kept aside, changing nothing in the graph.
// Rungs made by thousands of random edits must get the same numbers, sets, places, rows and
// extent from both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graph/graph_encoder.h"
#include "random_editor.h"

namespace {

using namespace node_build;

// The number stays -1 until encode reaches the node. The set mid takes the numbers of direct
// predecessors and head those from further back; x and y are coordinates, while rows counts steps
// of 120.
struct RefNode {
  std::int64_t number = -1;
  std::set<std::int64_t> head, mid;
  double x = 0, y = 0, rows = 0;
};

class ReferenceLayout {
public:
  explicit ReferenceLayout(const BlockNode& rung) : rung_(rung) {}

  // The order matters: place compares identity lengths and looks up joins, so encode must have
  // finished the whole rung. The extent starts from the rung's present area, because place only
  // ever widens it.
  shape::AreaInfo Run() {
    clear(*rung_.Head);
    encode(*rung_.Head, *rung_.Head);
    shape::AreaInfo placed = place(*rung_.Head, rung_.Area);
    return placed;
  }
  const RefNode& Of(const GraphicNode& n) { return state_[&n]; }

private:
  void clear(const GraphicNode& n) {
    state_[&n] = RefNode{};
    for (const auto& s : n.Next) {
      if (s) {
        clear(*s);
      }
    }
  }

  int idLen(const GraphicNode& n) {
    RefNode& r = state_[&n];
    return static_cast<int>(r.head.size() + r.mid.size()) + (r.number >= 0 ? 1 : 0);
  }
  bool contains(const GraphicNode& m, std::int64_t n) {
    RefNode& r = state_[&m];
    return r.head.contains(n) || r.mid.contains(n);
  }
  std::int64_t numberOf(const GraphicNode& n) {
    return std::max<std::int64_t>(state_[&n].number, 0);
  }

  // Numbers nodes depth first and walks every path, so a join is entered once per path and its
  // grown sets are passed on to all that follows. With H -> [A, B] -> C the numbers are H 0, A 1,
  // C 2, B 3, and C's mid grows from {1} to {1, 3}.
  void encode(const GraphicNode& p, const GraphicNode& n) {
    // This must be a copy: the rung's head is passed as its own predecessor, and through a
    // reference it would see its fresh number 0 and enter itself in mid.
    const RefNode before = state_[&p];
    RefNode& r = state_[&n];
    if (r.number < 0) {
      r.number = next_++;
      r.head.clear();
      r.mid.clear();
    }
    r.head.insert(before.head.begin(), before.head.end());
    r.head.insert(before.mid.begin(), before.mid.end());
    if (before.number >= 0) {
      r.mid.insert(before.number);
    }
    auto listed = [&](const std::vector<const GraphicNode*>& list) {
      return std::any_of(list.begin(), list.end(),
                         [&](const GraphicNode* m) { return numberOf(*m) == numberOf(n); });
    };
    if (!listed(nodes_)) {
      nodes_.push_back(&n);
    }
    // A second distinct predecessor number makes the node a join. Sorting happens only on an
    // append, so sets that grow later do not reorder the list until the next join arrives.
    if (r.mid.size() > 1 && !listed(joins_)) {
      joins_.push_back(&n);
      std::stable_sort(
          joins_.begin(), joins_.end(),
          [&](const GraphicNode* a, const GraphicNode* b) { return idLen(*a) < idLen(*b); });
    }
    for (const auto& s : n.Next) {
      if (s) {
        encode(n, *s);
      }
    }
  }

  double width(const GraphicNode& n) { return n.GetArea().W; }
  double height(const GraphicNode& n) { return n.GetArea().H; }
  double bottom(const GraphicNode& n) { return state_[&n].y + state_[&n].rows * 120; }

  // The first match is the join with the shortest identity at the last sort, which favours the
  // nearest one. A node that no join follows answers itself.
  const GraphicNode& joinOf(const GraphicNode& n) {
    for (const GraphicNode* j : joins_) {
      if (contains(*j, numberOf(n))) {
        return *j;
      }
    }
    return n;
  }

  // Finds how far down s must go to clear everything that follows its upper sibling q, starting
  // from y, the bottom of q. If both lead to the same join, y is enough.
  double maxY(const GraphicNode& q, const GraphicNode& s, double y) {
    if (joins_.empty()) {
      return y;
    }
    const GraphicNode& j = joinOf(s);
    if (numberOf(j) == numberOf(joinOf(q))) {
      return y;
    }
    // No join follows s, so the nodes numbered before it are searched for those lying after q.
    if (&j == &s) {
      for (const GraphicNode* m : nodes_) {
        if (m == &s) {
          break;
        }
        if (contains(*m, numberOf(q))) {
          y = std::max(y, bottom(*m));
        }
      }
      return y;
    }
    // Otherwise only nodes leading into the join of s count, so whatever comes after that join
    // cannot push s down.
    RefNode& jr = state_[&j];
    std::vector<std::int64_t> including(jr.head.begin(), jr.head.end());
    including.insert(including.end(), jr.mid.begin(), jr.mid.end());
    for (std::int64_t number : including) {
      for (const GraphicNode* m : nodes_) {
        if (numberOf(*m) == number) {
          if (contains(*m, numberOf(q))) {
            y = std::max(y, bottom(*m));
          }
          break;
        }
      }
    }
    return y;
  }

  // Places the successors of n in order, each with everything after it before the next, since a
  // lower sibling needs the finished rows of the one above.
  shape::AreaInfo place(const GraphicNode& n, shape::AreaInfo area) {
    double rows = 0;
    for (std::size_t k = 0; k < n.Next.size(); ++k) {
      if (!n.Next[k]) {
        continue;
      }
      const GraphicNode& s = *n.Next[k];
      RefNode& sr = state_[&s];
      // Column.
      double x = sr.x;
      if (n.GetLadderType() == "Empty") {
        // Columns are rounded up to whole steps of 148: a width of 48 moves on by 148, a width of
        // 200 by 296. The maximum keeps a join right of its widest branch.
        x = state_[&n].x + 50;
      } else if (idLen(n) < idLen(s)) {
        x = std::max(x, state_[&n].x + std::ceil(width(n) / 148) * 148);
      }
      if (s.IsCoil() && x < 760) {
        x = 760;
      }
      sr.x = x;
      // Row.
      std::size_t at = 0;
      for (std::size_t i = 0; i < n.Next.size(); ++i) {
        if (n.Next[i].get() == &s) {
          at = i;
        }
      }
      double y = state_[&n].y;
      if (at >= 1 && n.Next[at - 1]) {
        double e = bottom(*n.Next[at - 1]);
        // A join reached from a lower branch returns to the row of its first predecessor; a node
        // with a single predecessor number keeps the row of n.
        y = std::max(e, maxY(*n.Next[at - 1], s, e));
      } else if (sr.mid.size() != 1 && !s.Pre.empty()) {
        if (auto first = s.Pre.front().lock()) {
          y = state_.contains(first.get()) ? state_[first.get()].y : first->GetCoordY();
        }
      }
      sr.y = y;
      // Extent, then everything after s.
      double w = std::max(area.W, sr.x + width(s) + 100);
      double h = area.H;
      // The test uses 72 but growth adds 112, so a height of 130 still holds an element 48 high at
      // y 0, while a height of 100 grows to 160.
      if (sr.y + height(s) + 72 > h) {
        h = sr.y + height(s) + 112;
      }
      area = place(s, shape::AreaInfo{0, 0, w, h, 1});
      // Leaving out a join's rows for the predecessors IsMidNode accepts keeps them from being
      // added once per branch.
      if (!(sr.mid.size() >= 2 && s.IsMidNode(n))) {
        rows += sr.rows;
      }
    }
    state_[&n].rows = std::max(std::ceil(height(n) / 120), rows);
    return area;
  }

  const BlockNode& rung_;
  std::map<const GraphicNode*, RefNode> state_;
  std::vector<const GraphicNode*> nodes_, joins_;
  std::int64_t next_ = 0;
};

std::set<std::int64_t> setOf(const graph::TestingIdSet& s) {
  return s ? std::set<std::int64_t>(s->begin(), s->end()) : std::set<std::int64_t>{};
}

void expectSameLayout(BlockNode& rung, int step) {
  // A first layout brings every element area into the form the layout keeps; the reference then
  // works from the rung as the second one finds it.
  rung.Layout();
  ReferenceLayout reference(rung);
  shape::AreaInfo want = reference.Run();
  rung.Layout();
  EXPECT_EQ(rung.Area.W, want.W) << "step " << step;
  EXPECT_EQ(rung.Area.H, want.H) << "step " << step;
  ForEachNode(rung.Head, [&](const GraphicNodePtr& n) {
    const RefNode& r = reference.Of(*n);
    const auto* id = graph::AsTestingId(n->Id.get());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetLastId(), r.number) << "step " << step;
    EXPECT_EQ(setOf(id->HeadId), r.head) << "step " << step << " node " << r.number;
    EXPECT_EQ(setOf(id->MidId), r.mid) << "step " << step << " node " << r.number;
    EXPECT_EQ(n->GetCoordX(), r.x) << "step " << step << " node " << r.number;
    EXPECT_EQ(n->GetCoordY(), r.y) << "step " << step << " node " << r.number;
    EXPECT_EQ(n->offsetY, r.rows) << "step " << step << " node " << r.number;
  });
}

TEST(RungLayoutReference, RandomRungsAgreeWithThePlainRules) {
  rungtest::Editor editor(7171u);
  testing::internal::CaptureStdout(); // the refusals' lines
  int compared = 0;
  for (int i = 0; i < 6000 && !HasFailure(); ++i) {
    editor.step(i);
    BlockNodePtr rung = editor.cursor().LookupBlock(editor.list());
    // Rungs too costly to walk along every path are skipped, as the reference recurses along each
    // of them.
    if (i % 5 == 0 && rung && !rung->Pre.expired() && rung->Head &&
        graph::WalksEveryPath(rung->Head)) {
      expectSameLayout(*rung, i);
      ++compared;
    }
  }
  (void)testing::internal::GetCapturedStdout();
  // At most 1200 steps qualify; this bound keeps the test from passing with hardly any comparisons
  // made.
  EXPECT_GT(compared, 500);
}

} // namespace
