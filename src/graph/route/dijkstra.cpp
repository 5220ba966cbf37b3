#include "graph/route/dijkstra.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "graph/route/cellgrid.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace graph {

namespace {

// c ? a : b, worked out without a jump. Written plainly, a choice whose one side is the old
// value of what it is stored to compiles to a jump over the store, and these choices (whether a
// neighbour improves, where a pop's moving entry stops) go either way about as often. On x86-64
// a conditional move makes it; elsewhere a mask, which the empty asm hides from the compiler so
// that it does not see the choice in it again.
template <class T> T choose(bool c, T a, T b) {
#if defined(__x86_64__)
  if constexpr (sizeof(T) >= 4) {
    T out = b;
    asm("test %[c], %[c]\n\tcmovne %[a], %[out]" : [out] "+r"(out) : [c] "r"(c), [a] "r"(a) : "cc");
    return out;
  }
#endif
  using U = std::make_unsigned_t<T>;
  U mask = U{0} - static_cast<U>(c);
  asm("" : "+r"(mask));
  return static_cast<T>((static_cast<U>(a) & mask) | (static_cast<U>(b) & ~mask));
}

// The pop as the rules read: the last item is swapped to the top and sinks while the chosen
// child is strictly smaller. The public queue pops so, since its items may also be set by hand.
PQItem sinkPop(std::vector<PQItem>& items) {
  std::size_t n = items.size() - 1;
  std::swap(items[0], items[n]);
  std::size_t i = 0;
  for (;;) {
    std::size_t left = 2 * i + 1;
    if (left >= n) {
      break;
    }
    std::size_t child = left;
    if (left + 1 < n && items[left + 1].Distance < items[left].Distance) {
      child = left + 1;
    }
    if (!(items[child].Distance < items[i].Distance)) {
      break;
    }
    std::swap(items[i], items[child]);
    i = child;
  }
  PQItem last = items.back();
  items.pop_back();
  return last;
}

// The sparse table's queue: the same heap, counted from 1, with the keys apart from the items in
// memory that starts on a cache line. The way down a pop compares keys only, so a level's
// compare touches a few bytes of one line, and the keys of a heap of some thousands of items stay
// in the core's nearest cache; an item's two children, and its four grandchildren, never
// straddle two lines.
template <class Key, class Item> class SearchQueue {
public:
  SearchQueue() = default;
  SearchQueue(const SearchQueue&) = delete;
  SearchQueue& operator=(const SearchQueue&) = delete;
  ~SearchQueue() { release(); }

  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }
  void Swap(SearchQueue& other) noexcept {
    std::swap(keys_, other.keys_);
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  const Item& Front() const { return items_[1]; }
  // Lets go of the memory of a large queue.
  void Trim(std::size_t keep) {
    if (capacity_ > keep) {
      release();
    }
  }

  // The search's steps: room for a cell's neighbours, and a push of those that improve.
  void Room(std::size_t) {}
  void PushIf(bool c, Key key, const Item& item) {
    if (c) {
      Push(key, item);
    }
  }

  // Moves the new item up while its key is strictly smaller than its parent's.
  void Push(Key key, const Item& item) {
    if (size_ == capacity_) [[unlikely]] {
      grow();
    }
    std::size_t j = ++size_;
    Key* keys = keys_;
    Item* items = items_;
    while (j > 1) {
      std::size_t parent = j / 2;
      if (!(key < keys[parent])) {
        break;
      }
      keys[j] = keys[parent];
      items[j] = items[parent];
      j = parent;
    }
    keys[j] = key;
    items[j] = item;
  }

  // Pops in the bottom-up manner: the hole left at the top runs down the path of chosen
  // children (the right child only when strictly smaller) to the bottom, and the moving item
  // (the last one) then rises from there past every child on the path that is not smaller than
  // it. On a heap the children on a path only grow downwards, so this stops it exactly where
  // sinking it from the top would (below the children strictly smaller than it), and the array
  // ends as the rules leave it. The way down takes three levels a step where it can: the child,
  // the grandchild and the great-grandchild are chosen from loads made together, which cuts the
  // chain of dependent loads that bounds a pop's time.
  Item Pop() {
    Key* keys = keys_;
    Item* items = items_;
    const Item top = items[1];
    const Key movingKey = keys[size_];
    const Item moving = items[size_];
    const std::size_t n = --size_;
    if (n == 0) {
      return top;
    }
    std::size_t i = 1;
    // 1 where the right one of the pair from a is strictly smaller.
    auto less = [keys](std::size_t a) { return static_cast<unsigned>(keys[a + 1] < keys[a]); };
    // Three levels a step while the great-grandchildren are all there: their eight keys lie in
    // one cache line, and every choice comes from loads issued together.
    while (8 * i + 7 <= n) {
      const std::size_t left = 2 * i;
      const std::size_t grand = 4 * i;
      const std::size_t great = 8 * i;
      const std::size_t right = less(left);
      const unsigned grands = less(grand) | less(grand + 2) << 1;
      const unsigned greats =
          less(great) | less(great + 2) << 1 | less(great + 4) << 2 | less(great + 6) << 3;
      const std::size_t child = left + right;
      const std::size_t g = 2 * right + ((grands >> right) & 1u); // 0..3 below i
      const std::size_t next = grand + g;
      const std::size_t last = great + 2 * g + ((greats >> g) & 1u);
      keys[i] = keys[child];
      items[i] = items[child];
      keys[child] = keys[next];
      items[child] = items[next];
      keys[next] = keys[last];
      items[next] = items[last];
      i = last;
    }
    while (4 * i + 3 <= n) {
      const std::size_t left = 2 * i;
      const std::size_t grand = 4 * i;
      const std::size_t right = less(left);
      const std::size_t grandLeft = less(grand);
      const std::size_t grandRight = less(grand + 2);
      const std::size_t child = left + right;
      // Masks rather than a jump: each choice goes either way about as often.
      const std::size_t next = grand + 2 * right + (grandLeft ^ ((grandLeft ^ grandRight) & right));
      keys[i] = keys[child];
      items[i] = items[child];
      keys[child] = keys[next];
      items[child] = items[next];
      i = next;
    }
    for (;;) {
      std::size_t left = 2 * i;
      if (left > n) {
        break;
      }
      std::size_t child = left;
      if (left + 1 <= n) {
        child += less(left);
      }
      keys[i] = keys[child];
      items[i] = items[child];
      i = child;
    }
    while (i > 1) {
      std::size_t parent = i / 2;
      if (keys[parent] < movingKey) {
        break;
      }
      keys[i] = keys[parent];
      items[i] = items[parent];
      i = parent;
    }
    keys[i] = movingKey;
    items[i] = moving;
    return top;
  }

private:
  static constexpr std::align_val_t kLine{64};

  template <class T> static T* make(std::size_t count) {
    return static_cast<T*>(::operator new(sizeof(T) * count, kLine));
  }
  // Moves the items into memory for twice as many; the old memory goes.
  [[gnu::noinline]] void grow() {
    const std::size_t capacity = std::max<std::size_t>(1024, capacity_ * 2);
    Key* keys = make<Key>(capacity + 1);
    Item* items = make<Item>(capacity + 1);
    if (keys_) {
      std::memcpy(static_cast<void*>(keys + 1), keys_ + 1, sizeof(Key) * size_);
      std::memcpy(static_cast<void*>(items + 1), items_ + 1, sizeof(Item) * size_);
    }
    release();
    keys_ = keys;
    items_ = items;
    capacity_ = capacity;
  }
  void release() {
    if (keys_) {
      ::operator delete(keys_, kLine);
      ::operator delete(items_, kLine);
    }
    keys_ = nullptr;
    items_ = nullptr;
    capacity_ = 0;
  }

  static_assert(std::is_trivially_copyable_v<Item>);
  Key* keys_ = nullptr;   // keys_[1] to keys_[size_]
  Item* items_ = nullptr; // items_[1] to items_[size_], the item of each key
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The pooled table's queue, the same heap again for 32-bit keys and items: each entry is one
// 64-bit word, the key (shifted to count from zero, so that words order as keys do) above the
// item. A level of the way down then costs one load, and moving an entry one store. Two keys
// compare as their halves of the words alone, and an entry with a bound as its word against the
// bound's item bits cleared, so entries of equal keys never order by their items.
class PackedQueue {
public:
  using Key = std::int32_t;
  using Item = std::uint32_t;

  PackedQueue() = default;
  PackedQueue(const PackedQueue&) = delete;
  PackedQueue& operator=(const PackedQueue&) = delete;
  ~PackedQueue() { release(); }

  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }
  void Swap(PackedQueue& other) noexcept {
    std::swap(words_, other.words_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  Item Front() const { return itemOf(words_[1]); }
  void Trim(std::size_t keep) {
    if (capacity_ > keep) {
      release();
    }
  }

  void Push(Key key, Item item) {
    if (size_ == capacity_) [[unlikely]] {
      grow(size_ + 1);
    }
    rise(words_, ++size_, wordOf(key, item));
  }

  // Makes room for count more entries.
  void Room(std::size_t count) {
    if (size_ + count > capacity_) [[unlikely]] {
      grow(size_ + count);
    }
  }
  // Push(key, item) when c holds, in room made before. Whether a cell's neighbour improves goes
  // either way about as often, so the entry is written past the last one in any case and only
  // the count takes c; it then climbs only where it is queued and its parent's key is larger,
  // which in a search is seldom.
  void PushIf(bool c, Key key, Item item) {
    Word* words = words_;
    const Word word = wordOf(key, item);
    const std::uint32_t biased = biasedKey(key);
    const std::size_t j = size_ + 1;
    words[j] = word;
    size_ += c;
    if (static_cast<unsigned>(c) & static_cast<unsigned>(biased < keyAt(words + j / 2)))
        [[unlikely]] {
      rise(words, j, word);
    }
  }

  // The pop of SearchQueue in one pass down, with no way back up: on a heap the keys on the
  // path of chosen children only grow downwards, so the moving entry (the last one) belongs
  // right above the first of them that is not strictly smaller than it. Each place on the way
  // therefore takes its chosen child's entry while that child is smaller, the moving entry at the
  // first that is not, and keeps its own below that. Where the moving entry stops varies from
  // pop to pop, so below the top levels these are chosen without a jump; it seldom climbs into
  // the top three, and there a jump that is foreseen lets the next pop read the new entries
  // without waiting for the comparisons. The way down takes three levels a step where it can,
  // from loads made together.
  [[gnu::always_inline]] Item Pop() {
    Word* words = words_;
    const Word top = words[1];
    const Word moving = words[size_];
    const std::size_t n = --size_;
    if (n == 0) {
      return itemOf(top);
    }
    const Word movingKey = keyBits(moving);
    // a, and 1 more where the right one of the pair from a is strictly smaller.
    auto pick = [words](std::size_t a) { return plusLess(a, words + a); };
    std::size_t i = 1;
    // The top's place always gives way.
    Word keep = moving;
    // Three levels down from i: the place of the great-grandchild on the path of chosen
    // children, as an offset 0..7 among i's great-grandchildren, whose upper bits are the
    // grandchild's offset and the child's. Each bit comes from one compare; the offset is picked
    // by conditional moves taken straight off the compares, so that a step's three choices cost
    // three moves in a row after the loads rather than a chain of shifts.
    auto threeDown = [words](std::size_t i) {
      const std::size_t left = 2 * i, grand = 4 * i, great = 8 * i;
      const std::size_t e0 = plusLess(0, words + great), e1 = plusLess(2, words + great + 2);
      const std::size_t e2 = plusLess(4, words + great + 4), e3 = plusLess(6, words + great + 6);
      const std::size_t underLeft = lessPick(words + grand, e1, e0);
      const std::size_t underRight = lessPick(words + grand + 2, e3, e2);
      return lessPick(words + left, underRight, underLeft);
    };
    // The top three levels, when the heap has them all.
    if (15 <= n) {
      auto foreseen = [moving, movingKey](Word own, bool above, Word below) {
        return below < movingKey ? below : (above ? moving : own);
      };
      const std::size_t off = threeDown(1);
      const std::size_t child = 2 + (off >> 2), next = 4 + (off >> 1), last = 8 + off;
      const Word c = words[child], x = words[next], l = words[last];
      words[1] = foreseen(top, true, c);
      words[child] = foreseen(c, c < movingKey, x);
      words[next] = foreseen(x, x < movingKey, l);
      // What l's place keeps when its chosen child does not rise: the moving entry where l
      // rose, else l.
      keep = choose(l < movingKey, moving, l);
      i = last;
    }
    while (8 * i + 7 <= n) {
#if defined(__x86_64__)
      i = threeLevels(words, i, movingKey, moving, keep);
#else
      const std::size_t off = threeDown(i);
      const std::size_t child = 2 * i + (off >> 2), next = 4 * i + (off >> 1), last = 8 * i + off;
      const Word c = words[child], x = words[next], l = words[last];
      words[i] = stepDown(c, movingKey, moving, keep);
      words[child] = stepDown(x, movingKey, moving, keep);
      words[next] = stepDown(l, movingKey, moving, keep);
      i = last;
#endif
    }
    for (;;) {
      const std::size_t left = 2 * i;
      if (left > n) {
        break;
      }
      const std::size_t child = left + 1 <= n ? pick(left) : left;
      words[i] = stepDown(words[child], movingKey, moving, keep);
      i = child;
    }
    words[i] = keep;
    return itemOf(top);
  }

private:
  using Word = std::uint64_t;
  static constexpr Word kKeyBits = ~Word{0} << 32;
  static constexpr std::align_val_t kLine{64};

  static std::uint32_t biasedKey(Key key) {
    return static_cast<std::uint32_t>(key) ^ 0x8000'0000u;
  }
  static Word wordOf(Key key, Item item) { return Word{biasedKey(key)} << 32 | item; }
  static Word keyBits(Word w) { return w & kKeyBits; }
  // The key half of the entry at p, read alone: its bits order as the keys do, so a compare of
  // two keys needs no mask.
  static constexpr std::size_t kKeyOffset = std::endian::native == std::endian::little ? 4 : 0;
  static std::uint32_t keyAt(const Word* p) {
    std::uint32_t key;
    std::memcpy(&key, reinterpret_cast<const unsigned char*>(p) + kKeyOffset, sizeof key);
    return key;
  }
#if defined(__x86_64__)
  // The key half of the entry at p where it lies, for a compare to read in place; read through
  // a type that may alias the words, so that the compiler orders it with their stores.
  typedef std::uint32_t __attribute__((may_alias)) KeyHalf;
  static const KeyHalf& keyIn(const Word* p) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p) + kKeyOffset;
    return *reinterpret_cast<const KeyHalf*>(bytes);
  }
#endif
  // The right one of the pair from p has the smaller key ? a : b, the choice made by a
  // conditional move on the compare's own flags.
  static std::size_t lessPick(const Word* p, std::size_t a, std::size_t b) {
#if defined(__x86_64__)
    std::size_t out = b;
    asm("cmp %[l], %[r]\n\tcmovb %[a], %[out]"
        : [out] "+r"(out)
        : [r] "r"(keyAt(p + 1)), [l] "m"(keyIn(p)), [a] "r"(a)
        : "cc");
    return out;
#else
    return choose(keyAt(p + 1) < keyAt(p), a, b);
#endif
  }
  // a, plus 1 where the right one of the pair from p has the smaller key: the compare's carry
  // added in.
  static std::size_t plusLess(std::size_t a, const Word* p) {
#if defined(__x86_64__)
    asm("cmp %[l], %[r]\n\tadc $0, %[out]"
        : [out] "+r"(a)
        : [r] "r"(keyAt(p + 1)), [l] "m"(keyIn(p))
        : "cc");
    return a;
#else
    return a + (keyAt(p + 1) < keyAt(p) ? 1 : 0);
#endif
  }
  // One place on the way down, given the entry w of its chosen child: what the place takes
  // (w where w is below the moving entry, else what it keeps), and in keep what w's own place
  // keeps in turn (the moving entry where w rose, else w). One compare serves both choices.
  static Word stepDown(Word w, Word movingKey, Word moving, Word& keep) {
#if defined(__x86_64__)
    Word take;
    asm("cmp %[mk], %[w]\n\tmov %[keep], %[take]\n\tcmovb %[w], %[take]\n\t"
        "mov %[w], %[keep]\n\tcmovb %[mv], %[keep]"
        : [take] "=&r"(take), [keep] "+&r"(keep)
        : [w] "r"(w), [mk] "r"(movingKey), [mv] "r"(moving)
        : "cc");
    return take;
#else
    const bool rises = w < movingKey;
    const Word take = rises ? w : keep;
    keep = rises ? moving : w;
    return take;
#endif
  }

#if defined(__x86_64__)
  // Three levels of the way down from place i, as threeDown and three stepDowns make them, in
  // one piece: the places of i's children, grandchildren and great-grandchildren are each named
  // by one register and read in place, where the compiler would work out the place of each
  // pair anew. Answers the great-grandchild's place.
  static std::size_t threeLevels(Word* words, std::size_t i, Word movingKey, Word moving,
                                 Word& keep) {
    std::size_t child, next, last, e0, e1, e2, e3, t;
    asm("lea (,%[i],2), %[child]\n\t"
        "lea (,%[i],4), %[next]\n\t"
        "lea (,%[i],8), %[last]\n\t"
        "xor %k[e0], %k[e0]\n\t"
        "mov $2, %k[e1]\n\t"
        "mov $4, %k[e2]\n\t"
        "mov $6, %k[e3]\n\t"
        // Which of each pair of great-grandchildren has the smaller key.
        "mov 12(%[w],%[last],8), %k[t]\n\t"
        "cmp 4(%[w],%[last],8), %k[t]\n\t"
        "adc $0, %[e0]\n\t"
        "mov 28(%[w],%[last],8), %k[t]\n\t"
        "cmp 20(%[w],%[last],8), %k[t]\n\t"
        "adc $0, %[e1]\n\t"
        "mov 44(%[w],%[last],8), %k[t]\n\t"
        "cmp 36(%[w],%[last],8), %k[t]\n\t"
        "adc $0, %[e2]\n\t"
        "mov 60(%[w],%[last],8), %k[t]\n\t"
        "cmp 52(%[w],%[last],8), %k[t]\n\t"
        "adc $0, %[e3]\n\t"
        // Under each grandchild chosen, then under the child chosen.
        "mov 12(%[w],%[next],8), %k[t]\n\t"
        "cmp 4(%[w],%[next],8), %k[t]\n\t"
        "cmovb %[e1], %[e0]\n\t"
        "mov 28(%[w],%[next],8), %k[t]\n\t"
        "cmp 20(%[w],%[next],8), %k[t]\n\t"
        "cmovb %[e3], %[e2]\n\t"
        "mov 12(%[w],%[child],8), %k[t]\n\t"
        "cmp 4(%[w],%[child],8), %k[t]\n\t"
        "cmovb %[e2], %[e0]\n\t"
        // e0 is the offset among the great-grandchildren; its upper bits name the grandchild
        // and the child.
        "mov %[e0], %[e1]\n\t"
        "shr $2, %[e1]\n\t"
        "add %[e1], %[child]\n\t"
        "mov %[e0], %[e1]\n\t"
        "shr $1, %[e1]\n\t"
        "add %[e1], %[next]\n\t"
        "add %[e0], %[last]\n\t"
        "mov (%[w],%[child],8), %[e1]\n\t"
        "mov (%[w],%[next],8), %[e2]\n\t"
        "mov (%[w],%[last],8), %[e3]\n\t"
        // stepDown for each of the three.
        "cmp %[mk], %[e1]\n\t"
        "mov %[keep], %[t]\n\t"
        "cmovb %[e1], %[t]\n\t"
        "mov %[t], (%[w],%[i],8)\n\t"
        "cmovb %[mv], %[e1]\n\t"
        "cmp %[mk], %[e2]\n\t"
        "mov %[e1], %[t]\n\t"
        "cmovb %[e2], %[t]\n\t"
        "mov %[t], (%[w],%[child],8)\n\t"
        "cmovb %[mv], %[e2]\n\t"
        "cmp %[mk], %[e3]\n\t"
        "mov %[e2], %[t]\n\t"
        "cmovb %[e3], %[t]\n\t"
        "mov %[t], (%[w],%[next],8)\n\t"
        "cmovb %[mv], %[e3]"
        : [child] "=&r"(child), [next] "=&r"(next), [last] "=&r"(last), [e0] "=&r"(e0),
          [e1] "=&r"(e1), [e2] "=&r"(e2), [e3] "=&r"(e3), [t] "=&r"(t), [keep] "+r"(keep)
        : [w] "r"(words), [i] "r"(i), [mk] "r"(movingKey), [mv] "r"(moving)
        : "cc", "memory");
    keep = e3;
    return last;
  }
#endif

  // Moves word up from place j while its key is strictly smaller than its parent's.
  static void rise(Word* words, std::size_t j, Word word) {
    while (j > 1) {
      const Word parent = words[j / 2];
      if (!(word < keyBits(parent))) {
        break;
      }
      words[j] = parent;
      j /= 2;
    }
    words[j] = word;
  }
  static Item itemOf(Word w) { return static_cast<Item>(w); }

  // Moves the entries into memory for at least atLeast, and twice as many as before.
  void grow(std::size_t atLeast) {
    const std::size_t capacity = std::max({std::size_t{1024}, capacity_ * 2, atLeast});
    auto* words = static_cast<Word*>(::operator new(sizeof(Word) * (capacity + 1), kLine));
    // Above the top: the lowest key, which no entry climbs past.
    words[0] = 0;
    if (words_) {
      std::memcpy(words + 1, words_ + 1, sizeof(Word) * size_);
    }
    release();
    words_ = words;
    capacity_ = capacity;
  }
  void release() {
    if (words_) {
      ::operator delete(words_, kLine);
    }
    words_ = nullptr;
    capacity_ = 0;
  }

  Word* words_ = nullptr; // words_[1] to words_[size_]
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

} // namespace

// The public queue follows the rules as they read; the search's own queues (SearchQueue and
// PackedQueue) follow the same rules, so equal distances leave them all in the same order.
void PriorityQueue::Push(PQItem item) {
  Items.push_back(item);
  std::size_t j = Items.size() - 1;
  while (j > 0) {
    std::size_t parent = (j - 1) / 2;
    if (!(Items[j].Distance < Items[parent].Distance)) {
      break;
    }
    std::swap(Items[j], Items[parent]);
    j = parent;
  }
}

PQItem PriorityQueue::Pop() {
  return sinkPop(Items);
}

namespace {

enum class Dir : std::uint8_t { None, Left, Right, Up, Down };
// What a step costs on top of the weights where it goes another way than the step before; the
// first step of a route pays nothing.
constexpr std::int64_t kTurnCost = 10;

GridIndex stepBack(const GridIndex& g, Dir d) {
  switch (d) {
  case Dir::Left:
    return GridIndex{g.X + 1, g.Y};
  case Dir::Right:
    return GridIndex{g.X - 1, g.Y};
  case Dir::Up:
    return GridIndex{g.X, g.Y + 1};
  case Dir::Down:
    return GridIndex{g.X, g.Y - 1};
  case Dir::None:
    break;
  }
  return g;
}

// What the search knows of a cell's distance, as one number that a new cost is compared with:
// a cost lets a cell through when it is below its bound. A cell never reached, or reached at
// distance 0 (which the tie rules read as never reached), is Open and lets every cost through; a
// cell taken from the queue is Taken and lets none through; any other cell holds its distance.
// Costs equal to either mark do not fit the table.
template <class D> struct Bound {
  static constexpr D Open = std::numeric_limits<D>::max();
  static constexpr D Taken = std::numeric_limits<D>::min();
  static bool Fits(std::int64_t cost) { return cost > Taken && cost < Open; }
  // The bound of a cell reached at cost.
  static D Of(std::int64_t cost) { return cost == 0 ? Open : static_cast<D>(cost); }
  // The distance of a cell not yet taken.
  static std::int64_t Distance(D bound) { return bound == Open ? 0 : bound; }
};

// What the search knows of one cell: its bound (see Bound), the direction it was reached in
// (the cell it was reached from is the neighbour opposite), its weight in the map. The sparse
// table's cells hold every value there is and look their weight up lazily.
struct WideCell {
  using Marks = Bound<std::int64_t>;
  std::int64_t bound = Marks::Open;
  std::int64_t weight = 0;
  std::uint16_t dir = 0; // a Dir; see PooledCells::Cell
  bool weighed = false;
};

// Reads cell weights for one search. The map does not change during a search, so a canvas's own
// map is read straight from its chunks: a chunk is looked up once for all of its cells.
class WeightReader {
public:
  static constexpr int Shift = 4;
  using Grid = ChunkedGrid<WeightManagerPtr, Shift, std::int16_t>;

