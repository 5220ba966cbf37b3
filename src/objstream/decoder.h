// Object stream reader internals: messages, the sent type descriptions and value matching.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objstream/arena.h"
#include "objstream/registry.h"
#include "objstream/selection.h"
#include "objstream/typedesc.h"
#include "objstream/wire.h"
#include "platform/error.h"
#include "platform/pages.h"
#include "platform/records.h"

namespace objstream::detail {

// A type as the stream defined it.
struct WireField {
  std::string name;
  TypeId id = 0;
};

// How the fields of one sent record type go to those of one receiving record type.
struct FieldPlan {
  const TypeDesc* receiver = nullptr; // the receiving type
  // Per sent field: the receiving field's index; kNoField when the receiver has none (the value
  // is skipped); Dropped(index) when the receiver has it but the read does not keep it (the
  // value is checked against that field's type and dropped).
  std::vector<int32_t> local;
  // The kept receiving fields come in the same order as the sent ones, so one pass over the
  // receiving record's field list reads the value.
  bool inOrder = true;

  static constexpr int32_t kNoField = -1;
  static constexpr int32_t Dropped(int32_t index) { return -2 - index; }
  // The receiving field a sent one goes to, kept or not; -1 for none.
  static int32_t Receiving(int32_t local) { return local >= -1 ? local : -2 - local; }
};

struct WireType {
  enum class Kind { Array, Slice, Struct, Map, SelfEncoding, BinarySelfEncoding, TextSelfEncoding };
  Kind kind = Kind::Struct;
  std::string name;
  TypeId elem = 0; // Array, Slice, Map
  TypeId key = 0;  // Map
  int64_t length = 0;
  std::vector<WireField> fields; // Struct

  bool IsSelfEncoding() const { return kind >= Kind::SelfEncoding; }

  // One plan per receiving record type read from this one. A deque, so that entries stay put
  // while nested reads add more.
  std::deque<FieldPlan> plans;
};

class Decoder;
using DecodeFn = bool (*)(Decoder&, TypeId, void*);

// A receiving record's field, collected afresh for each record value read.
struct Slot {
  std::string_view name;
  void* field;
  DecodeFn decode;
};

// The state of one stream being read. The templates below match sent values to C++ types; the
// framing, type descriptions, skipping and limits live here.
class Decoder {
public:
  explicit Decoder(std::span<const uint8_t> stream);

  // Reads one top-level value: the definitions before it, then the value, which readValue
  // decodes from the sent type id.
  template <class F> platform::Error ReadTop(F&& readValue);
  std::size_t Consumed() const { return consumed_; }
  // Bytes of the stream before the next one to read, inside a message too.
  std::size_t Position() const { return pos_ ? std::size_t(pos_ - stream_.data()) : next_; }

