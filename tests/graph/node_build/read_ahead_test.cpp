#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/node_build/read_ahead.h"

namespace {

using node_build::ReadAhead;

// Records laid out as a walk meets them: 64-byte aligned storage, so that spans fall on known
// lines.
struct alignas(ReadAhead::kLine) Lines {
  char bytes[8 * ReadAhead::kLine];
};

TEST(ReadAhead, NotesEveryLineOfASpanOnce) {
  Lines mem;
  struct Case {
    std::size_t offset;
    std::size_t bytes;
    std::size_t lines;
  };
  const std::vector<Case> cases = {
      {0, 1, 1},   // a field
      {0, 64, 1},  // exactly one line
      {60, 8, 2},  // a field across a line end
      {10, 130, 3} // a record over three lines
  };
  for (const Case& c : cases) {
    ReadAhead reads;
    reads.Start();
    reads.Note(mem.bytes + c.offset, c.bytes);
    // Two fields of one record: the line is asked for once.
    reads.Note(mem.bytes + c.offset + c.bytes - 1, 1);
    reads.Finish();
    EXPECT_EQ(reads.size(), c.lines) << c.offset << " " << c.bytes;
  }
}

TEST(ReadAhead, ANewWalkReplacesTheLastOne) {
  Lines mem;
  ReadAhead reads;
  reads.Start();
  reads.Note(mem.bytes, sizeof mem.bytes);
  reads.Finish();
  EXPECT_EQ(reads.size(), 8u);
  reads.Start();
  reads.Note(mem.bytes + 3 * ReadAhead::kLine, 2 * ReadAhead::kLine);
  reads.Finish();
  EXPECT_EQ(reads.size(), 2u);
  reads.Fetch(); // only hints: fetching what was noted reads nothing
}

TEST(ReadAhead, KeepsOnlyTheFirstLinesOfALargeWalk) {
  std::vector<Lines> mem(ReadAhead::kMaxLines / 8 + 2);
  ReadAhead reads;
  reads.Start();
  for (const Lines& l : mem) {
    reads.Note(&l);
  }
  reads.Finish();
  EXPECT_EQ(reads.size(), ReadAhead::kMaxLines);
}

} // namespace

namespace {

using graph::LineHints;

// The notes of a walk that read all of mem.
ReadAhead notedOver(const std::vector<Lines>& mem) {
  ReadAhead reads;
  reads.Start();
  reads.Note(mem.data(), mem.size() * sizeof(Lines));
  reads.Finish();
  return reads;
}

// A walk hands the next rung's lines out a few at each step and the rest at its end, each line
// once; a walk of no steps hands all of them out at its end.
TEST(ReadAhead, AheadHandsEveryNotedLineOutOnceAFewAtAStep) {
  std::vector<Lines> mem(2);
  ReadAhead next = notedOver(mem);
  ASSERT_EQ(next.size(), 16u);
  for (std::size_t steps : {0u, 1u, 3u, 100u}) {
    LineHints hints = next.Ahead();
    std::size_t left = next.size();
    for (std::size_t s = 0; s < steps; ++s) {
      hints.Step();
      left -= std::min(left, LineHints::kPerStep);
      EXPECT_EQ(hints.left(), left) << steps;
    }
    hints.Drain();
    EXPECT_EQ(hints.left(), 0u);
  }
  EXPECT_EQ(LineHints().left(), 0u);
}

// Spread over a walk, the lines are all out by its last step, and never fewer than the usual
// few go out at a step; spread over no steps, a walk keeps the usual few.
TEST(ReadAhead, SpreadHandsTheLinesOutByTheLastStep) {
  std::vector<Lines> mem(4);
  ReadAhead next = notedOver(mem);
  ASSERT_EQ(next.size(), 32u);
  struct Case {
    std::size_t steps;
    std::size_t perStep;
  };
  for (Case c : {Case{0, LineHints::kPerStep}, Case{3, 11}, Case{5, 7}, Case{8, 4},
                 Case{20, LineHints::kPerStep}}) {
    LineHints hints = next.Ahead();
    hints.SpreadOver(c.steps);
    hints.Step();
    EXPECT_EQ(hints.left(), next.size() - c.perStep) << c.steps;
    for (std::size_t s = 1; s < c.steps; ++s) {
      hints.Step();
    }
    if (c.steps > 0) {
      EXPECT_EQ(hints.left(), 0u) << c.steps;
    }
  }
}

// The lines a rung's notes lie on are noted like any record's: the walk before asks for them
// with its own.
TEST(ReadAhead, NotesTheLinesOfAnotherRungsNotes) {
  std::vector<Lines> mem(3);
  ReadAhead next;
  next.Start();
  for (const Lines& l : mem) {
    for (std::size_t at = 0; at < sizeof l.bytes; at += ReadAhead::kLine) {
      next.Note(l.bytes + at, 1);
    }
  }
  next.Finish();
  ASSERT_EQ(next.size(), mem.size() * 8);
  ReadAhead reads;
  reads.Start();
  reads.Note(next);
  reads.Finish();
  // The lines the notes fill, and one more where their memory starts within a line.
  const std::size_t bytes = next.size() * sizeof(std::uintptr_t);
  EXPECT_GE(reads.size(), bytes / ReadAhead::kLine);
  EXPECT_LE(reads.size(), bytes / ReadAhead::kLine + 1);
  reads.Start();
  reads.Note(ReadAhead{});
  reads.Finish();
  EXPECT_EQ(reads.size(), 0u);
}

} // namespace