  explicit WeightReader(const GridMap* map)
      : map_(map), own_(dynamic_cast<const GridManagerMap*>(map)) {}

  std::int64_t Weight(const GridIndex& g) const {
    if (own_) {
      const WeightManagerPtr* chunk = own_->GridManager.ChunkSlots(g);
      return chunk ? weightIn(chunk, g) : 1;
    }
    return map_ ? map_->WeightValue(g) : 1;
  }

  // f(slot, weight) for each of the cells of the chunk that holds g, slot as Grid::SlotOf
  // numbers them.
  template <class F> void ForChunk(const GridIndex& g, F&& f) const {
    constexpr std::size_t cells = std::size_t{1} << (2 * Shift);
    if (own_) {
      const WeightManagerPtr* chunk = own_->GridManager.ChunkSlots(g);
      if (!chunk) {
        for (std::size_t i = 0; i < cells; ++i) {
          f(i, 1);
        }
        return;
      }
      // Cells with and without entries lie mixed on a canvas, so a jump on each slot would be
      // missed often; an empty slot reads the handle of the default weight instead.
      static const WeightManager kDefault{1};
      const auto fallback = reinterpret_cast<std::uintptr_t>(&kDefault);
      for (std::size_t i = 0; i < cells; ++i) {
        const auto handle = reinterpret_cast<std::uintptr_t>(chunk[i].get());
        f(i, reinterpret_cast<const WeightManager*>(choose(handle != 0, handle, fallback))->Weight);
      }
      return;
    }
    const std::int64_t side = std::int64_t{1} << Shift;
    const std::int64_t x0 = g.X & ~(side - 1), y0 = g.Y & ~(side - 1);
    for (std::int64_t y = 0; y < side; ++y) {
      for (std::int64_t x = 0; x < side; ++x) {
        GridIndex cell{x0 + x, y0 + y};
        f(Grid::SlotOf(cell), map_ ? map_->WeightValue(cell) : 1);
      }
    }
  }

