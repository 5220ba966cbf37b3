/*
 * Holds the router's cells in chunks taken from a pool, with a rectangular directory of chunks
 * whose entries count only while they carry the current generation number. A search calls Begin,
 * has chunks covered, acquired and linked as it spreads, and finishes with End. Begin discards the
 * previous search by raising the generation and setting the used count to zero, so neither table
 * needs clearing. A directory that would grow too large, or a weight beyond 16 bits, is reported
 * to the caller through false or kNone.
 */
#include "graph/route/pooled_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graph::route {

void PooledCells::Begin(const GridIndex& start, const GridIndex& end, const WeightReader& weights) {
  weights_ = &weights;
  settles_ = weights.AtLeastOne();
  end_ = end;
  endRef_ = NoRef;
  // The counter must not wrap round to numbers that old entries still carry. Renumbering to 0
  // makes every entry stale, and this search then runs as generation 1.
  if (gen_ == std::numeric_limits<std::uint32_t>::max()) {
    renumber(0);
  }
  ++gen_;
  used_ = 0;
  w_ = std::max<std::int64_t>(w_, 8);
  h_ = std::max<std::int64_t>(h_, 8);
  // The directory counts in chunks and has the start's chunk in its middle: with w_ at 8 and the
  // start in chunk column 3, it spans columns -1 to 6.
  ox_ = (start.X >> kShift) - w_ / 2;
  oy_ = (start.Y >> kShift) - h_ / 2;
  if (static_cast<std::int64_t>(dir_.size()) < w_ * h_) {
    dir_.resize(static_cast<std::size_t>(w_ * h_));
  }
}

void PooledCells::End() {
  weights_ = nullptr;
  if (chunks_.size() > KeptChunks) {
    chunks_.resize(KeptChunks);
    chunks_.shrink_to_fit();
    steps_.resize(KeptChunks * kChunkSteps);
    steps_.shrink_to_fit();
    linked_.resize(KeptChunks);
    linked_.shrink_to_fit();
    // Nothing is copied into the smaller pool, since the next Begin counts every chunk as unused.
    cells_.reset(makeCells(KeptChunks));
  }
  if (w_ * h_ > KeptEntries) {
    // A size of zero makes the next Begin start again from 8 by 8.
    w_ = h_ = 0;
    std::vector<Entry>().swap(dir_);
    std::vector<Entry>().swap(spare_);
  }
}

// Makes sure that the directory spans the chunks of the cell and of its neighbours one step away,
// so a cell at a chunk's edge already brings in the chunk beside it.
bool PooledCells::cover(const GridIndex& c) {
  std::int64_t x0 = (c.X - 1) >> kShift, x1 = (c.X + 1) >> kShift;
  std::int64_t y0 = (c.Y - 1) >> kShift, y1 = (c.Y + 1) >> kShift;
  if (x0 >= ox_ && x1 < ox_ + w_ && y0 >= oy_ && y1 < oy_ + h_) {
    return true;
  }
  return grow(x0, x1, y0, y1);
}

