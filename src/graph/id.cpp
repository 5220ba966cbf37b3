#include "graph/id.h"

namespace graph {

IdManagerPtr NodeIdManager = std::make_shared<TestingIdManager>(0);

namespace {

const TestingIdType& setOrEmpty(const TestingIdSet& s) {
  static const TestingIdType empty;
  return s ? *s : empty;
}

// The other side of a merge: only a TestingId carries sets, any other identity reads as empty.
const TestingId* asTesting(const Id& other) {
  return dynamic_cast<const TestingId*>(&other);
}

void addAll(TestingIdSet& target, const TestingIdSet& from) {
  if (!target) {
    target = MakeIdSet();
  }
  if (from) {
    for (const auto& [n, present] : *from) {
      (*target)[n] = true;
    }
  }
}

int sizeOf(const TestingIdSet& s) {
  return s ? static_cast<int>(s->size()) : 0;
}

TestingIdSet copyOrAbsent(const TestingIdSet& s) {
  return s ? std::make_shared<TestingIdType>(*s) : nullptr;
}

} // namespace

TestingIdSet MakeIdSet(std::initializer_list<std::int64_t> numbers) {
  auto set = std::make_shared<TestingIdType>();
  for (std::int64_t n : numbers) {
    (*set)[n] = true;
  }
  return set;
}

IdPtr NewId() {
  return std::make_shared<TestingId>();
}

IdPtr TestingId::self() {
  if (auto owned = weak_from_this().lock()) {
    return owned;
  }
  return std::make_shared<TestingId>(*this);
}

IdPtr TestingId::ClearId() const {
  return std::make_shared<TestingId>(MakeIdSet(), MakeIdSet(), MakeIdSet());
}

IdPtr TestingId::GetFullId() {
  return self();
}

IdPtr TestingId::GetHead() const {
  return std::make_shared<TestingId>(copyOrAbsent(HeadId), nullptr, nullptr);
}

int TestingId::GetIdLen() const {
  return sizeOf(HeadId) + sizeOf(MidId) + sizeOf(LastId);
}

std::vector<std::int64_t> TestingId::GetIncludingNo() const {
  std::vector<std::int64_t> numbers;
  for (const TestingIdSet* s : {&HeadId, &MidId}) {
    for (const auto& [n, present] : setOrEmpty(*s)) {
      numbers.push_back(n);
    }
  }
  return numbers;
}

std::int64_t TestingId::GetLastId() const {
  const TestingIdType& last = setOrEmpty(LastId);
  return last.empty() ? 0 : last.begin()->first;
}

IdPtr TestingId::GetMid() const {
  return std::make_shared<TestingId>(nullptr, copyOrAbsent(MidId), nullptr);
}

int TestingId::GetMidLen() const {
  return sizeOf(MidId);
}

IdPtr TestingId::GetOrCreateLast() {
  std::shared_ptr<TestingId> result;
  if (setOrEmpty(LastId).empty()) {
    IdPtr fresh = NodeIdManager->GetId();
    NodeIdManager = NodeIdManager->Increase();
    result = std::dynamic_pointer_cast<TestingId>(fresh);
    if (!result) {
      result = std::make_shared<TestingId>(nullptr, nullptr, MakeIdSet({0}));
    }
  } else {
    result = std::static_pointer_cast<TestingId>(self());
  }
  if (!result->HeadId) {
    result->HeadId = MakeIdSet();
  }
  if (!result->MidId) {
    result->MidId = MakeIdSet();
  }
  return result;
}

bool TestingId::IsContain(const Id& other) const {
  std::int64_t n = other.GetLastId();
  return setOrEmpty(HeadId).contains(n) || setOrEmpty(MidId).contains(n);
}

bool TestingId::IsEmpty() const {
  return GetIdLen() == 0;
}

IdPtr TestingId::MergeHead(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(HeadId, o ? o->HeadId : nullptr);
  return self();
}

IdPtr TestingId::MergeHeadFromMid(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(HeadId, o ? o->MidId : nullptr);
  return self();
}

IdPtr TestingId::MergeMid(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(MidId, o ? o->MidId : nullptr);
  return self();
}

IdPtr TestingId::MergeMidFromLast(const Id& other) {
  const TestingId* o = asTesting(other);
  addAll(MidId, o ? o->LastId : nullptr);
  return self();
}

IdPtr TestingId::SetHeadByLast(const Id& other) {
  const TestingId* o = asTesting(other);
  HeadId = o && o->LastId ? std::make_shared<TestingIdType>(*o->LastId) : MakeIdSet();
  return self();
}

IdPtr TestingId::SetMidByLast(const Id& other) {
  const TestingId* o = asTesting(other);
  MidId = o && o->LastId ? std::make_shared<TestingIdType>(*o->LastId) : MakeIdSet();
  return self();
}

IdPtr TestingIdManager::GetId() const {
  return std::make_shared<TestingId>(nullptr, nullptr, MakeIdSet({NextId}));
}

IdManagerPtr TestingIdManager::Increase() const {
  return std::make_shared<TestingIdManager>(NextId + 1);
}

IdManagerPtr TestingIdManager::Reset() const {
  return std::make_shared<TestingIdManager>(0);
}

} // namespace graph