  // The plain numbers of the chunk that holds g (GridManagerMap::PlainWeight), where the map
  // keeps numbers that hold: known, and the numbers or null for a chunk without entries.
  struct Plain {
    bool known = false;
    const std::int16_t* numbers = nullptr;
  };
  // Whether every cell of the map weighs at least 1, as far as it can tell.
  bool AtLeastOne() const { return own_ && own_->WeightsAtLeastOne(); }

  Plain PlainChunk(const GridIndex& g) const {
    if (!own_ || !own_->PlainWeightsHold()) {
      return {};
    }
    return Plain{true, own_->GridManager.ChunkSide(g)};
  }

private:
  static_assert(std::is_same_v<decltype(GridManagerMap::GridManager), Grid>);
  static std::int64_t weightIn(const WeightManagerPtr* chunk, const GridIndex& g) {
    const WeightManagerPtr& w = chunk[Grid::SlotOf(g)];
    return w ? w->Weight : 1;
  }

  const GridMap* map_;
  const GridManagerMap* own_;
};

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
  using Queue = PackedQueue;

  // How many directory entries a search may use.
  static constexpr std::int64_t MaxEntries = std::int64_t{1} << 20;
  // What the pool and the directory may keep between searches (some 4 MB and 2 MB).
  static constexpr std::size_t KeptChunks = 2048;
  static constexpr std::int64_t KeptEntries = std::int64_t{1} << 17;

