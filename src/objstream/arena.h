// Object stream arena: one region of memory for everything a read makes, released at once.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace objstream {

// A monotonic memory resource over large blocks from the system (on huge pages where it offers
// them): allocation is a pointer bump, freeing does nothing, and the blocks go back to the system
// together when the arena is destroyed. Meant for the values of one read (Reader::UseArena); it
// is not synchronised, so one thread fills it at a time, while the values made in it may be used
// and let go from any thread.
class Arena final : public std::pmr::memory_resource {
public:
  Arena() = default;
  ~Arena() override;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Bytes taken from the system so far, and bytes handed out of them.
  std::size_t Reserved() const { return reserved_; }
  std::size_t Used() const { return used_; }

  // Where the arena stands; Rewind gives back everything allocated since, which must all be
  // gone by then (its objects destroyed, nothing pointing into it).
  struct Mark {
    std::size_t blocks;
    char* next;
    char* end;
    std::size_t used;
  };
  Mark Here() const { return Mark{blocks_.size(), next_, end_, used_}; }
  void Rewind(const Mark& mark);

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  struct Block {
    void* data;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t used_ = 0;
};

// An allocator for std::allocate_shared whose objects keep their arena alive: the arena goes when
// the last object made in it (and every copy of the allocator) is gone.
template <class T> struct ArenaAllocator {
  using value_type = T;

  explicit ArenaAllocator(std::shared_ptr<Arena> a) : arena(std::move(a)) {}
  template <class U> ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}

  T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, std::size_t) noexcept {}

  template <class U> friend bool operator==(const ArenaAllocator& a, const ArenaAllocator<U>& b) {
    return a.arena == b.arena;
  }

  std::shared_ptr<Arena> arena;
};

} // namespace objstream