bool PooledCells::link(std::uint32_t index) {
  static constexpr std::int64_t kStep[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  // What a reference at the left, right, top and bottom edge gains to name the cell beyond
  // it, in the chunk beside.
  Ref across[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const GridIndex g{chunks_[index].x + kStep[i][0] * kSide,
                      chunks_[index].y + kStep[i][1] * kSide};
    if (!cover(g)) {
      return false;
    }
    const std::uint32_t found = chunkOf(g);
    if (found == kNone) {
      return false;
    }
    // The cell beyond lies at the far side of the chunk found: kMask places along a row, or
    // kMask rows, back.
    static constexpr std::int64_t kBack[4] = {
        kMask, -std::int64_t{kMask}, std::int64_t{kSide * kMask}, -std::int64_t{kSide * kMask}};
    across[i] = refOf(found, 0) - refOf(index, 0) + static_cast<Ref>(kBack[i]);
  }
  // Inside the chunk a step goes one place along a row, or one row; at the edge in each
  // direction (the first column, the last column, the first row, the last row), across.
  static constexpr std::array<Ref, kChunkSteps> kInside = [] {
    std::array<Ref, kChunkSteps> inside{};
    for (std::uint32_t k = 0; k < kSide; ++k) {
      inside[k] = Ref(0) - 1;
      inside[kSide + k] = 1;
      inside[2 * kSide + k] = Ref(0) - kSide;
      inside[3 * kSide + k] = kSide;
    }
    return inside;
  }();
  Ref* steps = &steps_[std::size_t{index} * kChunkSteps];
  std::memcpy(steps, kInside.data(), sizeof kInside);
  // Left and right steps are looked up by the cell's column, up and down steps by its row, so one
  // entry in each group of kSide stands for a whole edge.
  steps[0] = across[0];
  steps[kSide + kMask] = across[1];
  steps[2 * kSide] = across[2];
  steps[3 * kSide + kMask] = across[3];
  linked_[index] = 1;
  return true;
}

// Takes the next chunk of the pool for the square around g and fills its cells as open, with their
// weights. After kNone the chunk still counts as used, until the next Begin.
std::uint32_t PooledCells::acquire(const GridIndex& g) {
  if (used_ == chunks_.size()) {
    // Made at the size kept between searches, which holds all but the largest searches, and
    // grown by half past it: a search a little larger than the last ones does not double what
    // a thread holds.
    const std::size_t count =
        std::min(kMaxChunks, std::max<std::size_t>(KeptChunks, used_ + used_ / 2));
    // A larger pool moves the cells, so a cell's address from before this call is dead afterwards.
    // A Ref is worked out from the chunk's index and still names the same cell.
    Cell* cells = makeCells(count);
    if (cells_) {
      std::memcpy(static_cast<void*>(cells), cells_.get(), used_ * kChunkCells * sizeof(Cell));
    }
    cells_.reset(cells);
    chunks_.resize(count);
    steps_.resize(count * kChunkSteps);
    linked_.resize(count);
  }
  const auto index = static_cast<std::uint32_t>(used_++);
  ChunkInfo& chunk = chunks_[index];
  // Clearing the low bits rounds down for negative coordinates too: with a mask of 7, 5 becomes 0
  // and -3 becomes -8.
  chunk.x = g.X & ~std::int64_t{kMask};
  chunk.y = g.Y & ~std::int64_t{kMask};
  linked_[index] = 0;
  if ((end_.X & ~std::int64_t{kMask}) == chunk.x && (end_.Y & ~std::int64_t{kMask}) == chunk.y) {
    endRef_ = refOf(index, slotOf(end_));
  }
  Cell* cells = cells_.get() + index * kChunkCells;
  if (const WeightReader::Plain plain = weights_->PlainChunk(g); plain.known) {
    return fillPlain(cells, plain.numbers) ? index : kNone;
  }
  bool fits = true;
  weights_->ForChunk(g, [&](std::size_t slot, std::int64_t weight) {
    // The range is checked on the full 64-bit weight, before the cast below can cut it down.
    fits = fits && weight >= std::numeric_limits<std::int16_t>::min() &&
           weight <= std::numeric_limits<std::int16_t>::max();
    cells[slot] = Cell{Cell::Marks::Open, static_cast<std::int16_t>(weight), 0};
  });
  return fits ? index : kNone;
}

// Writes each cell as one 64-bit word holding the open bound, the weight numbers[i] + 1 and a zero
// direction; null numbers give weight 1 throughout. Answers false if a number equals PlainTooLow
// or PlainTooHigh, and the cells written are then not to be used.
bool PooledCells::fillPlain(Cell* cells, const std::int16_t* numbers) {
  static_assert(sizeof(Cell) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<Cell>);
  constexpr std::uint64_t open = std::bit_cast<std::uint64_t>(Cell{Cell::Marks::Open, 0, 0});
  // The weight follows the four-byte bound, in bytes 4 and 5 of the cell: bits 32 to 47 of a
  // little-endian word, bits 16 to 31 of a big-endian one.
  constexpr int weightShift = std::endian::native == std::endian::little ? 32 : 16;
  auto* words = reinterpret_cast<unsigned char*>(cells);
  auto put = [words](std::size_t i, std::uint64_t word) {
    std::memcpy(words + i * sizeof word, &word, sizeof word);
  };
  if (!numbers) {
    for (std::size_t i = 0; i < kChunkCells; ++i) {
      put(i, open | std::uint64_t{1} << weightShift);
    }
    return true;
  }
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    // Eight cells at a time: the numbers plus 1, each widened into the upper half of a word
    // whose lower half is the open bound.
    static_assert(kChunkCells % 8 == 0);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i low = _mm_set1_epi16(GridManagerMap::PlainTooLow);
    const __m128i high = _mm_set1_epi16(GridManagerMap::PlainTooHigh);
    const __m128i bound = _mm_set1_epi32(Cell::Marks::Open);
    const __m128i zero = _mm_setzero_si128();
    __m128i unknown = zero;
    auto* out = reinterpret_cast<__m128i*>(words);
    for (std::size_t i = 0; i < kChunkCells; i += 8, out += 4) {
      const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers + i));
      unknown =
          _mm_or_si128(unknown, _mm_or_si128(_mm_cmpeq_epi16(n, low), _mm_cmpeq_epi16(n, high)));
      const __m128i w = _mm_add_epi16(n, one);
      // Widening with zeros keeps the direction at 0 even for a negative weight, whose sign bits
      // would otherwise spill into it.
      const __m128i w03 = _mm_unpacklo_epi16(w, zero);
      const __m128i w47 = _mm_unpackhi_epi16(w, zero);
      _mm_storeu_si128(out, _mm_unpacklo_epi32(bound, w03));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(bound, w03));
      _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(bound, w47));
      _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(bound, w47));
    }
    return _mm_movemask_epi8(unknown) == 0;
  }