  void Begin(const GridIndex& start, const GridIndex& end, const WeightReader& weights) {
    weights_ = &weights;
    settles_ = weights.AtLeastOne();
    end_ = end;
    endRef_ = kNoRef;
    if (gen_ == std::numeric_limits<std::uint32_t>::max()) {
      renumber(0);
    }
    ++gen_;
    used_ = 0;
    w_ = std::max<std::int64_t>(w_, 8);
    h_ = std::max<std::int64_t>(h_, 8);
    ox_ = (start.X >> kShift) - w_ / 2;
    oy_ = (start.Y >> kShift) - h_ / 2;
    if (static_cast<std::int64_t>(dir_.size()) < w_ * h_) {
      dir_.resize(static_cast<std::size_t>(w_ * h_));
    }
  }

  // Lets go of what a large search made once it is over.
  void End() {
    weights_ = nullptr;
    if (chunks_.size() > KeptChunks) {
      chunks_.resize(KeptChunks);
      chunks_.shrink_to_fit();
      steps_.resize(KeptChunks * kChunkSteps);
      steps_.shrink_to_fit();
      linked_.resize(KeptChunks);
      linked_.shrink_to_fit();
      cells_.reset(makeCells(KeptChunks));
    }
    if (w_ * h_ > KeptEntries) {
      w_ = h_ = 0;
      std::vector<Entry>().swap(dir_);
      std::vector<Entry>().swap(spare_);
    }
  }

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
    // How many steps from the end cell's neighbours Foresee looks, and how many cells of the way
    // it may foresee.
    static constexpr int kDepth = 2;
    static constexpr std::size_t kForeseen = kDepth + 2;
    // The way to the end cell, known before the search takes the cells that lead to it (see
    // Foresee): the end cell's distance, and the directions the search would leave in the end
    // cell and in the cells before it that it has not taken yet.
    struct Foreseen {
      std::int64_t distance = 0;
      Ref cells[kForeseen] = {};
      std::uint16_t dirs[kForeseen] = {};
      std::size_t count = 0;
    };
    // Over weights of at least 1 (see Settles), where the cell taking is taken now at d: whether
    // the costs the search would yet offer the end cell, and the order it would offer them in,
    // are known well enough to tell the bound and the direction the end cell ends with, and the
    // directions of the cells before it. Only a neighbour of the end cell offers it a cost, once
    // it is taken; it is known by what its own neighbours would offer it (see fateAround).
    // Where it is not, way.distance is what the end cell's distance is at least, as far as is
    // known.
    bool Foresee(Ref taking, std::int64_t d, Foreseen& way) const {
      way = Foreseen{};
      if (end_ == kNoRef) {
        return false;
      }
      const Cell& end = cells_[end_];
      // Without the end cell's neighbours at hand: a cell taken later still offers it at least
      // d + 1 + its weight.
      if (!Linked(end_)) {
        const bool known = end.bound < Cell::Marks::Open && d + 1 + end.weight >= end.bound;
        way.distance = known ? end.bound : 0;
        return known;
      }
      Offers offers{end.bound, end.dir};
      Ref around[4];
      Around(end_, around);
      Fate fates[4];
      for (int i = 0; i < 4; ++i) {
        fates[i] = offerFrom<kDepth>(offers, around[i], i, end.weight, taking, d);
      }
      if (!offers.Known() || offers.least >= Cell::Marks::Open) {
        way.distance = std::min(offers.least, offers.floor);
        return false;
      }
      way.distance = offers.least;
      if (offers.from < 0) {
        // The end cell keeps the bound it has, and the way there is that of the cells taken.
        return true;
      }
      way.cells[0] = end_;
      way.dirs[0] = offers.dir;
      way.count = 1;
      // Back from the end cell, each cell not yet taken ends with the direction of the offer
      // that won, from the neighbour that made it; one that keeps its own bound keeps its
      // direction too, which leads to a cell taken, as does that of the cell taken now.
      Ref at = around[offers.from];
      Fate fate = fates[offers.from];
      for (int depth = kDepth; at != taking;) {
        way.cells[way.count] = at;
        way.dirs[way.count] = fate.dir;
        ++way.count;
        if (fate.from < 0) {
          break;
        }
        Ref next[4];
        Around(at, next);
        at = next[fate.from];
        if (at != taking) {
          fate = fateAt(at, taking, d, --depth);
        }
      }
      return true;
    }
    // Leaves in the cells what the search would have on the way foreseen.
    void Follow(const Foreseen& way) const {
      for (std::size_t k = 0; k < way.count; ++k) {
        cells_[way.cells[k]].dir = way.dirs[k];
      }
    }

