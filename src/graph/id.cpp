#include "graph/id.h"

namespace graph {

IdManagerPtr NodeIdManager = std::make_shared<TestingIdManager>(0);

namespace {

const TestingIdType& setOrEmpty(const std::optional<TestingIdType>& s) {
  static const TestingIdType empty;
  return s ? *s : empty;
}

// The other side of a merge: only a TestingId carries sets, any other identity reads as empty.
const TestingId* asTesting(const Id& other) {
  return dynamic_cast<const TestingId*>(&other);
}

void addAll(std::optional<TestingIdType>& target, const std::optional<TestingIdType>& from) {
  if (!target) {
    target.emplace();
  }
  if (from) {
    target->insert(from->begin(), from->end());
  }
}

int sizeOf(const std::optional<TestingIdType>& s) {
  return s ? static_cast<int>(s->size()) : 0;
}

} // namespace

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
  return std::make_shared<TestingId>(TestingIdType{}, TestingIdType{}, TestingIdType{});
}

IdPtr TestingId::GetFullId() {
  return self();
}

IdPtr TestingId::GetHead() const {
  return std::make_shared<TestingId>(HeadId, std::nullopt, std::nullopt);
}

int TestingId::GetIdLen() const {
  return sizeOf(HeadId) + sizeOf(MidId) + sizeOf(LastId);
}

std::vector<std::int64_t> TestingId::GetIncludingNo() const {
  std::vector<std::int64_t> numbers(setOrEmpty(HeadId).begin(), setOrEmpty(HeadId).end());
  numbers.insert(numbers.end(), setOrEmpty(MidId).begin(), setOrEmpty(MidId).end());
  return numbers;
}

std::int64_t TestingId::GetLastId() const {
  const TestingIdType& last = setOrEmpty(LastId);
  return last.empty() ? 0 : *last.begin();
}

IdPtr TestingId::GetMid() const {
  return std::make_shared<TestingId>(std::nullopt, MidId, std::nullopt);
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
      result = std::make_shared<TestingId>(std::nullopt, std::nullopt, TestingIdType{0});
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
  std::int64_t n = other.GetLastId();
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

IdPtr TestingId::SetHeadByLast(const Id& other) {
  const TestingId* o = asTesting(other);
  HeadId = o && o->LastId ? *o->LastId : TestingIdType{};
  return self();
}

IdPtr TestingId::SetMidByLast(const Id& other) {
  const TestingId* o = asTesting(other);
  MidId = o && o->LastId ? *o->LastId : TestingIdType{};
  return self();
}

IdPtr TestingIdManager::GetId() const {
  return std::make_shared<TestingId>(std::nullopt, std::nullopt, TestingIdType{NextId});
}

IdManagerPtr TestingIdManager::Increase() const {
  return std::make_shared<TestingIdManager>(NextId + 1);
}

IdManagerPtr TestingIdManager::Reset() const {
  return std::make_shared<TestingIdManager>(0);
}

} // namespace graph