#endif
  unsigned unknown = 0;
  for (std::size_t i = 0; i < kChunkCells; ++i) {
    const std::int16_t n = numbers[i];
    unknown |= static_cast<unsigned>(n == GridManagerMap::PlainTooLow) |
               static_cast<unsigned>(n == GridManagerMap::PlainTooHigh);
    const auto weight = static_cast<std::uint16_t>(n + 1);
    put(i, open | std::uint64_t{weight} << weightShift);
  }
  return unknown == 0;
}

// Gives live entries the number current and all others 0. Begin passes 0 because nothing is to
// survive; grow passes 1 because its live entries must still be told from the stale ones.
void PooledCells::renumber(std::uint32_t current) {
  for (Entry& entry : dir_) {
    entry.gen = entry.gen == gen_ ? current : 0;
  }
  for (Entry& entry : spare_) {
    entry.gen = 0;
  }
  gen_ = current;
}

// Widens the directory to span the given chunk columns and rows, by at least half its size on a
// side that falls short, so a spreading search seldom has to grow it. With columns 0 to 7 and x0
// at -1, four are added and it starts at -4. On false the directory is unchanged.
bool PooledCells::grow(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
  std::int64_t ox = ox_, oy = oy_, w = w_, h = h_;
  if (x0 < ox) {
    std::int64_t add = std::max(w / 2, ox - x0);
    ox -= add;
    w += add;
  }
  if (x1 >= ox + w) {
    w += std::max(w_ / 2, x1 - (ox + w) + 1);
  }
  if (y0 < oy) {
    std::int64_t add = std::max(h / 2, oy - y0);
    oy -= add;
    h += add;
  }
  if (y1 >= oy + h) {
    h += std::max(h_ / 2, y1 - (oy + h) + 1);
  }
  if (w * h > MaxEntries) {
    return false;
  }
  if (static_cast<std::int64_t>(spare_.size()) < w * h) {
    spare_.resize(static_cast<std::size_t>(w * h));
  }
  if (gen_ == std::numeric_limits<std::uint32_t>::max()) {
    renumber(1);
  }
  // The spare table may hold entries of earlier searches. Under a new generation these are stale
  // without being cleared, and only the live entries are carried over.
  const std::uint32_t old = gen_++;
  for (std::int64_t y = 0; y < h_; ++y) {
    const Entry* from = &dir_[static_cast<std::size_t>(y * w_)];
    // An old row lands further down and to the right by as much as the origin moved, so each entry
    // still stands for the same chunk.
    Entry* to = &spare_[static_cast<std::size_t>((y + oy_ - oy) * w + (ox_ - ox))];
    for (std::int64_t x = 0; x < w_; ++x) {
      if (from[x].gen == old) {
        to[x] = Entry{gen_, from[x].chunk};
      }
    }
  }
  dir_.swap(spare_);
  ox_ = ox;
  oy_ = oy;
  w_ = w;
  h_ = h;
  return true;
}

} // namespace graph::route