  private:
    // The step from each neighbour into a cell: from the one on the left it goes right, and so
    // on, in the order of Around.
    static constexpr std::uint16_t kInto[4] = {
        static_cast<std::uint16_t>(Dir::Right), static_cast<std::uint16_t>(Dir::Left),
        static_cast<std::uint16_t>(Dir::Down), static_cast<std::uint16_t>(Dir::Up)};
    static std::int64_t turn(std::uint16_t dir, std::uint16_t into) {
      return dir == static_cast<std::uint16_t>(Dir::None) || dir == into ? 0 : kTurnCost;
    }
    // The costs offered to one cell, each at the time the search makes it: the bound it has, then
    // what the cell taken now offers, then what each cell not yet taken offers once it is taken,
    // in the order of their distances (2 * distance, and the cell taken now at 2 * d - 1). Keeps
    // the least, which only a strictly lower cost replaces, where it came from (-1 for the bound
    // it has), and the least that the costs not known exactly may come to. The least is the
    // cell's final bound where those are all above it and no other cost as low is offered at
    // the same time, in an order the search alone decides.
    struct Offers {
      std::int64_t least;
      std::uint16_t dir;
      std::int64_t when = std::numeric_limits<std::int64_t>::min();
      int from = -1;
      bool unordered = false;
      std::int64_t floor = std::numeric_limits<std::int64_t>::max();
      void Offer(std::int64_t cost, std::int64_t at, std::uint16_t into, int i) {
        if (cost < least || (cost == least && at < when)) {
          least = cost;
          when = at;
          dir = into;
          from = i;
          unordered = false;
        } else if (cost == least && at == when) {
          unordered = true;
        }
      }
      void AtLeast(std::int64_t cost) { floor = std::min(floor, cost); }
      bool Known() const { return !unordered && floor > least; }
    };
    // What a cell not yet taken ends with: exactly its distance and direction, or at least
    // distance.
    struct Fate {
      bool exact = false;
      std::int64_t distance = 0;
      std::uint16_t dir = 0;
      // The neighbour (in the order of Around) whose offer it ends with, or -1 for its own bound.
      int from = -1;
    };
    // As far as the cell's own bound tells, where a cell taken at d or later offers it at least
    // d + 1 + its weight: a bound no higher than that stays as it is, and so does its direction.
    static Fate fateOf(const Cell& x, std::int64_t d) {
      const std::int64_t least = d + 1 + x.weight;
      if (x.bound <= least && x.bound < Cell::Marks::Open) {
        return {true, x.bound, x.dir};
      }
      return {false, least, 0};
    }
    // As far as the cell's neighbours tell too, each as far as the cells depth - 1 steps from it
    // tell.
    template <int Depth> Fate fateAround(Ref ref, Ref taking, std::int64_t d) const {
      const Cell& x = cells_[ref];
      const Fate own = fateOf(x, d);
      if constexpr (Depth > 0) {
        if (!own.exact && Linked(ref)) {
          Offers offers{x.bound, x.dir};
          Ref around[4];
          Around(ref, around);
          for (int i = 0; i < 4; ++i) {
            // The search ends on taking the end cell, which offers nothing.
            if (around[i] != end_) {
              offerFrom<Depth - 1>(offers, around[i], i, x.weight, taking, d);
            }
          }
          if (!offers.Known()) {
            return {false, std::max(own.distance, std::min(offers.least, offers.floor)), 0};
          }
          return {true, offers.least, offers.dir, offers.from};
        }
      }
      return own;
    }
    // Adds to offers what the cell at ref, the neighbour i (in the order of Around) of a cell of
    // weight weight, offers it; answers the neighbour's fate where it is not yet taken, as far as
    // the cells depth steps from it tell.
    template <int Depth>
    Fate offerFrom(Offers& offers, Ref ref, int i, std::int64_t weight, Ref taking,
                   std::int64_t d) const {
      const Cell& from = cells_[ref];
      const std::int64_t step = from.weight + weight;
      if (ref == taking) {
        offers.Offer(d + step + turn(from.dir, kInto[i]), 2 * d - 1, kInto[i], i);
        return {true, d, from.dir};
      }
      // A cell taken offered its cost then, which the bound holds.
      if (from.bound == Cell::Marks::Taken) {
        return {};
      }
      const Fate fate = fateAround<Depth>(ref, taking, d);
      if (fate.exact) {
        offers.Offer(fate.distance + step + turn(fate.dir, kInto[i]), 2 * fate.distance,
                     kInto[i], i);
      } else {
        offers.AtLeast(fate.distance + step);
      }
      return fate;
    }
    // fateAround at a depth known only as the search runs.
    Fate fateAt(Ref ref, Ref taking, std::int64_t d, int depth) const {
      static_assert(kDepth <= 2);
      switch (depth) {
      case 2:
        return fateAround<2>(ref, taking, d);
      case 1:
        return fateAround<1>(ref, taking, d);
      default:
        return fateAround<0>(ref, taking, d);
      }
    }