  // Primitive reads from the current payload; false (with the error recorded) on failure.
  [[gnu::always_inline]] bool Uint(uint64_t& x) {
    if (pos_ != end_ && *pos_ <= 0x7f) {
      x = *pos_++;
      return true;
    }
    // A longer one: a byte holding minus the number of bytes that follow, then those bytes.
    if (end_ - pos_ >= 9) {
      std::size_t n = 256 - std::size_t(*pos_);
      if (n <= 8) {
        uint64_t raw = 0;
        std::memcpy(&raw, pos_ + 1, sizeof raw);
        raw = __builtin_bswap64(raw);
        x = n == 8 ? raw : raw >> (8 * (8 - n));
        pos_ += 1 + n;
        return true;
      }
    }
    return longUint(x);
  }
  bool Int(int64_t& x) {
    uint64_t u = 0;
    if (!Uint(u)) {
      return false;
    }
    x = wire::UnZigZag(u);
    return true;
  }
  bool Float(double& x) {
    uint64_t u = 0;
    if (!Uint(u)) {
      return false;
    }
    x = wire::FloatFromWire(u);
    return true;
  }
  // A length that the bytes left in the payload must cover (texts and byte strings).
  bool Length(std::size_t& n);
  template <class S> bool Text(S& s) {
    std::span<const uint8_t> bytes;
    if (!Raw(bytes)) {
      return false;
    }
    s.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  bool Raw(std::span<const uint8_t>& bytes) {
    if (pos_ != end_ && *pos_ <= 0x7f && std::ptrdiff_t(*pos_) < end_ - pos_) {
      bytes = std::span<const uint8_t>(pos_ + 1, *pos_);
      pos_ += 1 + *pos_;
      return true;
    }
    return longRaw(bytes);
  }
  bool Empty() const { return pos_ == end_; }
  std::size_t Left() const { return std::size_t(end_ - pos_); }
  // Bytes left in the whole stream, this message's included.
  std::size_t LeftInStream() const { return std::size_t(stream_.data() + stream_.size() - pos_); }

  // The definition of a sent id of the given kind; reports an error otherwise. want names the
  // receiving kind, for the error.
  WireType* Expect(TypeId id, WireType::Kind kind, std::string_view want) {
    // Definitions are only ever read through the decoder itself, so handing them out for
    // change (their plans) is safe.
    WireType* w = const_cast<WireType*>(Find(id));
    return w && w->kind == kind ? w : unexpected(id, want);
  }
  const WireType* ExpectSelfEncoding(TypeId id, std::string_view want);
  bool ExpectPredefined(TypeId sent, TypeId want, std::string_view wantName) {
    return sent == want || unexpectedPredefined(sent, wantName);
  }
  bool IsStruct(TypeId id) const;

  // The plan for reading w into the receiving record type, made on first use.
  const FieldPlan* Plan(WireType& w, const TypeDesc& receiver) {
    for (const FieldPlan& plan : w.plans) {
      if (plan.receiver == &receiver) {
        return &plan;
      }
    }
    return makePlan(w, receiver);
  }
  // Reads the field numbers of a record value of w up to the next sent field that the read
  // keeps, skipping or checking the others: sent becomes that field's number and local its
  // receiving index, or -1 at the record's end.
  [[gnu::always_inline]] bool NextField(const WireType& w, const FieldPlan& plan, std::size_t& sent,
                                        int32_t& local) {
    // Most often the next sent field is kept, and its number fits in one byte.
    if (pos_ != end_ && *pos_ <= 0x7f) {
      std::size_t delta = *pos_;
      if (delta == 0) {
        ++pos_;
        local = -1;
        return true;
      }
      if (delta < plan.local.size() - sent && plan.local[sent + delta] >= 0) {
        ++pos_;
        sent += delta;
        local = plan.local[sent];
        return true;
      }
    }
    return nextFieldSlow(w, plan, sent, local);
  }
  // Reads a record value of w into the receiving fields collected at base.
  bool ReadFields(const WireType& w, const FieldPlan& plan, std::size_t base);
  std::vector<Slot>& Slots() { return slots_; }

  // Reads a value of a sent type and drops it, walking it by its description.
  bool Skip(TypeId id);
  // Reads a value of a sent type and drops it, refusing it wherever reading it into a value of
  // the receiving type would: the same kinds, ranges, field names and registered names.
  bool Check(TypeId id, const TypeDesc& want);

  // The start of an interface value: its name and, for a present value (a name that is not
  // empty), the concrete type's id (definitions in between are taken in) and the ignored byte
  // count.
  bool InterfaceHeader(std::string_view& name, TypeId& id);
  // The same, with the name looked up in the registry for the receiving interface (once per
  // name and stream); found.entry is null for an absent value, build false when the read's
  // selection does not keep values of that type.
  bool BeginInterface(const std::type_info& interface, NameLookup& found, bool& build, TypeId& id);
  // The content of an interface value of a registered type, checked and dropped.
  bool CheckContent(const TypeEntry& entry, TypeId id);

  // What the read makes its values in: an arena (null: the heap), and the selection of what it
  // keeps (null: everything).
  void UseArena(std::shared_ptr<Arena> arena) { arena_ = std::move(arena); }
  const std::shared_ptr<Arena>& ArenaOf() const { return arena_; }
  std::pmr::memory_resource* Resource() const { return arena_.get(); }
  void Select(const Selection* selection);

  // Reads the singleton mark 0 before a value that is not a record.
  bool Singleton();

  // Nesting of values on this thread (nested streams included); false past the limit.
  bool Enter();
  void Leave();
  // Charges the memory that one made object costs; false when the stream has used up its budget.
  bool Charge(std::size_t bytes);
  // How many objects of this size the budget still allows.
  uint64_t Affordable(std::size_t bytes) const;

  bool Fail(std::string message);
  bool Mismatch(TypeId sent, std::string_view want);
  bool PrematureEnd();
  // A framing error: recorded, and reported again by every later read.
  bool Break(std::string message);

  // The sent definitions, and their ids in the order they came.
  const WireType* Find(TypeId id) const {
    uint64_t index = uint64_t(id - wire::kFirstDefinedId);
    if (index < dense_.size()) {
      return dense_[index];
    }
    return findSparse(id);
  }
  const std::vector<TypeId>& DefinedIds() const { return definedIds_; }
  bool NextTopType(TypeId& id, bool& end);
  bool Finish(bool ok);
  platform::Error TakeError();

private:
  WireType* unexpected(TypeId id, std::string_view want);
  bool unexpectedPredefined(TypeId sent, std::string_view wantName);
  bool longUint(uint64_t& x);
  bool longRaw(std::span<const uint8_t>& bytes);
  bool nextFieldSlow(const WireType& w, const FieldPlan& plan, std::size_t& sent, int32_t& local);
  const WireType* findSparse(TypeId id) const;
  // Reads the next message into the payload. end: there was no byte left before it.
  bool nextMessage(bool& end);
  // The definitions before the next value, and that value's type id.
  bool typeSequence(bool inInterface, TypeId& id, bool& end);
  bool readDefinition(TypeId id);
  bool interfaceName(std::string_view& name);
  bool interfaceType(TypeId& id);
  bool readCommon(WireType& w);
  const FieldPlan* makePlan(WireType& w, const TypeDesc& receiver);
  bool checkNumber(TypeId id, const TypeDesc& want);
  bool checkInterface(const std::type_info& interface);
  struct KnownName {
    const std::type_info* interface;
    NameLookup found;
    bool build;
  };
  const KnownName* lookUp(std::string_view name, const std::type_info& interface);

  std::span<const uint8_t> stream_;
  std::size_t next_ = 0;     // where the next message starts
  std::size_t consumed_ = 0; // end of the last whole message read
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
  std::unordered_map<TypeId, WireType> types_;
  std::vector<WireType*> dense_; // types_ by id - 65, for the small ids streams use
  std::vector<TypeId> definedIds_;
  std::vector<Slot> slots_;
  // The registry's answers for the names this stream has carried. The names are copies: a
  // reader never looks back at bytes it has read.
  struct NameHash {
    using is_transparent = void;
    // Registered names share long prefixes (a package path) and differ at the end: the length
    // and the last bytes tell them apart, at a fraction of the cost of hashing them whole.
    std::size_t operator()(std::string_view s) const {
      std::size_t tail = std::min<std::size_t>(s.size(), 16);
      return std::hash<std::string_view>{}(s.substr(s.size() - tail)) ^
             (s.size() * 0x9e3779b97f4a7c15u);
    }
  };
  std::unordered_map<std::string, KnownName, NameHash, std::equal_to<>> names_;
  std::shared_ptr<Arena> arena_;
  const Selection* selection_ = nullptr;
  std::string error_;
  bool failed_ = false;
  bool broken_ = false; // a framing error: every later read reports it again
  std::string brokenError_;
};

// Sets up the limits of the outermost read on this thread; nested reads share them.
class ReadScope {
public:
  explicit ReadScope(std::size_t inputBytes);
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
};

template <class F> platform::Error Decoder::ReadTop(F&& readValue) {
  ReadScope scope(stream_.size());
  TypeId id = 0;
  bool end = false;
  if (!NextTopType(id, end)) {
    return TakeError();
  }
  bool ok = readValue(*this, id);
  if (!Finish(ok)) {
    return TakeError();
  }
  return platform::Error();
}

using DecodeNest = NestGuard<Decoder>;

template <class T> bool decodeValue(Decoder& d, TypeId id, T& v);

template <class T> bool decodeErased(Decoder& d, TypeId id, void* field) {
  return decodeValue(d, id, *static_cast<T*>(field));
}

struct SlotCollector {
  std::vector<Slot>& slots;
  template <class K, class F> void operator()(std::string_view name, const K&, F& field) {
    slots.push_back(Slot{name, &field, &decodeErased<F>});
  }
};

// Reads a record value in one pass over the receiving record's fields, for a plan whose fields
// come in the receiver's order.
struct InOrderFields {
  Decoder& d;
  const WireType& w;
  const FieldPlan& plan;
  std::size_t sent = std::size_t(-1);
  int32_t target = -1; // the receiving index of the pending sent field, -1 after the end
  int32_t index = 0;
  bool ok = true;
  template <class K, class F> void operator()(std::string_view, const K&, F& field) {
    if (ok && target == index) {
      ok = decodeValue(d, w.fields[sent].id, field) && d.NextField(w, plan, sent, target);
    }
    ++index;
  }
};

template <class T> bool decodeRecord(Decoder& d, TypeId id, T& v) {
  WireType* w = d.Expect(id, WireType::Kind::Struct, "a record");
  if (!w) {
    return false;
  }
  DecodeNest nest(d);
  if (!nest.ok()) {
    return false;
  }
  const FieldPlan* plan = d.Plan(*w, descOf<T>());
  if (!plan) {
    return false;
  }
  if (plan->inOrder) {
    InOrderFields reader{d, *w, *plan};
    reader.ok = d.NextField(*w, *plan, reader.sent, reader.target);
    v.fields(reader);
    // Every receiving field has been passed, so only the end can be pending.
    return reader.ok && (reader.target < 0 || d.Fail("a sent field came out of order"));
  }
  std::vector<Slot>& slots = d.Slots();
  std::size_t base = slots.size();
  SlotCollector collector{slots};
  v.fields(collector);
  bool ok = d.ReadFields(*w, *plan, base);
  d.Slots().resize(base);
  return ok;
}

// A newly made value of C for a reference or an interface value: in the read's arena when it
// has one.
template <class C> std::shared_ptr<C> makeValue(Decoder& d) {
  if (d.ArenaOf()) {
    return std::allocate_shared<C>(ArenaAllocator<C>(d.ArenaOf()));
  }
  return platform::MakeRecord<C>();
}

template <class I> bool decodeInterface(Decoder& d, std::shared_ptr<I>& v) {
  DecodeNest nest(d);
  if (!nest.ok()) {
    return false;
  }
  NameLookup found;
  bool build = true;
  TypeId id = 0;
  if (!d.BeginInterface(typeid(I), found, build, id)) {
    return false;
  }
  if (!found.entry) {
    v.reset();
    return true;
  }
  if (!build) {
    v.reset();
    return d.CheckContent(*found.entry, id);
  }
  if (!d.Charge(found.entry->size)) {
    return false;
  }
  std::shared_ptr<void> object =
      d.ArenaOf() ? found.entry->makeIn(d.ArenaOf()) : found.entry->make();
  if (!found.entry->decode(d, id, object.get())) {
    return false;
  }
  v = reinterpret_cast<TypedUpcaster<I>>(found.upcast)(std::move(object));
  return true;
}

// A container of the standard library's polymorphic kind takes the read's arena before it is
// filled (it is empty then, so nothing moves).
template <class T> void takeArena(Decoder& d, T& v) {
  if constexpr (requires { v.get_allocator().resource(); }) {
    std::pmr::memory_resource* arena = d.Resource();
    if (arena && v.get_allocator().resource() != arena) {
      std::destroy_at(&v);
      std::construct_at(&v, arena);
    }
  }
}

// Reads the value a held-value type holds.
struct HeldReader {
  Decoder& d;
  TypeId id;
  bool ok = true;
  template <class F> void operator()(F& f) { ok = decodeValue(d, id, f); }
};

template <class T> bool decodeInt(Decoder& d, TypeId id, T& v) {
  using Wide = std::conditional_t<categoryOf<T>() == Category::Int, int64_t, uint64_t>;
  using Narrow = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                             std::type_identity<T>>::type;
  Wide x = 0;
  if constexpr (categoryOf<T>() == Category::Int) {
    if (!d.ExpectPredefined(id, wire::kInt, "a signed integer") || !d.Int(x)) {
      return false;
    }
  } else {
    if (!d.ExpectPredefined(id, wire::kUint, "an unsigned integer") || !d.Uint(x)) {
      return false;
    }
  }
  if (!std::in_range<Narrow>(x)) {
    return d.Fail("an integer value " + std::to_string(x) + " is out of the receiving range");
  }
  v = T(Narrow(x));
  return true;
}

template <class F> bool decodeFloat(Decoder& d, F& v) {
  double x = 0;
  if (!d.Float(x)) {
    return false;
  }
  if constexpr (std::is_same_v<F, float>) {
    if (std::isfinite(x) && std::fabs(x) > double(std::numeric_limits<float>::max())) {
      return d.Fail("a floating-point value is out of the 32-bit range");
    }
  }
  v = F(x);
  return true;
}

// A list buffer this large is worth huge pages (it is about to be filled).
inline constexpr std::size_t kHugeListBytes = std::size_t(4) << 20;

template <class T> bool decodeList(Decoder& d, TypeId id, T& v) {
  using E = typename SeqTraits<T>::Elem;
  const WireType* w = d.Expect(id, WireType::Kind::Slice, "a list");
  if (!w) {
    return false;
  }
  TypeId elem = w->elem;
  DecodeNest nest(d);
  uint64_t n = 0;
  if (!nest.ok() || !d.Uint(n)) {
    return false;
  }
  v.clear();
  takeArena(d, v);
  // Interface elements may define their types between elements, in later messages, so the
  // count can exceed what this message holds; each element takes at least one byte of the
  // stream, though.
  v.reserve(std::size_t(std::min<uint64_t>({n, d.LeftInStream(), d.Affordable(sizeof(E))})));
  if constexpr (requires { v.capacity(); } && !std::is_same_v<E, bool>) {
    if (!d.Resource() && v.capacity() * sizeof(E) >= kHugeListBytes) {
      platform::AdviseHugePages(v.data(), v.capacity() * sizeof(E));
    }
  }
  for (uint64_t i = 0; i < n; ++i) {
    if (d.Empty()) {
      return d.Fail("a list count exceeds the data");
    }
    if (!d.Charge(sizeof(E))) {
      return false;
    }
    if constexpr (std::is_same_v<E, bool>) {
      bool item = false;
      if (!decodeValue(d, elem, item)) {
        return false;
      }
      v.push_back(item);
    } else {
      v.emplace_back();
      if (!decodeValue(d, elem, v.back())) {
        return false;
      }
    }
  }
  return true;
}

template <class T> bool decodeArray(Decoder& d, TypeId id, T& v) {
  const WireType* w = d.Expect(id, WireType::Kind::Array, "a fixed array");
  if (!w) {
    return false;
  }
  if (w->length != int64_t(v.size())) {
    return d.Mismatch(id, "a fixed array of length " + std::to_string(v.size()));
  }
  TypeId elem = w->elem;
  DecodeNest nest(d);
  uint64_t n = 0;
  if (!nest.ok() || !d.Uint(n)) {
    return false;
  }
  if (n != v.size()) {
    return d.Fail("a fixed array's count differs from its length");
  }
  for (auto& item : v) {
    if (d.Empty()) {
      return d.Fail("an array count exceeds the data");
    }
    if (!decodeValue(d, elem, item)) {
      return false;
    }
  }
  return true;
}

template <class T> bool decodeMap(Decoder& d, TypeId id, T& v) {
  using K = typename MapTraits<T>::Key;
  using V = typename MapTraits<T>::Value;
  const WireType* w = d.Expect(id, WireType::Kind::Map, "a map");
  if (!w) {
    return false;
  }
  TypeId keyId = w->key;
  TypeId elemId = w->elem;
  DecodeNest nest(d);
  uint64_t n = 0;
  if (!nest.ok() || !d.Uint(n)) {
    return false;
  }
  for (uint64_t i = 0; i < n; ++i) {
    if (d.Empty()) {
      return d.Fail("a map count exceeds the data");
    }
    if (!d.Charge(sizeof(K) + sizeof(V) + 4 * sizeof(void*))) {
      return false;
    }
    K key{};
    V value{};
    if (!decodeValue(d, keyId, key) || !decodeValue(d, elemId, value)) {
      return false;
    }
    v.insert_or_assign(std::move(key), std::move(value));
  }
  return true;
}

template <class T> bool decodeValue(Decoder& d, TypeId id, T& v) {
  constexpr Category c = categoryOf<T>();
  if constexpr (c == Category::Bool) {
    uint64_t x = 0;
    if (!d.ExpectPredefined(id, wire::kBool, "a truth value") || !d.Uint(x)) {
      return false;
    }
    v = x != 0;
    return true;
  } else if constexpr (c == Category::Int || c == Category::Uint) {
    return decodeInt(d, id, v);
  } else if constexpr (c == Category::Float) {
    return d.ExpectPredefined(id, wire::kFloat, "a floating-point number") && decodeFloat(d, v);
  } else if constexpr (c == Category::Complex) {
    typename ComplexTraits<T>::Part re{}, im{};
    if (!d.ExpectPredefined(id, wire::kComplex, "a complex number") || !decodeFloat(d, re) ||
        !decodeFloat(d, im)) {
      return false;
    }
    v = T(re, im);
    return true;
  } else if constexpr (c == Category::String) {
    if (!d.ExpectPredefined(id, wire::kString, "a text")) {
      return false;
    }
    if constexpr (std::is_same_v<T, std::string_view>) {
      std::span<const uint8_t> bytes;
      if (!d.Raw(bytes)) {
        return false;
      }
      v = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return true;
    } else {
      takeArena(d, v);
      return d.Text(v);
    }
  } else if constexpr (c == Category::ByteString) {
    std::span<const uint8_t> bytes;
    if (!d.ExpectPredefined(id, wire::kBytes, "a byte string") || !d.Raw(bytes)) {
      return false;
    }
    v.clear();
    takeArena(d, v);
    if (!bytes.empty()) {
      if constexpr (std::is_same_v<T, platform::List<uint8_t>>) {
        v = T(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      } else {
        v.assign(bytes.begin(), bytes.end());
      }
    }
    return true;
  } else if constexpr (c == Category::Interface) {
    if (!d.ExpectPredefined(id, wire::kInterface, "an interface value")) {
      return false;
    }
    return decodeInterface(d, v);
  } else if constexpr (c == Category::Pointer) {
    using P = typename PtrTraits<T>::Pointee;
    if (!d.Charge(sizeof(P))) {
      return false;
    }
    auto made = makeValue<P>(d);
    DecodeNest nest(d);
    if (!nest.ok() || !decodeValue(d, id, *made)) {
      return false;
    }
    v = std::move(made);
    return true;
  } else if constexpr (c == Category::List) {
    return decodeList(d, id, v);
  } else if constexpr (c == Category::Array) {
    return decodeArray(d, id, v);
  } else if constexpr (c == Category::Map) {
    return decodeMap(d, id, v);
  } else if constexpr (c == Category::SelfEncoding) {
    std::span<const uint8_t> bytes;
    if (!d.ExpectSelfEncoding(id, "a self-encoding value") || !d.Raw(bytes)) {
      return false;
    }
    DecodeNest nest(d);
    if (!nest.ok()) {
      return false;
    }
    platform::Error err = v.DecodeSelf(bytes);
    return !err || d.Fail(err.Message());
  } else if constexpr (c == Category::Held) {
    HeldReader reader{d, id};
    v.value(reader);
    return reader.ok;
  } else if constexpr (c == Category::Record) {
    return decodeRecord(d, id, v);
  } else {
    static_assert(c != Category::Unsupported, "this type cannot travel in the object stream");
    return false;
  }
}

// A value at the top of a message or as the content of an interface value (see encodeTop).
template <class T> bool decodeTop(Decoder& d, TypeId id, T& v) {
  if constexpr (!travelsAsRecord<T>()) {
    if (d.IsStruct(id)) {
      return d.Mismatch(id, "a value that is not a record");
    }
    if (!d.Singleton()) {
      return false;
    }
  }
  return decodeValue(d, id, v);
}

// A top-level list read element by element: each element goes to each as soon as it is read,
// so that what the caller drops is never all held at once. When each answers false, it has let
// the element go whole, and what the element took of the read's arena is given back.
template <class E, class F> bool decodeEach(Decoder& d, TypeId id, F& each) {
  if (d.IsStruct(id)) {
    return d.Mismatch(id, "a list");
  }
  const WireType* w = d.Expect(id, WireType::Kind::Slice, "a list");
  if (!w || !d.Singleton()) {
    return false;
  }
  TypeId elem = w->elem;
  DecodeNest nest(d);
  uint64_t n = 0;
  if (!nest.ok() || !d.Uint(n)) {
    return false;
  }
  for (uint64_t i = 0; i < n; ++i) {
    if (d.Empty()) {
      return d.Fail("a list count exceeds the data");
    }
    if (!d.Charge(sizeof(E))) {
      return false;
    }
    Arena* arena = d.ArenaOf().get();
    Arena::Mark mark{};
    if (arena) {
      mark = arena->Here();
    }
    bool kept = true;
    {
      E item{};
      if (!decodeValue(d, elem, item)) {
        return false;
      }
      if constexpr (std::is_same_v<decltype(each(std::move(item))), bool>) {
        kept = each(std::move(item));
      } else {
        each(std::move(item));
      }
    }
    if (!kept && arena) {
      arena->Rewind(mark);
    }
  }
  return true;
}

} // namespace objstream::detail
