// The router's table of cells, kept by each thread from one search to the next: what the search
// (search.h) knows of every cell it has reached, in memory laid out so that a step to a neighbour
// and the queue's entries (search_queue.h) cost as little as they can. The look near the end cell
// (end_foresight.h) reads the same cells. A search that does not fit here goes on in the sparse
// table (sparse_cells.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "graph/route/grid_index.h"
#include "graph/route/search_cell.h"
#include "graph/route/search_queue.h"
#include "graph/route/weight_reader.h"

namespace graph::route {

// The cells of a search, kept from search to search: chunks of 16 x 16 cells (the weight map's
// chunks) side by side in one pool, found through a small directory over the chunks the search
// has reached, which follows the search (centred on its start, grown when a chunk next to its
// edge is needed). A chunk is filled with its cells' weights when the search first reaches it;
// directory entries carry a generation of their search instead of being cleared. A queue entry
// names its cell by its place in the pool, so taking it is one load. The first time a cell of a
// chunk is taken, the four chunks beside it are made and linked to it; from then on every
// neighbour of its cells is found through the chunk's table of steps by column and row, at the
// chunk's edge as inside it, with no jump on where in its chunk a cell lies. Distances are held
// in 32 bits and weights in 16, which keeps cells and queue small enough for the caches; a
// search that does not fit (over weights no canvas has, or far beyond any drawing) goes on in
// the sparse table.
class PooledCells {
public:
  struct Cell {
    using Marks = Bound<std::int32_t>;
    std::int32_t bound = Marks::Open;
    std::int16_t weight = 0;
    // A Dir, in 16 bits: the compiler takes a store of a byte to touch any memory at all, and
    // would then keep the search's counters in memory rather than in registers.
    std::uint16_t dir = 0;
  };
  // The cell's place in the pool: its chunk's number, then its place in the chunk.
  using Ref = std::uint32_t;
  using Key = std::int32_t;
  using Queue = SearchQueue;
  // No cell.
  static constexpr Ref NoRef = std::numeric_limits<Ref>::max();

  // How many directory entries a search may use.
  static constexpr std::int64_t MaxEntries = std::int64_t{1} << 20;
  // What the pool and the directory may keep between searches (some 4 MB and 2 MB).
  static constexpr std::size_t KeptChunks = 2048;
  static constexpr std::int64_t KeptEntries = std::int64_t{1} << 17;

  void Begin(const GridIndex& start, const GridIndex& end, const WeightReader& weights);

  // Lets go of what a large search made once it is over.
  void End();

  static Key KeyOf(std::int64_t distance) { return static_cast<Key>(distance); }
  // Whether every step from a cell at distance leads to a cost the table holds: a step adds two
  // 16-bit weights and a turn. Over weights of at least 1 (AtLeastOne) no distance is below 0,
  // and only the upper limit needs a look.
  template <bool AtLeastOne> static bool Roomy(std::int64_t distance) {
    constexpr std::int64_t reach = 2 * std::int64_t{1 << 15} + kTurnCost;
    return (AtLeastOne || distance > Cell::Marks::Taken + reach) &&
           distance < Cell::Marks::Open - reach;
  }
  // The start of a search as a queue entry; false when its weights do not fit.
  bool First(const GridIndex& start, Ref& ref) {
    const std::uint32_t chunk = chunkOf(start);
    if (chunk == kNone) {
      return false;
    }
    ref = refOf(chunk, slotOf(start));
    return true;
  }

private:
  static constexpr int kShift = WeightReader::Shift;
  static constexpr std::uint32_t kSide = 1u << kShift;
  static constexpr std::uint32_t kMask = kSide - 1;
  static constexpr int kSlotBits = 2 * kShift;
  // A linked chunk's steps: for each of left, right, up and down, what a reference in each
  // column (left and right) or row (up and down) of the chunk gains to name its neighbour.
  static constexpr std::size_t kChunkSteps = 4 * kSide;

public:
  // What a step of the search reads of the table, copied into the search's own variables: the
  // compiler then need not read it again after each store to a cell or to the queue. Taken anew
  // after Link, which may move the pool.
  class View {
  public:
    Cell& At(Ref ref) const { return cells_[ref]; }
    bool IsEnd(Ref ref) const { return ref == end_; }
    // Whether the neighbours of ref's cell are known (see Link).
    bool Linked(Ref ref) const { return linked_[ref >> kSlotBits] != 0; }
    // The cells left of, right of, above and below ref's cell, whose chunk is linked. Inside a
    // chunk a step moves the reference by 1 or a row; across an edge by the chunk's own step to
    // the far side of the chunk beside. (In unsigned arithmetic, which wraps.) Looked up by
    // column and row, with no choice on where in its chunk a cell lies.
    void Around(Ref ref, Ref (&refs)[4]) const {
      const Ref* steps = steps_ + std::size_t{ref >> kSlotBits} * kChunkSteps;
      const std::uint32_t x = ref & kMask, y = (ref >> kShift) & kMask;
      refs[0] = ref + steps[x];
      refs[1] = ref + steps[kSide + x];
      refs[2] = ref + steps[2 * kSide + y];
      refs[3] = ref + steps[3 * kSide + y];
    }
    // Starts bringing in the cell of a queue entry taken soon.
    void Expect(Ref ref) const { __builtin_prefetch(cells_ + ref); }
    // The end cell, or NoRef while the search has not reached its chunk.
    Ref End() const { return end_; }