    friend class PooledCells;
    View(Cell* cells, const Ref* steps, const std::uint8_t* linked, Ref end)
        : cells_(cells), steps_(steps), linked_(linked), end_(end) {}
    Cell* cells_;
    const Ref* steps_;
    const std::uint8_t* linked_;
    Ref end_;
  };
  // Where every weight is at least 1, taking cells in the order of their distance never takes
  // one nearer than the one before, and a cell taken at d or later offers any cell a cost of at
  // least d + 1 + that cell's weight: what the cells near the end cell still wait for can tell
  // the end cell's route before the search takes it (see View::Foresee).
  bool Settles() const { return settles_; }
  View Look() const { return View{cells_.get(), steps_.data(), linked_.data(), endRef_}; }

  // Makes the chunks beside ref's chunk and links them to it, so that Around answers for its
  // cells; false when the search does not fit this table.
  bool Link(Ref ref) { return link(ref >> kSlotBits); }

  // A cell the search has reached, for walking the path back.
  Cell& At(const GridIndex& g) {
    return cells_.get()[refOf(chunkOf(g), slotOf(g))];
  }

private:
  static constexpr std::size_t kChunkCells = std::size_t{1} << kSlotBits;
  static constexpr Ref kNoRef = std::numeric_limits<Ref>::max();
  // No chunk: the weights of a chunk do not fit, or the pool is full.
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  // The most chunks a search may make, so that a reference fits 32 bits and never reads as
  // kNoRef.
  static constexpr std::size_t kMaxChunks = (std::size_t{1} << (32 - kSlotBits)) - 1;

  struct ChunkInfo {
    // The first cell's place on the grid.
    std::int64_t x = 0;
    std::int64_t y = 0;
  };

  // Makes the neighbours of c addressable; false when the directory would pass MaxEntries.
  bool cover(const GridIndex& c) {
    std::int64_t x0 = (c.X - 1) >> kShift, x1 = (c.X + 1) >> kShift;
    std::int64_t y0 = (c.Y - 1) >> kShift, y1 = (c.Y + 1) >> kShift;
    if (x0 >= ox_ && x1 < ox_ + w_ && y0 >= oy_ && y1 < oy_ + h_) {
      return true;
    }
    return grow(x0, x1, y0, y1);
  }

  // Makes the four chunks beside chunk index and links them to it; false when the search does
  // not fit this table.
  [[gnu::noinline]] bool link(std::uint32_t index) {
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
      static constexpr std::int64_t kBack[4] = {kMask, -std::int64_t{kMask},
                                               std::int64_t{kSide * kMask},
                                               -std::int64_t{kSide * kMask}};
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
    steps[0] = across[0];
    steps[kSide + kMask] = across[1];
    steps[2 * kSide] = across[2];
    steps[3 * kSide + kMask] = across[3];
    linked_[index] = 1;
    return true;
  }

  struct Entry {
    std::uint32_t gen = 0;
    std::uint32_t chunk = kNone;
  };

  static std::uint32_t slotOf(const GridIndex& g) {
    return static_cast<std::uint32_t>(WeightReader::Grid::SlotOf(g));
  }
  static Ref refOf(std::uint32_t chunk, std::uint32_t slot) {
    return chunk << kSlotBits | slot;
  }

  std::uint32_t chunkOf(const GridIndex& g) {
    Entry& entry =
        dir_[static_cast<std::size_t>(((g.Y >> kShift) - oy_) * w_ + ((g.X >> kShift) - ox_))];
    if (entry.gen != gen_) [[unlikely]] {
      entry = Entry{gen_, acquire(g)};
    }
    return entry.chunk;
  }

