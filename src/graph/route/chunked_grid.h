// A sparse table of grid cells kept in square chunks: lookups of neighbouring cells fall into the
// same small array, and the table of chunks stays small enough to stay in the cache. The weight
// map keeps its handles in one (and the router reads a chunk of them at a time); the router's
// sparse table of cells is one too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "graph/route/grid_index.h"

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
    const Chunk* chunk = chunks_.Find(keyOf(g));
    return chunk ? &chunk->cells[slotOf(g)] : nullptr;
  }

  // The cell's slot, made with its chunk when needed. The slot stays where it is until its
  // chunk is dropped (by Erase or Clear).
  T& operator[](const GridIndex& g) {
    GridIndex key = keyOf(g);
    if (!last_ || !(key == lastKey_)) {
      last_ = &chunks_.Make(key);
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
      chunks_.Erase(lastKey_);
      last_ = nullptr;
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
    chunks_.Clear();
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
    chunks_.ForEach([&f](const GridIndex& key, const Chunk& chunk) {
      for (std::int64_t i = 0; i < Side * Side; ++i) {
        const T& v = chunk.cells[static_cast<std::size_t>(i)];
        if (v) {
          f(GridIndex{key.X * Side + (i & (Side - 1)), key.Y * Side + (i >> Shift)}, v);
        }
      }
    });
  }

  // The slots of the chunk that holds g, row after row (Side x Side, g's own at SlotOf(g)); null
  // when that chunk does not exist. Valid until the chunk is dropped. For readers that walk
  // neighbouring cells and look a chunk up once for all of its cells.
  const T* ChunkSlots(const GridIndex& g) const {
    const Chunk* chunk = chunks_.Find(keyOf(g));
    return chunk ? chunk->cells.data() : nullptr;
  }
  static std::size_t SlotOf(const GridIndex& g) { return slotOf(g); }

  // The side values of the chunk that holds g, in slot order; null when that chunk does not
  // exist. Valid until the chunk is dropped.
  const S* ChunkSide(const GridIndex& g) const
    requires HasSide
  {
    const Chunk* chunk = chunks_.Find(keyOf(g));
    return chunk ? chunk->side.data() : nullptr;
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
    const GridIndex key = keyOf(g);
    Chunk* chunk = last_ && key == lastKey_ ? last_ : chunks_.Find(key);
    if (!chunk) {
      return {};
    }
    last_ = chunk;
    lastKey_ = key;
    return Place{&chunk->cells[slotOf(g)], &chunk->side[slotOf(g)]};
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

  // The chunks by their keys, in an open table: a power of two of places, at most half of them
  // taken, each key at the first free place from its hash on. Erasing moves the keys after it
  // back where that keeps them findable, so no place is ever marked as once used.
  class Table {
  public:
    Chunk* Find(const GridIndex& key) const {
      if (places_.empty()) {
        return nullptr;
      }
      for (std::size_t i = home(key);; i = next(i)) {
        const Entry& e = places_[i];
        if (!e.chunk || e.key == key) {
          return e.chunk.get();
        }
      }
    }
    // The chunk of key, made empty where there is none.
    Chunk& Make(const GridIndex& key) {
      if (2 * (count_ + 1) > places_.size()) {
        grow();
      }
      std::size_t i = home(key);
      for (; places_[i].chunk; i = next(i)) {
        if (places_[i].key == key) {
          return *places_[i].chunk;
        }
      }
      places_[i] = Entry{key, std::make_unique<Chunk>()};
      ++count_;
      return *places_[i].chunk;
    }
    void Erase(const GridIndex& key) {
      if (places_.empty()) {
        return;
      }
      std::size_t hole = home(key);
      for (;; hole = next(hole)) {
        if (!places_[hole].chunk) {
          return;
        }
        if (places_[hole].key == key) {
          break;
        }
      }
      places_[hole].chunk.reset();
      --count_;
      // A key after the hole moves into it when the hole lies on its way from its home.
      for (std::size_t i = next(hole); places_[i].chunk; i = next(i)) {
        const std::size_t h = home(places_[i].key);
        const bool onTheWay = hole <= i ? (h <= hole || h > i) : (h <= hole && h > i);
        if (onTheWay) {
          places_[hole] = std::move(places_[i]);
          hole = i;
        }
      }
    }
    void Clear() {
      places_.clear();
      count_ = 0;
    }
    // f(key, chunk) for every chunk, in no particular order.
    template <class F> void ForEach(F&& f) const {
      for (const Entry& e : places_) {
        if (e.chunk) {
          f(e.key, *e.chunk);
        }
      }
    }

  private:
    struct Entry {
      GridIndex key;
      std::unique_ptr<Chunk> chunk; // null at a free place
    };
    std::size_t home(const GridIndex& key) const {
      const auto x = static_cast<std::uint64_t>(key.X), y = static_cast<std::uint64_t>(key.Y);
      const std::uint64_t h = (x * 0x9E3779B97F4A7C15ULL) ^ (y * 0xC2B2AE3D27D4EB4FULL);
      return static_cast<std::size_t>((h ^ (h >> 29)) & (places_.size() - 1));
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (places_.size() - 1); }
    void grow() {
      std::vector<Entry> old(std::max<std::size_t>(16, 2 * places_.size()));
      old.swap(places_);
      for (Entry& e : old) {
        if (e.chunk) {
          std::size_t i = home(e.key);
          while (places_[i].chunk) {
            i = next(i);
          }
          places_[i] = std::move(e);
        }
      }
    }

    std::vector<Entry> places_;
    std::size_t count_ = 0;
  };

  Table chunks_;
  Chunk* last_ = nullptr;
  GridIndex lastKey_;
  std::size_t size_ = 0;
};

} // namespace graph
