// The queue of the router's search over the pooled table of cells (pooled_cells.h): the heap of
// priority_queue.h, whose tie rules it keeps (equal distances leave it in the same order), for
// 32-bit distances and 32-bit cell places, so that an entry is one 64-bit word. The sparse table
// queues on the public heap itself.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "graph/route/search_cell.h"

namespace graph::route {

// The heap counts from 1, in memory that starts on a cache line, so that the eight
// great-grandchildren of a place lie in one line. Each entry is one word, the key (shifted to
// count from zero, so that words order as keys do) above the item: a level of the way down costs
// one load, and moving an entry one store. Two keys compare as their halves of the words alone,
// and an entry against a key as its word against the key's word with the item bits cleared, so
// entries of equal keys never order by their items.
class SearchQueue {
public:
  using Key = std::int32_t;
  using Item = std::uint32_t;

  SearchQueue() = default;
  SearchQueue(const SearchQueue&) = delete;
  SearchQueue& operator=(const SearchQueue&) = delete;
  ~SearchQueue() { release(); }

  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }
  void Swap(SearchQueue& other) noexcept {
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

  // The pop of the tie rules, in one pass down with no way back up: on a heap the keys on the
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
    // grandchild's offset and the child's. Each bit comes from one compare, and all the loads
    // are made before the choices.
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
  static Word wordOf(Key key, Item item) {
    return Word{biasedKey(key)} << 32 | item;
  }
  static Word keyBits(Word w) {
    return w & kKeyBits;
  }
  // The key half of the entry at p, read alone: its bits order as the keys do, so a compare of
  // two keys needs no mask.
  static constexpr std::size_t kKeyOffset = std::endian::native == std::endian::little ? 4 : 0;
  static std::uint32_t keyAt(const Word* p) {
    std::uint32_t key;
    std::memcpy(&key, reinterpret_cast<const unsigned char*>(p) + kKeyOffset, sizeof key);
    return key;
  }
  // The right one of the pair from p has the smaller key ? a : b.
  static std::size_t lessPick(const Word* p, std::size_t a, std::size_t b) {
    return choose(keyAt(p + 1) < keyAt(p), a, b);
  }
  // a, plus 1 where the right one of the pair from p has the smaller key.
  static std::size_t plusLess(std::size_t a, const Word* p) {
    return a + (keyAt(p + 1) < keyAt(p) ? 1 : 0);
  }
  // One place on the way down, given the entry w of its chosen child: what the place takes
  // (w where w is below the moving entry, else what it keeps), and in keep what w's own place
  // keeps in turn (the moving entry where w rose, else w). One compare serves both choices.
  static Word stepDown(Word w, Word movingKey, Word moving, Word& keep) {
    const bool rises = w < movingKey;
    const Word take = choose(rises, w, keep);
    keep = choose(rises, moving, w);
    return take;
  }

#if defined(__x86_64__)
  // Three levels of the way down from place i, as threeDown and three stepDowns make them (the
  // other systems take those), in one piece: the places of i's children, grandchildren and
  // great-grandchildren are each named by one register and their keys compared in place, and each
  // choice is a conditional move straight off its compare, where GCC works out the place of each
  // pair anew and makes each choice of a mask. That is most of a pop's time; written so, the whole
  // router bench takes about an eighth less on long wires (some 4 % less on short ones). Answers
  // the great-grandchild's place.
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
  static Item itemOf(Word w) {
    return static_cast<Item>(w);
  }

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

} // namespace graph::route
