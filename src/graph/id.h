// Node identities: the numbers and ancestor sets with which the rung layout reasons about the
// shape of a rung graph, and the numbering source that hands the numbers out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <vector>

#include "objstream/wire.h"
#include "platform/error.h"

namespace graph {

// A set of node numbers, ascending. Only membership matters. The rung layout numbers every node
// of every rung on each change, so a set lives inside its identity: a few numbers take no memory
// of their own, and a cleared set keeps the memory it had for the next layout.
class TestingIdType {
public:
  TestingIdType() = default;
  TestingIdType(std::initializer_list<std::int64_t> numbers);
  TestingIdType(const TestingIdType& other);
  TestingIdType(TestingIdType&& other) noexcept;
  TestingIdType& operator=(const TestingIdType& other);
  TestingIdType& operator=(TestingIdType&& other) noexcept;
  ~TestingIdType();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::int64_t* begin() const { return data(); }
  const std::int64_t* end() const { return data() + size_; }
  bool contains(std::int64_t n) const;

  void insert(std::int64_t n);
  // Adds every number of other.
  void insert(const TestingIdType& other);
  // Empties the set; its memory stays for the numbers to come.
  void clear() { size_ = 0; }

  friend bool operator==(const TestingIdType& a, const TestingIdType& b);

private:
  static constexpr std::uint32_t kInline = 3;

  std::int64_t* data() { return cap_ > kInline ? heap_ : inline_; }
  const std::int64_t* data() const { return cap_ > kInline ? heap_ : inline_; }
  // Room for at least n numbers, keeping those held.
  void reserve(std::size_t n);

  union {
    std::int64_t inline_[kInline] = {};
    std::int64_t* heap_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t cap_ = kInline;
};

// A set that may be absent; an absent set reads as empty everywhere.
using TestingIdSet = std::optional<TestingIdType>;

// A present set holding the given numbers.
TestingIdSet MakeIdSet(std::initializer_list<std::int64_t> numbers = {});

class Id;
using IdPtr = std::shared_ptr<Id>;

// The identity of an element node. Operations that take another identity expect a TestingId;
// anything else is read as an identity whose sets are all absent.
class Id {
public:
  virtual ~Id() = default;
  virtual IdPtr ClearId() const = 0;
  virtual IdPtr GetFullId() = 0;
  virtual IdPtr GetHead() const = 0;
  virtual int GetIdLen() const = 0;
  virtual std::vector<std::int64_t> GetIncludingNo() const = 0;
  virtual std::int64_t GetLastId() const = 0;
  virtual IdPtr GetMid() const = 0;
  virtual int GetMidLen() const = 0;
  virtual IdPtr GetOrCreateLast() = 0;
  virtual bool IsContain(const Id& other) const = 0;
  virtual bool IsEmpty() const = 0;
  virtual IdPtr MergeHead(const Id& other) = 0;
  virtual IdPtr MergeHeadFromMid(const Id& other) = 0;
  virtual IdPtr MergeMid(const Id& other) = 0;
  virtual IdPtr MergeMidFromLast(const Id& other) = 0;
  virtual IdPtr SetHeadByLast(const Id& other) = 0;
  virtual IdPtr SetMidByLast(const Id& other) = 0;
};

// The one implementation of Id. An absent set reads as empty everywhere; the merges create a
// missing target set on their first insertion.
class TestingId final : public Id, public std::enable_shared_from_this<TestingId> {
public:
  TestingId() = default;
  TestingId(TestingIdSet head, TestingIdSet mid, TestingIdSet last)
      : HeadId(std::move(head)), MidId(std::move(mid)), LastId(std::move(last)) {}
  TestingId(const TestingId& other)
      : Id(), std::enable_shared_from_this<TestingId>(), HeadId(other.HeadId), MidId(other.MidId),
        LastId(other.LastId) {}
  TestingId& operator=(const TestingId& other) {
    HeadId = other.HeadId;
    MidId = other.MidId;
    LastId = other.LastId;
    return *this;
  }

