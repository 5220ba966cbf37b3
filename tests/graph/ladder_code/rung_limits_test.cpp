// Rungs that a file can hold but the editor would not make, and rungs whose paths multiply:
// the translation ends on all of them, within its limits, without touching the stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/ladder_FB/library.h"
#include "graph/ladder_code/rung_code.h"
#include "graph/ladder_code/rung_fixtures.h"

namespace {

using ladder_code::CodeList;
using ladder_code::FBImport;
using ladder_code::Generation;
using ladder_code::VarList;
using rungtest::GraphicNodePtr;
using rungtest::Rung;

struct Output {
  platform::Error error;
  std::string text;
};

Output translate(Rung& r, Generation& gen) {
  std::vector<FBImport> imports;
  std::vector<VarList> vars;
  CodeList code;
  Output out{ladder_code::CodeGenerate(*r.rung, imports, vars, code, gen), {}};
  out.text = *code.CodePrint();
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Every path of twelve sections is printed, in walk order: the upper contacts first.
TEST(RungLimits, ParallelSectionsInSeriesPrintEveryPath) {
  Rung r = rungtest::ParallelSections(12);
  Generation gen;
  Output out = translate(r, gen);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(count(out.text, "  OR  "), 4095u);
  EXPECT_EQ(out.text.rfind(" \n  y  :=  ( a0 AND a1 AND a2 AND a3 AND a4 AND a5 AND a6 AND a7 AND "
                           "a8 AND a9 AND a10 AND a11 )  OR  ( a0 AND ",
                           0),
            0u);
  EXPECT_NE(out.text.find("OR  ( b0 AND b1 AND b2 AND b3 AND b4 AND b5 AND b6 AND b7 AND b8 AND b9 "
                          "AND b10 AND b11 ) ;"),
            std::string::npos);
}

// A block after the sections gets one call with every path's expression merged into it.
TEST(RungLimits, ParallelSectionsIntoOneBlock) {
  Rung r = rungtest::ParallelSections(10, true);
  Generation gen;
  Output out = translate(r, gen);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(count(out.text, "__temp__ADD("), 1u);
  EXPECT_EQ(count(out.text, "OR("), 1023u);
  EXPECT_EQ(out.text.substr(out.text.size() - 50),
            "AND b9 )), ENO => ADD__ENO );  \n  (  ADD__ENO )  ;");
}

TEST(RungLimits, TooManyPathsFailInsteadOfHanging) {
  struct Case {
    const char* what;
    ladder_code::TranslationLimits limits;
  } cases[] = {
      {"visits", {1000, std::size_t(1) << 28, std::size_t(64) << 20}},
      {"work", {std::size_t(1) << 22, 5000, std::size_t(64) << 20}},
      {"bytes", {std::size_t(1) << 22, std::size_t(1) << 28, 5000}},
  };
  for (const Case& c : cases) {
    for (bool withBlock : {false, true}) {
      Rung r = rungtest::ParallelSections(40, withBlock);
      Generation gen;
      gen.limits = c.limits;
      Output out = translate(r, gen);
      ASSERT_TRUE(out.error) << c.what;
      EXPECT_EQ(out.error.Message(), ladder_code::kRungTooLarge);
    }
  }
}

// The limits hold for a whole generation: rungs that pass one by one can fail together.
TEST(RungLimits, LimitsSpanTheGeneration) {
  std::vector<FBImport> imports;
  std::vector<VarList> vars;
  Rung probe = rungtest::ParallelSections(3);
  CodeList one;
  ASSERT_FALSE(ladder_code::CodeGenerate(*probe.rung, imports, vars, one));

  Generation gen;
  gen.limits.bytes = one.Size() * 5 / 2;
  Rung first = rungtest::ParallelSections(3), second = rungtest::ParallelSections(3),
       third = rungtest::ParallelSections(3);
  CodeList c1, c2, c3;
  EXPECT_FALSE(ladder_code::CodeGenerate(*first.rung, imports, vars, c1, gen));
  EXPECT_FALSE(ladder_code::CodeGenerate(*second.rung, imports, vars, c2, gen));
  EXPECT_TRUE(ladder_code::CodeGenerate(*third.rung, imports, vars, c3, gen));
}

TEST(RungLimits, CycleEnds) {
  Rung r;
  auto a = r.element("LD", "a"), b = r.element("LD", "b");
  r.series({a, b});
  Rung::link(b, a);
  Generation gen;
  gen.limits.visits = 100000;
  EXPECT_EQ(translate(r, gen).error.Message(), ladder_code::kRungTooLarge);
  b->Next.clear(); // the nodes own their successors: let the cycle go
}

// A long series is walked without recursion.
TEST(RungLimits, LongSeries) {
  Rung r;
  std::vector<GraphicNodePtr> nodes;
  std::string expected = "\n  ( ";
  for (int i = 0; i < 100000; ++i) {
    nodes.push_back(r.element("LD", "v" + std::to_string(i)));
    expected += (i ? "AND v" : "v") + std::to_string(i) + " ";
  }
  r.series(nodes);
  Generation gen;
  Output out = translate(r, gen);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.text, expected + ")  ;");
}

// Damaged graphs: missing successors, elements, labels and predecessors, and a box word on a
// record that is no box. Each is translated as far as it can be and nothing fails.
TEST(RungLimits, DamagedGraphs) {
  ladder_FB::ResetLibrary();
  Rung r;
  auto a = r.element("LD", "a");
  auto bare = std::make_shared<node_build::GraphicNode>();
  auto fake = r.element("LD", "f");
  fake->Item->SetLadderType("FB");
  auto orphan = r.element("LD", "o");
  r.series({a, bare, fake});
  a->Next.push_back(nullptr);
  Rung::link(a, orphan);
  orphan->Pre.clear();
  r.rung->TxtList.insert(r.rung->TxtList.begin(), nullptr);
  Generation gen;
  Output out = translate(r, gen);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.text, "\n  ( a AND f )  ;\n  ( a AND o )  ;");

  Rung headless;
  headless.rung->Head.reset();
  EXPECT_FALSE(translate(headless, gen).error);
}

} // namespace