  // The next chunk of the pool, filled for g's chunk of the grid.
  [[gnu::noinline]] std::uint32_t acquire(const GridIndex& g) {
    if (used_ == kMaxChunks) {
      return kNone;
    }
    if (used_ == chunks_.size()) {
      // Made at the size kept between searches, which holds all but the largest searches, and
      // grown by half past it: a search a little larger than the last ones does not double what
      // a thread holds.
      const std::size_t count =
          std::min(kMaxChunks, std::max<std::size_t>(KeptChunks, used_ + used_ / 2));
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
      fits = fits && weight >= std::numeric_limits<std::int16_t>::min() &&
             weight <= std::numeric_limits<std::int16_t>::max();
      cells[slot] = Cell{Cell::Marks::Open, static_cast<std::int16_t>(weight), 0};
    });
    return fits ? index : kNone;
  }

  // Fills a chunk's cells from the map's plain numbers (null: every cell weighs 1); false when
  // a weight is not known from its number. Each cell is written as one word.
  static bool fillPlain(Cell* cells, const std::int16_t* numbers) {
    static_assert(sizeof(Cell) == sizeof(std::uint64_t) && std::is_trivially_copyable_v<Cell>);
    constexpr std::uint64_t open = std::bit_cast<std::uint64_t>(Cell{Cell::Marks::Open, 0, 0});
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
        unknown = _mm_or_si128(unknown,
                               _mm_or_si128(_mm_cmpeq_epi16(n, low), _mm_cmpeq_epi16(n, high)));
        const __m128i w = _mm_add_epi16(n, one);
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

  // Before the generation number runs out: this search's entries become generation `current`
  // (0 forgets them too), every other entry 0.
  void renumber(std::uint32_t current) {
    for (Entry& entry : dir_) {
      entry.gen = entry.gen == gen_ ? current : 0;
    }
    for (Entry& entry : spare_) {
      entry.gen = 0;
    }
    gen_ = current;
  }

  // Widens the directory by half on each side that the chunks x0..x1, y0..y1 pass, and moves
  // the entries over; they take a new generation there, so that entries an earlier directory
  // left in the spare array never pass for this search's.
  bool grow(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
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
    const std::uint32_t old = gen_++;
    for (std::int64_t y = 0; y < h_; ++y) {
      const Entry* from = &dir_[static_cast<std::size_t>(y * w_)];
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
  std::vector<ChunkInfo> chunks_; // what the pool knows of each chunk
  std::vector<Ref> steps_;         // kChunkSteps for each chunk, set when it is linked
  std::vector<std::uint8_t> linked_; // 1 for each chunk that is linked
  GridIndex end_;
  Ref endRef_ = kNoRef;
  std::size_t used_ = 0;
  std::vector<Entry> dir_;
  std::vector<Entry> spare_;
  // The directory's window, in chunks.
  std::int64_t ox_ = 0, oy_ = 0, w_ = 0, h_ = 0;
  std::uint32_t gen_ = 0;
};

// The cells of a search in chunks made for it alone, weights looked up as cells are reached: no
// bound but memory, for the searches that do not fit the pooled table.
class SparseCells {
public:
  using Cell = WideCell;
  using Ref = GridIndex;
  using Key = std::int64_t;
  using Queue = SearchQueue<Key, Ref>;

  SparseCells(const GridIndex& end, const WeightReader& weights) : end_(end), weights_(weights) {}

  static Key KeyOf(std::int64_t distance) { return distance; }
  // Weights here may be anything, so each cost is looked at.
  template <bool> static constexpr bool Roomy(std::int64_t) { return false; }
  bool First(const GridIndex& start, Ref& ref) {
    ref = start;
    return true;
  }
  // The table itself answers what a step reads; every cell's neighbours are known.
  class View {
  public:
    Cell& At(const Ref& ref) const { return cells_->At(ref); }
    bool IsEnd(const Ref& ref) const { return ref == cells_->end_; }
    static constexpr bool Linked(const Ref&) { return true; }
    static void Around(const Ref& c, Ref (&refs)[4]) {
      refs[0] = {c.X - 1, c.Y};
      refs[1] = {c.X + 1, c.Y};
      refs[2] = {c.X, c.Y - 1};
      refs[3] = {c.X, c.Y + 1};
    }
    static void Expect(const Ref&) {}
    static constexpr std::size_t kForeseen = 0;
    struct Foreseen {
      std::int64_t distance = 0;
    };
    static constexpr bool Foresee(const Ref&, std::int64_t, Foreseen&) { return false; }
    static void Follow(const Foreseen&) {}

  private:
    friend class SparseCells;
    explicit View(SparseCells* cells) : cells_(cells) {}
    SparseCells* cells_;
  };
  View Look() { return View{this}; }
  static constexpr bool Settles() { return false; }
  static constexpr bool Link(const Ref&) { return true; }
  Cell& At(const GridIndex& g) {
    Cell& cell = cells_[g];
    if (!cell.weighed) {
      cell.weight = weights_.Weight(g);
      cell.weighed = true;
    }
    return cell;
  }

private:
  GridIndex end_;
  const WeightReader& weights_;
  ChunkedGrid<Cell, 5> cells_;
};

// What a thread keeps from one search to the next.
struct SearchScratch {
  PooledCells cells;
  PooledCells::Queue queue;
};

bool withinLimit(const GridIndex& g) {
  return std::llabs(g.X) <= GridCoordLimit && std::llabs(g.Y) <= GridCoordLimit;
}

enum class Outcome { Reached, NotReached, Unfit };

// Where cost is below the cell's bound: the cell's bound becomes that of cost and its direction
// dir. Answers whether it was. Both choices are made without a jump, and on x86-64 straight off
// the one compare. Over weights of at least 1 (AtLeastOne) no cost is 0, and a cost is its own
// bound.
template <class Marks, bool AtLeastOne, class Cell, class Cost>
bool lower(Cell& cell, Cost cost, std::uint32_t dir) {
  Cost bound = cell.bound;
  // At the width of a register, where the choice is one conditional move.
  std::uint32_t d = cell.dir;
  const Cost lowered = AtLeastOne ? cost : Marks::Of(cost);
  bool better;
#if defined(__x86_64__)
  asm("cmp %[bound], %[cost]\n\tcmovl %[lowered], %[bound]\n\tcmovl %[dir], %[d]\n\t"
      "setl %[better]"
      : [bound] "+r"(bound), [d] "+r"(d), [better] "=r"(better)
      : [cost] "r"(cost), [lowered] "r"(lowered), [dir] "r"(dir)
      : "cc");
#else
  better = cost < bound;
  bound = choose(better, lowered, bound);
  d = choose(better, dir, d);
#endif
  cell.bound = static_cast<decltype(cell.bound)>(bound);
  cell.dir = static_cast<std::uint16_t>(d);
  return better;
}

// a + b at the width of a table's distances, wrapping. A sum that this width cannot hold never
// comes to a compare (a search stops first, see Roomy), and one that it holds comes out right
// whatever its parts add up to on the way.
template <class Cost> Cost wrapAdd(Cost a, Cost b) {
  using U = std::make_unsigned_t<Cost>;
  return static_cast<Cost>(static_cast<U>(a) + static_cast<U>(b));
}

// Whether a search over weights of at least 1, whose end cell lies at distance endDistance,
// takes the end cell with left cells of its budget still to take. Every step costs at least 2,
// so each cell it takes before the end cell lies at most endDistance / 2 steps from the start,
// and there are at most 2r^2 + 2r + 1 cells within r steps.
bool takesEndWithin(std::size_t left, std::int64_t endDistance) {
  const auto r = static_cast<std::uint64_t>(std::max<std::int64_t>(endDistance, 0) / 2);
  return left >= 2 * r * r + 2 * r + 1;
}

// Whether every step from the cell at ref, whose weight and distance add up to base, costs what
// the table holds. Apart from the search, so that the search's own neighbours stay in registers.
template <class Marks, class View, class Ref, class Cost>
[[gnu::noinline]] bool fitsAround(const View& view, const Ref& ref, std::int64_t base,
                                  const Cost* turn) {
  Ref refs[4];
  view.Around(ref, refs);
  for (int i = 0; i < 4; ++i) {
    if (!Marks::Fits(base + view.At(refs[i]).weight + turn[i])) {
      return false;
    }
  }
  return true;
}

// The search over one table. Answers Unfit, having changed nothing the caller sees, when the
// table cannot hold the search; otherwise fills path (from the end back to the start) and taken.
// AtLeastOne: the table's weights are all at least 1 (see Settles).
template <bool AtLeastOne, class Cells>
Outcome run(Cells& cells, typename Cells::Queue& queue, const GridIndex& start,
            const GridIndex& end, std::size_t maxCells, std::size_t& taken,
            std::vector<GridIndex>& path) {
  using Cell = typename Cells::Cell;
  using Marks = typename Cell::Marks;
  static constexpr Dir kDirs[4] = {Dir::Left, Dir::Right, Dir::Up, Dir::Down};
  queue.Clear();
  typename Cells::Ref first;
  if (!cells.First(start, first)) {
    return Outcome::Unfit;
  }
  queue.Push(0, first);
  // The budget is handed out in grants of cells, each with the queue's room for every cell of
  // it, so that one count serves both, counted down here rather than through taken, which the
  // compiler must otherwise keep in memory. left is what has not been granted, tick what is left
  // of the grant; a search that goes past the budget takes one cell more than it.
  constexpr std::size_t kGrant = 1024;
  std::size_t left = maxCells;
  std::size_t tick = 0;
  bool overspent = false;
  bool reached = false;
  // Costs are worked out at the width of the table's distances.
  using Cost = typename Cells::Key;
  // The extra cost of a step after one in the direction dir (see kTurnCost).
  static constexpr Cost T = kTurnCost;
  static constexpr Cost kTurn[5][4] = {
      {0, 0, 0, 0}, {0, T, T, T}, {T, 0, T, T}, {T, T, 0, T}, {T, T, T, 0}};
  typename Cells::View view = cells.Look();
  // Every other cell is reached at a cost above 0, so the start cell's bound may hold its
  // distance like any other's: it is taken first, before any step could reach it.
  if constexpr (AtLeastOne) {
    view.At(first).bound = 0;
  }
  // Every step costs at least 2, and a way that goes both across and down turns at least once:
  // the end cell's distance is at least endAtLeast. A way is foreseen some steps before the
  // search would reach the end cell, if at all; kForesight is how far before it the search
  // looks.
  const std::int64_t across = std::llabs(end.X - start.X), down = std::llabs(end.Y - start.Y);
  const std::int64_t endAtLeast =
      2 * (across + down) + (across != 0 && down != 0 ? kTurnCost : 0);
  constexpr std::int64_t kForesight = 6;
  std::int64_t foreseeAt = endAtLeast - kForesight;
  while (!queue.Empty()) {
    const typename Cells::Ref ref = queue.Pop();
    Cell& current = view.At(ref);
    // The next cell to take is, as a rule, the one now at the top.
    if (!queue.Empty()) {
      view.Expect(queue.Front());
    }
    if (current.bound == Marks::Taken) {
      continue;
    }
    const std::int64_t distC = AtLeastOne ? current.bound : Marks::Distance(current.bound);
    current.bound = Marks::Taken;
    if (view.IsEnd(ref)) {
      reached = true;
      break;
    }
    // Near the end cell's distance, once at each distance, a look whether the way there can be
    // foreseen.
    if constexpr (AtLeastOne) {
      if (distC >= foreseeAt) [[unlikely]] {
        typename Cells::View::Foreseen way;
        if (view.Foresee(ref, distC, way)) {
          if (takesEndWithin(left + tick, way.distance)) {
            view.Follow(way);
            reached = true;
            break;
          }
          way.distance = 0;
        }
        foreseeAt = std::max(distC + 1, std::max(endAtLeast, way.distance) - kForesight);
      }
    }
    if (tick == 0) [[unlikely]] {
      if (left == 0) {
        overspent = true;
        break;
      }
      tick = std::min(left, kGrant);
      left -= tick;
      // Each cell taken adds at most three entries to the queue, and queues up to four.
      queue.Room(3 * tick + 4);
    }
    --tick;
    // Read before Link, which may move the table's cells.
    const std::int64_t weightC = current.weight;
    const Cost* turn = kTurn[static_cast<int>(current.dir)];
    if (!view.Linked(ref)) [[unlikely]] {
      if (!cells.Link(ref)) {
        return Outcome::Unfit;
      }
      view = cells.Look();
    }
    // A cost the table cannot hold ends this search, wherever it arises. Far from the limits
    // of the table's distances no step can reach them, and the costs need no look.
    if (!Cells::template Roomy<AtLeastOne>(distC) &&
        !fitsAround<Marks>(view, ref, weightC + distC, turn)) [[unlikely]] {
      return Outcome::Unfit;
    }
    typename Cells::Ref refs[4];
    view.Around(ref, refs);
    // Whether a neighbour improves is hard to foresee, so the neighbours are weighed and queued
    // without a jump on it.
    const Cost base = wrapAdd(static_cast<Cost>(weightC), static_cast<Cost>(distC));
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      Cell& next = view.At(refs[i]);
      const Cost cost = wrapAdd(wrapAdd(base, static_cast<Cost>(next.weight)), turn[i]);
      const bool better =
          lower<Marks, AtLeastOne>(next, cost, static_cast<std::uint32_t>(kDirs[i]));
      queue.PushIf(better, cells.KeyOf(cost), refs[i]);
    }
  }
  taken = maxCells - left - tick + (overspent ? 1 : 0);
  if (!reached) {
    return Outcome::NotReached;
  }
  // Every cell was reached from one taken from the queue before it, so this walk ends at the
  // start cell; on a way foreseen, all but the last few it passes are taken. It goes twice: the
  // first counts the cells, so that the path is made at its size.
  auto back = [&cells](const GridIndex& at) {
    return stepBack(at, static_cast<Dir>(cells.At(at).dir));
  };
  std::size_t length = 0;
  for (GridIndex at = end; !(at == start); at = back(at)) {
    if (++length > taken + Cells::View::kForeseen) {
      // Cannot happen by the argument above; a broken walk must still not run away.
      return Outcome::NotReached;
    }
  }
  path.reserve(path.size() + length + 1);
  for (GridIndex at = end; !(at == start); at = back(at)) {
    path.push_back(at);
  }
  path.push_back(start);
  return Outcome::Reached;
}

// The search over one table, on a queue and a count held in the search's own variables (the
// kept queue lends them its memory), so that no step reads back what the step before stored.
template <class Cells>
Outcome search(Cells& cells, typename Cells::Queue& kept, const GridIndex& start,
               const GridIndex& end, std::size_t maxCells, std::size_t& taken,
               std::vector<GridIndex>& path) {
  typename Cells::Queue queue;
  queue.Swap(kept);
  std::size_t count = 0;
  const Outcome outcome = cells.Settles()
                              ? run<true>(cells, queue, start, end, maxCells, count, path)
                              : run<false>(cells, queue, start, end, maxCells, count, path);
  kept.Swap(queue);
  taken = count;
  return outcome;
}

} // namespace