  private:
    friend class PooledCells;
    View(Cell* cells, const Ref* steps, const std::uint8_t* linked, Ref end)
        : cells_(cells), steps_(steps), linked_(linked), end_(end) {}
    Cell* cells_;
    const Ref* steps_;
    const std::uint8_t* linked_;
    Ref end_;
  };
  // Whether every weight of this search is at least 1, as the look near the end cell needs
  // (end_foresight.h).
  bool Settles() const { return settles_; }
  static constexpr bool Foresees = true;
  View Look() const { return View{cells_.get(), steps_.data(), linked_.data(), endRef_}; }

  // Makes the chunks beside ref's chunk and links them to it, so that Around answers for its
  // cells; false when the search does not fit this table.
  bool Link(Ref ref) { return link(ref >> kSlotBits); }

  // A cell the search has reached, for walking the path back.
  Cell& At(const GridIndex& g) { return cells_.get()[refOf(chunkOf(g), slotOf(g))]; }

private:
  static constexpr std::size_t kChunkCells = std::size_t{1} << kSlotBits;
  // No chunk: the weights of a chunk do not fit.
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  // The most chunks the pool may hold, so that a reference fits 32 bits and never reads as
  // NoRef. A search makes one chunk for each directory entry it uses, so the directory's bound
  // keeps it below this.
  static constexpr std::size_t kMaxChunks = (std::size_t{1} << (32 - kSlotBits)) - 1;
  static_assert(MaxEntries <= kMaxChunks);

  struct ChunkInfo {
    // The first cell's place on the grid.
    std::int64_t x = 0;
    std::int64_t y = 0;
  };

  // Makes the neighbours of c addressable; false when the directory would pass MaxEntries.
  bool cover(const GridIndex& c);

  // Makes the four chunks beside chunk index and links them to it; false when the search does
  // not fit this table.
  bool link(std::uint32_t index);

  struct Entry {
    std::uint32_t gen = 0;
    std::uint32_t chunk = kNone;
  };

  static std::uint32_t slotOf(const GridIndex& g) {
    return static_cast<std::uint32_t>(WeightReader::Grid::SlotOf(g));
  }
  static Ref refOf(std::uint32_t chunk, std::uint32_t slot) { return chunk << kSlotBits | slot; }

  std::uint32_t chunkOf(const GridIndex& g) {
    Entry& entry =
        dir_[static_cast<std::size_t>(((g.Y >> kShift) - oy_) * w_ + ((g.X >> kShift) - ox_))];
    if (entry.gen != gen_) [[unlikely]] {
      entry = Entry{gen_, acquire(g)};
    }
    return entry.chunk;
  }

  // The next chunk of the pool, filled for g's chunk of the grid.
  std::uint32_t acquire(const GridIndex& g);

  // Fills a chunk's cells from the map's plain numbers (null: every cell weighs 1); false when
  // a weight is not known from its number. Each cell is written as one word.
  static bool fillPlain(Cell* cells, const std::int16_t* numbers);

  // Before the generation number runs out: this search's entries become generation `current`
  // (0 forgets them too), every other entry 0.
  void renumber(std::uint32_t current);

  // Widens the directory by half on each side that the chunks x0..x1, y0..y1 pass, and moves
  // the entries over; they take a new generation there, so that entries an earlier directory
  // left in the spare array never pass for this search's.
  bool grow(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1);

  const WeightReader* weights_ = nullptr;
  bool settles_ = false; // whether every weight of this search is at least 1
  // Memory for as many chunks as chunks_ has entries, chunk k's cells from k * kChunkCells on.
  // Every cell of a chunk is written when the chunk is filled, before any is read, so the memory
  // is never cleared: a page is first touched when a search first reaches a chunk on it, and
  // growing copies only the chunks in use.
  struct FreeCells {
    void operator()(Cell* cells) const { ::operator delete(static_cast<void*>(cells)); }
  };
  static Cell* makeCells(std::size_t chunks) {
    return static_cast<Cell*>(::operator new(chunks* kChunkCells * sizeof(Cell)));
  }
  std::unique_ptr<Cell, FreeCells> cells_;
  std::vector<ChunkInfo> chunks_;    // what the pool knows of each chunk
  std::vector<Ref> steps_;           // kChunkSteps for each chunk, set when it is linked
  std::vector<std::uint8_t> linked_; // 1 for each chunk that is linked
  GridIndex end_;
  Ref endRef_ = NoRef;
  std::size_t used_ = 0;
  std::vector<Entry> dir_;
  std::vector<Entry> spare_;
  // The directory's window, in chunks.
  std::int64_t ox_ = 0, oy_ = 0, w_ = 0, h_ = 0;
  std::uint32_t gen_ = 0;
};

} // namespace graph::route
