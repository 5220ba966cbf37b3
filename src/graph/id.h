// Node identities: the numbers and ancestor sets with which the rung layout reasons about the
// shape of a rung graph, and the numbering source that hands the numbers out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace graph {

// A set of node numbers: a number is in the set when it is a key. Only membership matters.
using TestingIdType = std::map<std::int64_t, bool>;
// A set that may be absent (null); an absent set reads as empty everywhere.
using TestingIdSet = std::shared_ptr<TestingIdType>;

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
  // Copies hold sets of their own.
  TestingId(const TestingId& other)
      : Id(), std::enable_shared_from_this<TestingId>(), HeadId(copyOf(other.HeadId)),
        MidId(copyOf(other.MidId)), LastId(copyOf(other.LastId)) {}
  TestingId& operator=(const TestingId& other) {
    HeadId = copyOf(other.HeadId);
    MidId = copyOf(other.MidId);
    LastId = copyOf(other.LastId);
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

  TestingIdSet HeadId; // further ancestors
  TestingIdSet MidId;  // direct predecessors
  TestingIdSet LastId; // the node's own number, once numbered

  template <class V> void fields(V& v) {
    v("HeadId", "HeadId", HeadId);
    v("MidId", "MidId", MidId);
    v("LastId", "LastId", LastId);
  }
  // Equal sets, an absent set equal only to an absent one.
  friend bool operator==(const TestingId& a, const TestingId& b) {
    return sameSet(a.HeadId, b.HeadId) && sameSet(a.MidId, b.MidId) && sameSet(a.LastId, b.LastId);
  }

private:
  static TestingIdSet copyOf(const TestingIdSet& s) {
    return s ? std::make_shared<TestingIdType>(*s) : nullptr;
  }
  static bool sameSet(const TestingIdSet& a, const TestingIdSet& b) {
    return a == b || (a && b && *a == *b);
  }
  // This identity as a shared handle; a copy when it is not owned by one (a value on the stack).
  IdPtr self();
};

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