std::int64_t Dijkstra::weightOf(const GridIndex& cell) const {
  return WeightMap ? WeightMap->WeightValue(cell) : 1;
}

std::int64_t Dijkstra::GetWeight(const GridIndex& a, const GridIndex& b) const {
  return weightOf(a) + weightOf(b);
}

std::vector<GridIndex> Dijkstra::SimpleRoute(const GridIndex& start, const GridIndex& end) {
  if (start == end) {
    return {start};
  }
  if (start.X == end.X || start.Y == end.Y) {
    return {end, start};
  }
  return {end, GridIndex{start.X, end.Y}, start};
}

void Dijkstra::DijkstraAlgorithm() {
  PathCells.clear();
  if (!withinLimit(StartCell) || !withinLimit(EndCell)) {
    PathCells = SimpleRoute(StartCell, EndCell);
    return;
  }
  // Routing runs on the window threads; each keeps its own table and queue.
  thread_local SearchScratch scratch;
  const WeightReader weights(WeightMap);
  scratch.cells.Begin(StartCell, EndCell, weights);
  Outcome outcome =
      search(scratch.cells, scratch.queue, StartCell, EndCell, MaxCells, CellsTaken, PathCells);
  scratch.cells.End();
  scratch.queue.Trim(std::size_t{1} << 16);
  if (outcome == Outcome::Unfit) {
    SparseCells cells(EndCell, weights);
    SparseCells::Queue queue;
    outcome = search(cells, queue, StartCell, EndCell, MaxCells, CellsTaken, PathCells);
  }
  if (outcome != Outcome::Reached) {
    PathCells = SimpleRoute(StartCell, EndCell);
  }
}

} // namespace graph
