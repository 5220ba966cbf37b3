/*
 * Keeps ascending sets of 64-bit numbers, groups three of them into an identity, and draws the
 * numbers from a replaceable global source. GetOrCreateLast takes a number from NodeIdManager; the
 * merges then carry a parent's sets into a child's, last into mid and mid into head. Merges and
 * setters change the identity in place and answer it through self(). Absent and empty sets read
 * alike in queries but stay distinct in equality and in the stream form.
 */
#include "graph/id.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "objstream/objstream.h"
#include "platform/records.h"

namespace graph {

IdManagerPtr NodeIdManager = std::make_shared<TestingIdManager>(0);

TestingIdType::TestingIdType(std::initializer_list<std::int64_t> numbers) {
  // Single inserts accept any order and duplicates: {5, 2, 5} becomes {2, 5}.
  for (std::int64_t n : numbers) {
    insert(n);
  }
}

TestingIdType::TestingIdType(const TestingIdType& other) {
  reserve(other.size_);
  std::memcpy(data(), other.data(), other.size_ * sizeof(std::int64_t));
  size_ = other.size_;
}

TestingIdType::TestingIdType(TestingIdType&& other) noexcept {
  if (other.cap_ > kInline) {
    heap_ = other.heap_;
    cap_ = other.cap_;
    // Back to inline, so that the source's destructor does not free the array this set now owns.
    other.cap_ = kInline;
  } else {
    std::memcpy(inline_, other.inline_, sizeof inline_);
  }
  size_ = other.size_;
  other.size_ = 0;
}

TestingIdType& TestingIdType::operator=(const TestingIdType& other) {
  if (this != &other) {
    // With the size at zero, reserve copies none of the old numbers if it has to grow; an array
    // already large enough is reused.
    size_ = 0;
    reserve(other.size_);
    std::memcpy(data(), other.data(), other.size_ * sizeof(std::int64_t));
    size_ = other.size_;
  }
  return *this;
}

TestingIdType& TestingIdType::operator=(TestingIdType&& other) noexcept {
  // Without this test a self-move would free the array and then read from the destroyed object.
  if (this != &other) {
    this->~TestingIdType();
    new (this) TestingIdType(std::move(other));
  }
  return *this;
}

TestingIdType::~TestingIdType() {
  if (cap_ > kInline) {
    delete[] heap_;
  }
}

void TestingIdType::reserve(std::size_t n) {
  if (n <= cap_) {
    return;
  }
  // At least doubles, so a full inline set of 3 that needs a fourth number gets room for 6, and
  // later 12.
  std::size_t cap = std::max<std::size_t>(n, std::size_t{cap_} * 2);
  auto* grown = new std::int64_t[cap];
  // Must come before heap_ is assigned: heap_ shares its storage with inline_, and data() still
  // picks the old buffer by the old cap_.
  std::memcpy(grown, data(), size_ * sizeof(std::int64_t));
  if (cap_ > kInline) {
    delete[] heap_;
  }
  heap_ = grown;
  cap_ = static_cast<std::uint32_t>(cap);
}

bool TestingIdType::contains(std::int64_t n) const {
  // Sets are small as a rule; a scan beats a search on them.
  const std::int64_t* b = begin();
  const std::int64_t* e = end();
  if (size_ <= 16) {
    return std::find(b, e, n) != e;
  }
  // Relies on the ascending order that both insert forms keep.
  return std::binary_search(b, e, n);
}

void TestingIdType::insert(std::int64_t n) {
  std::int64_t* b = data();
  std::int64_t* at = std::lower_bound(b, b + size_, n);
  if (at != b + size_ && *at == n) {
    return;
  }
  // Kept as an index because reserve may move the numbers and leave b and at dangling.
  auto pos = static_cast<std::size_t>(at - b);
  reserve(std::size_t{size_} + 1);
  b = data();
  std::memmove(b + pos + 1, b + pos, (size_ - pos) * sizeof(std::int64_t));
  b[pos] = n;
  ++size_;
}

// Takes linear time in both sizes, where inserting one by one would shift the tail each time.
// Merging {2, 4} into {1, 4, 6} counts one new number, then writes 6, 4 and 2 from the back; 1 is
// already in its place.
void TestingIdType::insert(const TestingIdType& other) {
  if (other.empty() || &other == this) {
    return;
  }
  // How many of other's numbers are new, then a merge from the back into the room they need.
  const std::int64_t* a = begin();
  const std::int64_t* ae = end();
  std::size_t added = 0;
  for (const std::int64_t* o = other.begin(); o != other.end(); ++o) {
    while (a != ae && *a < *o) {
      ++a;
    }
    if (a == ae || *a != *o) {
      ++added;
    }
  }
  if (added == 0) {
    return;
  }
  reserve(std::size_t{size_} + added);
  // Fetched only after reserve, which may have replaced the array.
  std::int64_t* b = data();
  std::int64_t* out = b + size_ + added;
  std::int64_t* mine = b + size_;
  const std::int64_t* theirs = other.end();
  // Stops once other is used up: what is left of this set's own numbers already stands where it
  // belongs.
  while (theirs != other.begin()) {
    if (mine != b && *(mine - 1) > *(theirs - 1)) {
      *--out = *--mine;
    } else {
      // A number in both sets is written once, so this set's copy is skipped.
      if (mine != b && *(mine - 1) == *(theirs - 1)) {
        --mine;
      }
      *--out = *--theirs;
    }
  }
  size_ += static_cast<std::uint32_t>(added);
}

bool operator==(const TestingIdType& a, const TestingIdType& b) {
  return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
}

namespace {

// The result refers either into s or to one shared empty set, so it must not outlive s.
const TestingIdType& setOrEmpty(const TestingIdSet& s) {
  static const TestingIdType empty{};
  return s ? *s : empty;
}

// The other side of a merge: only a TestingId carries sets, any other identity reads as empty.
const TestingId* asTesting(const Id& other) {
  return AsTestingId(&other);
}

// Leaves target present even when from is absent, so a merge with nothing to add still turns an
// absent set into an empty one.
void addAll(TestingIdSet& target, const TestingIdSet& from) {
  if (!target) {
    target.emplace();
  }
  if (from) {
    target->insert(*from);
  }
}

int sizeOf(const TestingIdSet& s) {
  return s ? static_cast<int>(s->size()) : 0;
}

void clearPresent(TestingIdSet& s) {
  if (s) {
    // Clearing rather than emplacing anew keeps the array the set has already grown.
    s->clear();
  } else {
    s.emplace();
  }
}

// The stream form of an identity: each set as a map from number to true, absent when absent.
using StreamSet = std::shared_ptr<std::map<std::int64_t, bool>>;

struct StreamForm {
  StreamSet HeadId;
  StreamSet MidId;
  StreamSet LastId;
  template <class V> void fields(V& v) {
    v("HeadId", "HeadId", HeadId);
    v("MidId", "MidId", MidId);
    v("LastId", "LastId", LastId);
  }
};

StreamSet toStream(const TestingIdSet& s) {
  if (!s) {
    return nullptr;
  }
  auto map = std::make_shared<std::map<std::int64_t, bool>>();
  for (std::int64_t n : *s) {
    // The set ascends, so each number belongs at the end and the hint spares a search.
    map->emplace_hint(map->end(), n, true);
  }
  return map;
}

// A number is in the set when it is a key, whatever its value.
TestingIdSet fromStream(const StreamSet& s) {
  if (!s) {
    return std::nullopt;
  }
  TestingIdType set;
  // The map iterates in ascending order, so each insert appends without shifting. An empty map
  // gives a present, empty set.
  for (const auto& [n, present] : *s) {
    set.insert(n);
  }
  return set;
}

} // namespace

TestingIdSet MakeIdSet(std::initializer_list<std::int64_t> numbers) {
  return TestingIdType(numbers);
}

IdPtr NewId() {
  return platform::MakeRecord<TestingId>();
}

// The methods change this object before calling here, so a copy carries the change too; later
// changes to that copy do not reach the original.
IdPtr TestingId::self() {
  if (auto owned = weak_from_this().lock()) {
    return owned;
  }
  return platform::MakeRecord<TestingId>(*this);
}

IdPtr TestingId::ClearId() const {
  return platform::MakeRecord<TestingId>(MakeIdSet(), MakeIdSet(), MakeIdSet());
}

IdPtr TestingId::GetFullId() {
  return self();
}

IdPtr TestingId::GetHead() const {
  return platform::MakeRecord<TestingId>(HeadId, std::nullopt, std::nullopt);
}

int TestingId::GetIdLen() const {
  return sizeOf(HeadId) + sizeOf(MidId) + sizeOf(LastId);
}

// HeadId's numbers come first, then MidId's, and a number in both appears twice: {1, 2} and {2, 3}
// give 1, 2, 2, 3.
std::vector<std::int64_t> TestingId::GetIncludingNo() const {
  std::vector<std::int64_t> numbers;
  numbers.reserve(static_cast<std::size_t>(sizeOf(HeadId) + sizeOf(MidId)));
  ForEachIncluded([&numbers](std::int64_t n) { numbers.push_back(n); });
  return numbers;
}

// Answers the smallest number, or 0 when there is none. Since numbering also starts at 0,
// IsNumbered is what tells the two apart.
std::int64_t TestingId::GetLastId() const {
  const TestingIdType& last = setOrEmpty(LastId);
  return last.empty() ? 0 : *last.begin();
}

IdPtr TestingId::GetMid() const {
  return platform::MakeRecord<TestingId>(std::nullopt, MidId, std::nullopt);
}

int TestingId::GetMidLen() const {
  return sizeOf(MidId);
}

// An unnumbered identity is not changed: the number goes to a new one, which the caller must keep.
// With NextId at 5 the answer holds {5} in LastId and the manager moves on to 6.
IdPtr TestingId::GetOrCreateLast() {
  std::shared_ptr<TestingId> result;
  if (setOrEmpty(LastId).empty()) {
    // The number is read before the manager is replaced; GetId alone does not advance it.
    IdPtr fresh = NodeIdManager->GetId();
    NodeIdManager = NodeIdManager->Increase();
    result = std::dynamic_pointer_cast<TestingId>(fresh);
    if (!result) {
      result = platform::MakeRecord<TestingId>(std::nullopt, std::nullopt, MakeIdSet({0}));
    }
  } else {
    result = std::static_pointer_cast<TestingId>(self());
  }
  if (!result->HeadId) {
    result->HeadId.emplace();
  }
  if (!result->MidId) {
    result->MidId.emplace();
  }
  return result;
}

bool TestingId::IsContain(const Id& other) const {
  return Includes(other.GetLastId());
}

bool TestingId::Includes(std::int64_t n) const {
  return setOrEmpty(HeadId).contains(n) || setOrEmpty(MidId).contains(n);
}

bool TestingId::IsEmpty() const {
  return GetIdLen() == 0;
}

IdPtr TestingId::MergeHead(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(HeadId, o ? o->HeadId : std::nullopt);
  return self();
}

IdPtr TestingId::MergeHeadFromMid(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(HeadId, o ? o->MidId : std::nullopt);
  return self();
}

IdPtr TestingId::MergeMid(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(MidId, o ? o->MidId : std::nullopt);
  return self();
}

IdPtr TestingId::MergeMidFromLast(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(MidId, o ? o->LastId : std::nullopt);
  return self();
}

// Replaces HeadId instead of adding to it; without a last set in other it becomes present and
// empty.
IdPtr TestingId::SetHeadByLast(const Id& other) {
  const TestingId* o = asTesting(other);
  HeadId = o && o->LastId ? o->LastId : MakeIdSet();
  return self();
}

IdPtr TestingId::SetMidByLast(const Id& other) {
  const TestingId* o = asTesting(other);
  MidId = o && o->LastId ? o->LastId : MakeIdSet();
  return self();
}

void TestingId::Clear() {
  clearPresent(HeadId);
  clearPresent(MidId);
  clearPresent(LastId);
}

void TestingId::TakeNumber(std::int64_t n) {
  clearPresent(HeadId);
  clearPresent(MidId);
  clearPresent(LastId);
  // clearPresent has made LastId present, so it can be dereferenced here.
  LastId->insert(n);
}

// Moves the parent's sets one generation on: head {1}, mid {2}, last {3} add {1, 2} to this HeadId
// and {3} to MidId. Calls for several parents accumulate, and LastId is left alone.
void TestingId::MergeFrom(const TestingId& parent) {
  addAll(HeadId, parent.HeadId);
  addAll(HeadId, parent.MidId);
  addAll(MidId, parent.LastId);
}

platform::Error TestingId::EncodeSelf(objstream::Bytes& out) const {
  objstream::Writer w;
  if (platform::Error err =
          w.Write(StreamForm{toStream(HeadId), toStream(MidId), toStream(LastId)})) {
    return err;
  }
  // Appends to what out already holds, and only after the whole record was written, so a failure
  // leaves out unchanged.
  out.insert(out.end(), w.Data().begin(), w.Data().end());
  return platform::Error();
}

platform::Error TestingId::DecodeSelf(std::span<const std::uint8_t> bytes) {
  objstream::Reader r(bytes);
  // Read into a separate form first, so a failed read leaves the three sets as they were.
  StreamForm form;
  if (platform::Error err = r.Read(form)) {
    return platform::Error("a node identity: " + err.Message());
  }
  HeadId = fromStream(form.HeadId);
  MidId = fromStream(form.MidId);
  LastId = fromStream(form.LastId);
  return platform::Error();
}

IdPtr TestingIdManager::GetId() const {
  return platform::MakeRecord<TestingId>(std::nullopt, std::nullopt, MakeIdSet({NextId}));
}

IdManagerPtr TestingIdManager::Increase() const {
  return std::make_shared<TestingIdManager>(NextId + 1);
}

IdManagerPtr TestingIdManager::Reset() const {
  return std::make_shared<TestingIdManager>(0);
}

} // namespace graph
