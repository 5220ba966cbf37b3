#include <gtest/gtest.h>

#include <cstddef>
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