  IdPtr ClearId() const override;
  IdPtr GetFullId() override;
  IdPtr GetHead() const override;
  int GetIdLen() const override;
  std::vector<std::int64_t> GetIncludingNo() const override;
  std::int64_t GetLastId() const override;
  IdPtr GetMid() const override;
  int GetMidLen() const override;
  IdPtr GetOrCreateLast() override;
  bool IsContain(const Id& other) const override;
  bool IsEmpty() const override;
  IdPtr MergeHead(const Id& other) override;
  IdPtr MergeHeadFromMid(const Id& other) override;
  IdPtr MergeMid(const Id& other) override;
  IdPtr MergeMidFromLast(const Id& other) override;
  IdPtr SetHeadByLast(const Id& other) override;
  IdPtr SetMidByLast(const Id& other) override;

  // The rung layout's forms of the operations above, on the identity in place: no identity or
  // set is made anew, so laying a rung out again costs no memory.
  //   Clear: what ClearId answers (three present, empty sets).
  //   TakeNumber(n): what GetOrCreateLast makes of an unnumbered identity when the manager's
  //     next number is n.
  //   MergeFrom(p): MergeHead(p), MergeHeadFromMid(p), MergeMidFromLast(p), in one step.
  void Clear();
  void TakeNumber(std::int64_t n);
  void MergeFrom(const TestingId& parent);
  bool IsNumbered() const { return LastId && !LastId->empty(); }
  // Whether n is in HeadId or MidId (IsContain for an identity numbered n).
  bool Includes(std::int64_t n) const;
  // f(n) for each number of GetIncludingNo, in its order, without making the list.
  template <class F> void ForEachIncluded(F&& f) const {
    for (const TestingIdSet* s : {&HeadId, &MidId}) {
      if (*s) {
        for (std::int64_t n : **s) {
          f(n);
        }
      }
    }
  }

  // The identity travels in the object stream as a nested stream of one record holding the three
  // sets, each as a map from number to true (an absent set left out); no document stores one.
  platform::Error EncodeSelf(objstream::Bytes& out) const;
  platform::Error DecodeSelf(std::span<const std::uint8_t> bytes);

  TestingIdSet HeadId; // further ancestors
  TestingIdSet MidId;  // direct predecessors
  TestingIdSet LastId; // the node's own number, once numbered

  // Equal sets, an absent set equal only to an absent one.
  friend bool operator==(const TestingId& a, const TestingId& b) {
    return a.HeadId == b.HeadId && a.MidId == b.MidId && a.LastId == b.LastId;
  }

private:
  // This identity as a shared handle; a copy when it is not owned by one (a value on the stack).
  IdPtr self();
};

// The identity as a TestingId; null for none or another kind. A type test rather than a cast
// search: the layout asks it for every node it takes.
inline const TestingId* AsTestingId(const Id* id) {
  return id && typeid(*id) == typeid(TestingId) ? static_cast<const TestingId*>(id) : nullptr;
}
inline TestingId* AsTestingId(Id* id) {
  return id && typeid(*id) == typeid(TestingId) ? static_cast<TestingId*>(id) : nullptr;
}

// A fresh identity whose three sets are absent: what every new node starts with.
IdPtr NewId();

class IdManager;
using IdManagerPtr = std::shared_ptr<const IdManager>;

// The numbering source. Managers are values: Increase and Reset answer a new manager, which the
// caller stores in place of the old one.
class IdManager {
public:
  virtual ~IdManager() = default;
  virtual IdPtr GetId() const = 0;
  virtual IdManagerPtr Increase() const = 0;
  virtual IdManagerPtr Reset() const = 0;
};

class TestingIdManager final : public IdManager {
public:
  explicit TestingIdManager(std::int64_t next = 0) : NextId(next) {}
  IdPtr GetId() const override;
  IdManagerPtr Increase() const override;
  IdManagerPtr Reset() const override;

  std::int64_t NextId = 0;
};

// The numbering source of the rung layout: reset before each rung is numbered and advanced by
// every identity that GetOrCreateLast numbers. Guarded by platform::diagramStateLock, which every
// window request that lays a rung out holds.
extern IdManagerPtr NodeIdManager;

} // namespace graph
