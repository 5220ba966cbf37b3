// A sparse table of grid cells kept in square chunks: lookups of neighbouring cells fall into the
// same small array, and the table of chunks stays small enough to stay in the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "graph/gridindex.h"

namespace graph {

// No number beside a grid's slots.
struct NoSideValue {};

// Cells in chunks of 2^Shift x 2^Shift. Slots of a chunk start as T{}; a slot counts as taken
// while it converts to true (Set and Erase keep that count, and drop a chunk that empties).
// Each slot may carry a value of type S beside it, which starts as S{} with its chunk and goes
// with it, for the owner to keep in step with the slot.
template <class T, int Shift, class S = NoSideValue> class ChunkedGrid {
public:
  static constexpr std::int64_t Side = std::int64_t{1} << Shift;
  static constexpr bool HasSide = !std::is_same_v<S, NoSideValue>;

  // The cell's slot, or null when its chunk does not exist.
  const T* Find(const GridIndex& g) const {
    auto it = chunks_.find(keyOf(g));
    return it == chunks_.end() ? nullptr : &it->second->cells[slotOf(g)];
  }

  // The cell's slot, made with its chunk when needed. The slot stays where it is until its
  // chunk is dropped (by Erase or Clear).
  T& operator[](const GridIndex& g) {
    GridIndex key = keyOf(g);
    if (!last_ || !(key == lastKey_)) {
      auto& chunk = chunks_[key];
      if (!chunk) {
        chunk = std::make_unique<Chunk>();
      }
      last_ = chunk.get();
      lastKey_ = key;
    }
    return last_->cells[slotOf(g)];
  }

  void Set(const GridIndex& g, T value) {
    T& slot = (*this)[g];
    if (!slot && value) {
      ++last_->used;
      ++size_;
    } else if (slot && !value) {
      --last_->used;
      --size_;
    }
    slot = std::move(value);
    // Only a chunk that was just made or just emptied can be empty; it is the last one used.
    if (last_->used == 0) {
      dropIfEmpty(keyOf(g));
    }
  }

  // Set, with the slot's side value as well (where the chunk stays).
  void Set(const GridIndex& g, T value, S side)
    requires HasSide
  {
    Set(g, std::move(value));
    if (last_) {
      last_->side[slotOf(g)] = side;
    }
  }

  void Erase(const GridIndex& g) {
    if (Find(g)) {
      Set(g, T{});
    }
  }

  void Clear() {
    chunks_.clear();
    last_ = nullptr;
    size_ = 0;
  }

  bool Contains(const GridIndex& g) const {
    const T* slot = Find(g);
    return slot && *slot;
  }

  // Number of taken slots.
  std::size_t Size() const { return size_; }

  // f(cell, value) for every taken slot, in no particular order.
  template <class F> void ForEach(F&& f) const {
    for (const auto& [key, chunk] : chunks_) {
      for (std::int64_t i = 0; i < Side * Side; ++i) {
        const T& v = chunk->cells[static_cast<std::size_t>(i)];
        if (v) {
          f(GridIndex{key.X * Side + (i & (Side - 1)), key.Y * Side + (i >> Shift)}, v);
        }
      }
    }
  }

  // The slots of the chunk that holds g, row after row (Side x Side, g's own at SlotOf(g)); null
  // when that chunk does not exist. Valid until the chunk is dropped. For readers that walk
  // neighbouring cells and look a chunk up once for all of its cells.
  const T* ChunkSlots(const GridIndex& g) const {
    auto it = chunks_.find(keyOf(g));
    return it == chunks_.end() ? nullptr : it->second->cells.data();
  }
  static std::size_t SlotOf(const GridIndex& g) { return slotOf(g); }

  // The side values of the chunk that holds g, in slot order; null when that chunk does not
  // exist. Valid until the chunk is dropped.
  const S* ChunkSide(const GridIndex& g) const
    requires HasSide
  {
    auto it = chunks_.find(keyOf(g));
    return it == chunks_.end() ? nullptr : it->second->side.data();
  }
  // The slot of a cell and its side value, found together; both null when its chunk does not
  // exist.
  struct Place {
    T* slot = nullptr;
    S* side = nullptr;
  };
  Place FindPlace(const GridIndex& g)
    requires HasSide
  {
    auto it = chunks_.find(keyOf(g));
    if (it == chunks_.end()) {
      return {};
    }
    return Place{&it->second->cells[slotOf(g)], &it->second->side[slotOf(g)]};
  }
private:
  struct Chunk {
    std::array<T, static_cast<std::size_t>(Side* Side)> cells{};
    std::size_t used = 0;
    [[no_unique_address]] std::conditional_t<
        HasSide, std::array<S, static_cast<std::size_t>(Side* Side)>, NoSideValue>
        side{};
  };

  // Arithmetic shifts, so negative cells fall into chunks of their own.
  static GridIndex keyOf(const GridIndex& g) { return GridIndex{g.X >> Shift, g.Y >> Shift}; }
  static std::size_t slotOf(const GridIndex& g) {
    return static_cast<std::size_t>(((g.Y & (Side - 1)) << Shift) | (g.X & (Side - 1)));
  }

  void dropIfEmpty(const GridIndex& key) {
    auto it = chunks_.find(key);
    if (it != chunks_.end() && it->second->used == 0) {
      if (last_ == it->second.get()) {
        last_ = nullptr;
      }
      chunks_.erase(it);
    }
  }

  std::unordered_map<GridIndex, std::unique_ptr<Chunk>, GridIndexHash> chunks_;
  Chunk* last_ = nullptr;
  GridIndex lastKey_;
  std::size_t size_ = 0;
};

} // namespace graph
