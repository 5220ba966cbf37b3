/*
 * Takes a byte stream apart message by message and either hands the payload to the typed readers
 * or walks a value by its sent description to check or drop it. A top-level read calls
 * NextTopType, which takes in type definitions until a value's type id comes, then decodes the
 * value, then calls Finish; TakeError hands over a failure. The payload is the range from pos_ to
 * end_, and a value may pull in later messages while it is read. Errors travel as a false result,
 * with the first message kept in error_. Nesting depth and memory budget are shared per thread, so
 * nested streams count against the outermost read.
 */
#include "objstream/decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objstream/objstream.h"
#include "objstream/walker.h"

namespace objstream {

namespace {

// The text itself is the signal: NextTopType stores it as the error and IsEndOfStream compares
// against it, so no other failure may use the same message.
constexpr std::string_view kEndOfStream = "end of stream";
// Bounds the direct lookup table dense_ to this many pointers, whatever id a stream names. Ids
// further up are found through types_ alone.
constexpr uint64_t kDenseIds = 4096;

// The limits of the reads running on this thread: nested streams read from inside a value share
// the depth and the memory budget of the outermost read.
struct ReadLimits {
  // The number of ReadScope objects alive on this thread. Depth and budget are reset when it goes
  // from 0 to 1.
  int readers = 0;
  int depth = 0;
  // Bytes that may still be charged for made objects. It shrinks with each Charge and is never
  // given back during a read.
  uint64_t budget = 0;
};
thread_local ReadLimits limits;

// Ids with a fixed meaning are answered first, so w is looked at just for the rest and may be
// null: that is how an id without a definition gets its own wording.
std::string describeSent(TypeId id, const detail::WireType* w) {
  switch (id) {
  case wire::kBool:
    return "a truth value";
  case wire::kInt:
    return "a signed integer";
  case wire::kUint:
    return "an unsigned integer";
  case wire::kFloat:
    return "a floating-point number";
  case wire::kBytes:
    return "a byte string";
  case wire::kString:
    return "a text";
  case wire::kComplex:
    return "a complex number";
  case wire::kInterface:
    return "an interface value";
  default:
    break;
  }
  if (!w) {
    return "the undefined type " + std::to_string(id);
  }
  switch (w->kind) {
  case detail::WireType::Kind::Array:
    return "a fixed array of length " + std::to_string(w->length);
  case detail::WireType::Kind::Slice:
    return "a list";
  case detail::WireType::Kind::Struct:
    return "a record";
  case detail::WireType::Kind::Map:
    return "a map";
  default:
    return "a self-encoding value";
  }
}

} // namespace

bool IsEndOfStream(const platform::Error& error) {
  return error.Failed() && error.Message() == kEndOfStream;
}

namespace detail {

ReadScope::ReadScope(std::size_t inputBytes) {
  // The count is tested before it goes up, so a nested stream neither restarts the depth nor gets
  // a fresh budget for its own bytes, which would let nesting multiply the allowance.
  if (limits.readers++ == 0) {
    limits.depth = 0;
    limits.budget = wire::kMemoryFloor + wire::kMemoryPerInputByte * uint64_t(inputBytes);
  }
}

ReadScope::~ReadScope() {
  --limits.readers;
}

Decoder::Decoder(std::span<const uint8_t> stream) : stream_(stream) {}

bool Decoder::Fail(std::string message) {
  // The first failure wins. Callers further up may call Fail again while the read unwinds, and
  // their messages would hide the cause. The result is false, so a caller can return it directly.
  if (!failed_) {
    failed_ = true;
    error_ = std::move(message);
  }
  return false;
}

bool Decoder::PrematureEnd() {
  return Fail("the stream ends in the middle of a value");
}

bool Decoder::Break(std::string message) {
  Fail(std::move(message));
  // Copies error_ rather than the message passed in, so an earlier failure of the same read is the
  // one repeated. Without intact framing the start of the next message is unknown, which is why
  // later reads must not go on.
  if (!broken_) {
    broken_ = true;
    brokenError_ = error_;
  }
  return false;
}

bool Decoder::Mismatch(TypeId sent, std::string_view want) {
  return Fail("the stream sends " + describeSent(sent, Find(sent)) + " where " + std::string(want) +
              " is expected");
}

// The general route behind Uint, taken near the payload's end or for a malformed prefix. The bytes
// FE 01 00 give n = 256 - 254 = 2 and then x = 1 * 256 + 0 = 256, the most significant byte first.
bool Decoder::longUint(uint64_t& x) {
  if (pos_ == end_) {
    return PrematureEnd();
  }
  uint8_t b = *pos_++;
  std::size_t n = 256 - b;
  if (n > 8) {
    return Fail("an unsigned integer is longer than 8 bytes");
  }
  if (Left() < n) {
    return PrematureEnd();
  }
  x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    x = x << 8 | *pos_++;
  }
  return true;
}

bool Decoder::Length(std::size_t& n) {
  uint64_t x = 0;
  if (!Uint(x)) {
    return false;
  }
  // Compared as 64 bits before the narrowing to size_t, so a huge length cannot be cut down to one
  // that seems to fit.
  if (x > Left()) {
    return Fail("a length of " + std::to_string(x) + " exceeds the data left in the message");
  }
  n = std::size_t(x);
  return true;
}

bool Decoder::longRaw(std::span<const uint8_t>& bytes) {
  std::size_t n = 0;
  if (!Length(n)) {
    return false;
  }
  // The span points into the stream and copies nothing, so it holds no longer than the stream's
  // own bytes.
  bytes = std::span<const uint8_t>(pos_, n);
  pos_ += n;
  return true;
}

bool Decoder::Enter() {
  // Depth goes up on success alone, so a refused Enter must not be followed by Leave, or the count
  // would drift for the rest of the outermost read.
  if (limits.depth >= wire::kMaxDepth) {
    return Fail("values are nested too deeply");
  }
  ++limits.depth;
  return true;
}

void Decoder::Leave() {
  --limits.depth;
}

bool Decoder::Charge(std::size_t bytes) {
  // Testing before subtracting keeps the unsigned budget from wrapping round to a huge value. A
  // refused charge leaves it as it was.
  if (bytes > limits.budget) {
    return Fail("the stream makes more objects than its size accounts for");
  }
  limits.budget -= bytes;
  return true;
}

uint64_t Decoder::Affordable(std::size_t bytes) const {
  // An estimate that reserves nothing: with 1000 bytes left and objects of 24 bytes it answers 41.
  // List reading uses it to cap a reservation, then charges the elements one by one.
  return bytes == 0 ? limits.budget : limits.budget / bytes;
}

const WireType* Decoder::findSparse(TypeId id) const {
  // Find lands here for ids below the first defined one too, since their negative offset wraps to
  // a huge index. They have no description, hence null.
  if (id < wire::kFirstDefinedId) {
    return nullptr;
  }
  auto it = types_.find(id);
  return it == types_.end() ? nullptr : &it->second;
}

bool Decoder::IsStruct(TypeId id) const {
  const WireType* w = Find(id);
  return w && w->kind == WireType::Kind::Struct;
}

WireType* Decoder::unexpected(TypeId id, std::string_view want) {
  // Tells an id that nothing defined from a known type of the wrong kind. The null result lets
  // Expect return this call directly.
  if (!Find(id) && id >= wire::kFirstDefinedId) {
    Fail("type id " + std::to_string(id) + " is not defined");
  } else {
    Mismatch(id, want);
  }
  return nullptr;
}

const WireType* Decoder::ExpectSelfEncoding(TypeId id, std::string_view want) {
  const WireType* w = Find(id);
  if (!w && id >= wire::kFirstDefinedId) {
    Fail("type id " + std::to_string(id) + " is not defined");
    return nullptr;
  }
  // Any of the three self-encoding kinds will do, which is why this does not go through Expect
  // with a single kind.
  if (!w || !w->IsSelfEncoding()) {
    Mismatch(id, want);
    return nullptr;
  }
  return w;
}

bool Decoder::unexpectedPredefined(TypeId sent, std::string_view wantName) {
  if (sent >= wire::kFirstDefinedId && !Find(sent)) {
    return Fail("type id " + std::to_string(sent) + " is not defined");
  }
  return Mismatch(sent, wantName);
}

// Matches fields by name, once per pair of sent and receiving types. For sent fields B, A, X and a
// receiver with A, B, local becomes 1, 0, -1 and inOrder turns false. If the selection drops B,
// local becomes -3, 0, -1 and inOrder stays true, as dropped fields take no part in the order.
const FieldPlan* Decoder::makePlan(WireType& w, const TypeDesc& receiver) {
  FieldPlan plan;
  plan.receiver = &receiver;
  plan.local.assign(w.fields.size(), FieldPlan::kNoField);
  const std::vector<FieldDesc>& fields = receiver.Fields();
  const std::vector<std::string>* kept = selection_ ? selection_->KeptFields(&receiver) : nullptr;
  bool any = false;
  int32_t last = -1;
  for (std::size_t i = 0; i < w.fields.size(); ++i) {
    const std::string& name = w.fields[i].name;
    if (name.empty()) {
      Fail("a sent record has a field without a name");
      return nullptr;
    }
    for (std::size_t j = 0; j < fields.size(); ++j) {
      if (fields[j].name != name) {
        continue;
      }
      // Set before the selection is asked, so a record whose shared fields are all dropped still
      // counts as a match.
      any = true;
      if (kept && std::find(kept->begin(), kept->end(), name) == kept->end()) {
        plan.local[i] = FieldPlan::Dropped(int32_t(j));
        break;
      }
      plan.local[i] = int32_t(j);
      // Strictly greater, so a name sent twice also clears inOrder. Such a record goes through
      // ReadFields, which can decode into the same slot again, whereas the single pass meets a
      // receiving field once.
      plan.inOrder = plan.inOrder && int32_t(j) > last;
      last = int32_t(j);
      break;
    }
  }
  // Refuses records with nothing in common instead of skipping the whole value silently. An empty
  // field list on either side is accepted.
  if (!any && !fields.empty() && !w.fields.empty()) {
    Fail("the sent record type " + w.name + " shares no field with the receiving record");
    return nullptr;
  }
  w.plans.push_back(std::move(plan));
  return &w.plans.back();
}

bool Decoder::nextFieldSlow(const WireType& w, const FieldPlan& plan, std::size_t& sent,
                            int32_t& local) {
  for (;;) {
    uint64_t delta = 0;
    if (!Uint(delta)) {
      return false;
    }
    if (delta == 0) {
      local = -1;
      return true;
    }
    // Field numbers are sent as steps. sent starts at size_t(-1), so sent + 1 wraps to 0: with
    // three fields a first step of up to 3 is allowed, and after the last field the limit is 0.
    if (delta > w.fields.size() - (sent + 1)) {
      return Fail("a field number lies beyond the sender's field list");
    }
    sent += std::size_t(delta);
    local = plan.local[sent];
    if (local >= 0) {
      return true;
    }
    // A field unknown to the receiver is walked by its sent type. A dropped one is checked against
    // the receiver's type, so leaving it out does not hide a value that a full read would refuse.
    if (local == FieldPlan::kNoField) {
      if (!Skip(w.fields[sent].id)) {
        return false;
      }
    } else if (!Check(w.fields[sent].id,
                      *plan.receiver->Fields()[std::size_t(FieldPlan::Receiving(local))].type)) {
      return false;
    }
  }
}

bool Decoder::ReadFields(const WireType& w, const FieldPlan& plan, std::size_t base) {
  std::size_t sent = std::size_t(-1);
  int32_t local = -1;
  for (;;) {
    if (!NextField(w, plan, sent, local)) {
      return false;
    }
    if (local < 0) {
      return true;
    }
    // Index afresh: nested records add slots and may move the vector.
    const Slot& slot = slots_[base + std::size_t(local)];
    if (!slot.decode(*this, w.fields[sent].id, slot.field)) {
      return false;
    }
  }
}

bool Decoder::Skip(TypeId id) {
  NullSink sink;
  return walkValue(*this, id, sink);
}

bool Decoder::Singleton() {
  uint64_t mark = 0;
  if (!Uint(mark)) {
    return false;
  }
  if (mark != 0) {
    return Fail("a value outside a record does not start with the mark 0");
  }
  return true;
}

bool Decoder::interfaceName(std::string_view& name) {
  uint64_t n = 0;
  if (!Uint(n)) {
    return false;
  }
  // Tested before the name is viewed, so the view stays inside the payload. An empty name passes
  // and stands for an absent value, after which no type id follows.
  if (n > wire::kMaxNameBytes || n > Left()) {
    return Fail("an interface name of " + std::to_string(n) + " bytes exceeds the data");
  }
  name = std::string_view(reinterpret_cast<const char*>(pos_), std::size_t(n));
  pos_ += n;
  return true;
}

// Definitions may stand between the name and the id, and may even move the payload to a later
// message. A name read earlier stays valid because it points into the stream.
bool Decoder::interfaceType(TypeId& id) {
  bool end = false;
  if (!typeSequence(true, id, end)) {
    return false;
  }
  uint64_t count = 0; // covers the value, or its first piece; reading the value needs none
  return Uint(count);
}

bool Decoder::InterfaceHeader(std::string_view& name, TypeId& id) {
  return interfaceName(name) && (name.empty() || interfaceType(id));
}

const Decoder::KnownName* Decoder::lookUp(std::string_view name, const std::type_info& interface) {
  auto it = names_.find(name);
  // Names are compared by content but the interface by the address of its type_info, so a
  // different address costs a new lookup. A name without a registry entry is remembered as well.
  if (it != names_.end() && it->second.interface == &interface) {
    return &it->second;
  }
  KnownName known{&interface, findByName(name, interface), true};
  if (known.found.entry && selection_) {
    known.build = selection_->Builds(known.found.entry->type);
  }
  if (it != names_.end()) {
    // Read into another interface than before (rare): the answer for this one replaces it.
    it->second = known;
    return &it->second;
  }
  return &names_.emplace(std::string(name), known).first->second;
}

bool Decoder::BeginInterface(const std::type_info& interface, NameLookup& found, bool& build,
                             TypeId& id) {
  std::string_view name;
  if (!interfaceName(name)) {
    return false;
  }
  found = NameLookup();
  if (name.empty()) {
    return true;
  }
  const KnownName* known = lookUp(name, interface);
  found = known->found;
  build = known->build;
  // Both tests come before the type id is read, so on failure the rest of the value stays unread
  // in the payload and Finish passes over it. The caller gets found filled in even then.
  if (!found.entry) {
    return Fail("the interface value's type \"" + std::string(name) + "\" is not registered");
  }
  if (!found.upcast) {
    return Fail("the registered type \"" + std::string(name) +
                "\" is not stored as the receiving interface");
  }
  return interfaceType(id);
}

void Decoder::Select(const Selection* selection) {
  // What was worked out for the selection before no longer holds.
  selection_ = selection;
  // Remembered names carry a build answer and plans carry dropped marks, both taken from the
  // selection. Clearing frees plans that a record read holds by reference, so this must not run
  // during a read.
  names_.clear();
  for (auto& [id, w] : types_) {
    w.plans.clear();
  }
}

bool Decoder::CheckContent(const TypeEntry& entry, TypeId id) {
  // As the content is read into a value: a record as a record value, anything else after the
  // singleton mark.
  if (entry.desc->kind != TypeDesc::Kind::Struct) {
    // Tested before the mark: a record has none and starts with a field number, which Singleton
    // would report as a bad mark instead of a wrong type.
    if (IsStruct(id)) {
      return Mismatch(id, "a value that is not a record");
    }
    if (!Singleton()) {
      return false;
    }
  }
  return Check(id, *entry.desc);
}

bool Decoder::checkInterface(const std::type_info& interface) {
  NameLookup found;
  bool build = true;
  TypeId id = 0;
  if (!BeginInterface(interface, found, build, id)) {
    return false;
  }
  // The build answer is not needed, since the value is dropped either way. An absent value has no
  // content and passes.
  return !found.entry || CheckContent(*found.entry, id);
}

bool Decoder::checkNumber(TypeId id, const TypeDesc& want) {
  uint64_t u = 0;
  switch (want.predefinedId) {
  case wire::kInt: {
    int64_t x = 0;
    if (!ExpectPredefined(id, wire::kInt, "a signed integer") || !Int(x)) {
      return false;
    }
    // Eight bits allow -128 to 127. With 64 bits any int64_t fits, and the upper bound of 2 to the
    // 63rd could not be written in that type.
    if (want.bits < 64 &&
        (x < -(int64_t(1) << (want.bits - 1)) || x >= (int64_t(1) << (want.bits - 1)))) {
      return Fail("an integer value " + std::to_string(x) + " is out of the receiving range");
    }
    return true;
  }
  case wire::kUint:
    if (!ExpectPredefined(id, wire::kUint, "an unsigned integer") || !Uint(u)) {
      return false;
    }
    if (want.bits < 64 && u >= (uint64_t(1) << want.bits)) {
      return Fail("an integer value " + std::to_string(u) + " is out of the receiving range");
    }
    return true;
  default: {
    bool complex = want.predefinedId == wire::kComplex;
    if (!ExpectPredefined(id, want.predefinedId,
                          complex ? "a complex number" : "a floating-point number")) {
      return false;
    }
    for (int part = 0; part < (complex ? 2 : 1); ++part) {
      double x = 0;
      if (!Float(x)) {
        return false;
      }
      // Infinities and NaN pass, as they do in decodeFloat, since a float can hold them. For a
      // complex number both parts are tested.
      if (want.bits == 32 && std::isfinite(x) &&
          std::fabs(x) > double(std::numeric_limits<float>::max())) {
        return Fail("a floating-point value is out of the 32-bit range");
      }
    }
    return true;
  }
  }
}

// Recurses along the receiving type beside the sent one and must refuse what decodeValue refuses,
// so a new rule there needs its twin here. Success leaves the position just after the value.
bool Decoder::Check(TypeId id, const TypeDesc& want) {
  std::span<const uint8_t> bytes;
  uint64_t n = 0;
  switch (want.kind) {
  case TypeDesc::Kind::Predefined:
    switch (want.predefinedId) {
    case wire::kBool:
      return ExpectPredefined(id, wire::kBool, "a truth value") && Uint(n);
    case wire::kString:
      return ExpectPredefined(id, wire::kString, "a text") && Raw(bytes);
    case wire::kBytes:
      return ExpectPredefined(id, wire::kBytes, "a byte string") && Raw(bytes);
    case wire::kInterface: {
      if (!ExpectPredefined(id, wire::kInterface, "an interface value")) {
        return false;
      }
      DecodeNest nest(*this);
      return nest.ok() && checkInterface(want.iface ? *want.iface : typeid(void));
    }
    default:
      return checkNumber(id, want);
    }
  case TypeDesc::Kind::Slice:
  case TypeDesc::Kind::Array: {
    bool array = want.kind == TypeDesc::Kind::Array;
    const WireType* w = array ? Expect(id, WireType::Kind::Array, "a fixed array")
                              : Expect(id, WireType::Kind::Slice, "a list");
    if (!w) {
      return false;
    }
    if (array && w->length != want.length) {
      return Mismatch(id, "a fixed array of length " + std::to_string(want.length));
    }
    TypeId elem = w->elem;
    DecodeNest nest(*this);
    if (!nest.ok() || !Uint(n)) {
      return false;
    }
    if (array && n != uint64_t(want.length)) {
      return Fail("a fixed array's count differs from its length");
    }
    for (uint64_t i = 0; i < n; ++i) {
      // The count is not held against the payload up front, because interface elements may
      // continue in later messages. Testing before each element makes a false count stop where the
      // data does.
      if (Empty()) {
        return Fail("a list count exceeds the data");
      }
      if (!Check(elem, *want.elem)) {
        return false;
      }
    }
    return true;
  }
  case TypeDesc::Kind::Map: {
    const WireType* w = Expect(id, WireType::Kind::Map, "a map");
    if (!w) {
      return false;
    }
    TypeId keyId = w->key;
    TypeId elemId = w->elem;
    DecodeNest nest(*this);
    if (!nest.ok() || !Uint(n)) {
      return false;
    }
    for (uint64_t i = 0; i < n; ++i) {
      if (Empty()) {
        return Fail("a map count exceeds the data");
      }
      if (!Check(keyId, *want.key) || !Check(elemId, *want.elem)) {
        return false;
      }
    }
    return true;
  }
  case TypeDesc::Kind::Struct: {
    WireType* w = Expect(id, WireType::Kind::Struct, "a record");
    if (!w) {
      return false;
    }
    DecodeNest nest(*this);
    if (!nest.ok()) {
      return false;
    }
    // Nested values may add definitions and plans while w and plan are in use. Both pointers hold,
    // as neither unordered_map nodes nor deque elements move when others are added.
    const FieldPlan* plan = Plan(*w, want);
    if (!plan) {
      return false;
    }
    std::size_t sent = std::size_t(-1);
    for (;;) {
      if (!Uint(n)) {
        return false;
      }
      if (n == 0) {
        return true;
      }
      if (n > w->fields.size() - (sent + 1)) {
        return Fail("a field number lies beyond the sender's field list");
      }
      sent += std::size_t(n);
      // Turns a dropped mark back into its index, such as -3 into 1, so kept and dropped fields
      // are checked alike and just the unknown ones are skipped.
      int32_t local = FieldPlan::Receiving(plan->local[sent]);
      bool ok = local < 0 ? Skip(w->fields[sent].id)
                          : Check(w->fields[sent].id, *want.Fields()[std::size_t(local)].type);
      if (!ok) {
        return false;
      }
    }
  }
  case TypeDesc::Kind::SelfEncoding: {
    if (!ExpectSelfEncoding(id, "a self-encoding value") || !Raw(bytes)) {
      return false;
    }
    // The bytes may hold a stream of their own, read on this thread, so the level is counted
    // before they are handed on.
    DecodeNest nest(*this);
    if (!nest.ok()) {
      return false;
    }
    platform::Error err = want.checkSelf(bytes);
    return !err || Fail(err.Message());
  }
  }
  return false;
}

// Reads the count straight from the stream, as pos_ and end_ do not cover it. A first byte 03
// means a payload of three bytes; FE 01 00 means a header of three bytes and a payload of 256. The
// members move on success alone, and failures other than a plain end are framing errors.
bool Decoder::nextMessage(bool& end) {
  end = false;
  if (next_ == stream_.size()) {
    end = true;
    return false;
  }
  const uint8_t* p = stream_.data() + next_;
  std::size_t left = stream_.size() - next_;
  uint64_t count = p[0];
  std::size_t header = 1;
  if (count > 0x7f) {
    std::size_t n = 256 - std::size_t(count);
    if (n > 8) {
      return Break("a message count is longer than 8 bytes");
    }
    if (left < 1 + n) {
      return Break("the stream ends inside a message count");
    }
    count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      count = count << 8 | p[1 + i];
    }
    header = 1 + n;
  }
  if (count >= wire::kMaxMessageBytes) {
    return Break("a message count of " + std::to_string(count) + " is too large");
  }
  // The subtraction cannot wrap: at least one byte was left, and a longer header was checked
  // against left above.
  if (count > left - header) {
    return Break("the stream ends in the middle of a message");
  }
  pos_ = p + header;
  end_ = pos_ + count;
  next_ += header + std::size_t(count);
  return true;
}

// A negative number announces a definition of its absolute value, and any other is the value's
// type id. With -65 and its definition in one message and 65 in the next, the loop defines 65,
// moves on and returns id 65 with the position at the value.
bool Decoder::typeSequence(bool inInterface, TypeId& id, bool& end) {
  bool first = true;
  for (;;) {
    if (Empty()) {
      if (!nextMessage(end)) {
        if (end && first && !inInterface) {
          return false; // the clean end of the stream
        }
        if (end) {
          // Cleared so that NextTopType does not take a truncated stream for a regular end.
          end = false;
          return Break("the stream ends before the value that its definitions announce");
        }
        return false;
      }
    }
    int64_t x = 0;
    if (!Int(x)) {
      return false;
    }
    if (x >= 0) {
      id = x;
      return true;
    }
    // The negation of this number does not fit in int64_t, so it must be caught before -x is
    // computed.
    if (x == std::numeric_limits<int64_t>::min()) {
      return Fail("a type definition names an impossible id");
    }
    if (!readDefinition(-x)) {
      return false;
    }
    if (!Empty()) {
      if (!inInterface) {
        return Fail("a type definition message goes on after the definition");
      }
      // Inside an interface value the next piece is count-delimited; its count is not needed.
      uint64_t count = 0;
      if (!Uint(count)) {
        return false;
      }
    }
    first = false;
  }
}

namespace {

// Reads one field number of a record value with at most maxField + 1 fields; field becomes -1
// at the record's end.
bool nextField(Decoder& d, int& field, int maxField) {
  uint64_t delta = 0;
  if (!d.Uint(delta)) {
    return false;
  }
  if (delta == 0) {
    field = -1;
    return true;
  }
  // field starts at -1, so with maxField 1 a first step of 1 or 2 is accepted. The comparison
  // comes before the narrowing to int, and field never exceeds maxField, so the difference is not
  // negative.
  if (delta > uint64_t(maxField - field)) {
    return d.Fail("a type definition has a field number out of range");
  }
  field += int(delta);
  return true;
}

} // namespace

// The common part {name, id}. The id is not checked against the id being defined: the
// reference encoder writes another one there for self-encoding types reached by reference.
bool Decoder::readCommon(WireType& w) {
  int field = -1;
  for (;;) {
    if (!nextField(*this, field, 1)) {
      return false;
    }
    if (field < 0) {
      return true;
    }
    if (field == 0) {
      if (!Text(w.name)) {
        return false;
      }
    } else {
      int64_t ignored = 0;
      if (!Int(ignored)) {
        return false;
      }
    }
  }
}

// Reads an outer record whose field number picks the kind, and inside it that kind's own record.
// For a list the steps are 2, then 1 for the common part, 1 for the element id, and a 0 to end
// each record. The type is stored after the whole definition has been read, so a failure leaves
// the tables untouched.
bool Decoder::readDefinition(TypeId id) {
  if (id < wire::kFirstDefinedId) {
    return Fail("a type definition names the reserved id " + std::to_string(id));
  }
  if (types_.count(id)) {
    return Fail("type id " + std::to_string(id) + " is defined twice");
  }
  WireType w;
  int present = 0;
  int outer = -1;
  for (;;) {
    if (!nextField(*this, outer, 6)) {
      return false;
    }
    if (outer < 0) {
      break;
    }
    ++present;
    static constexpr WireType::Kind kinds[] = {
        WireType::Kind::Array,           WireType::Kind::Slice,
        WireType::Kind::Struct,          WireType::Kind::Map,
        WireType::Kind::SelfEncoding,    WireType::Kind::BinarySelfEncoding,
        WireType::Kind::TextSelfEncoding};
    w.kind = kinds[outer];
    // The fields of each kind's own record, after the common part (field 0).
    int maxField = outer == 0 || outer == 3 ? 2 : outer <= 2 ? 1 : 0;
    int field = -1;
    for (;;) {
      if (!nextField(*this, field, maxField)) {
        return false;
      }
      if (field < 0) {
        break;
      }
      if (field == 0) {
        if (!readCommon(w)) {
          return false;
        }
        continue;
      }
      int64_t value = 0;
      if (w.kind == WireType::Kind::Struct) {
        // The field list: a count, then {name, id} records.
        uint64_t n = 0;
        if (!Uint(n)) {
          return false;
        }
        // The count is unproven, so the reservation is capped by the bytes left; a field record
        // takes at least its end mark.
        w.fields.reserve(std::size_t(std::min<uint64_t>(n, Left())));
        for (uint64_t i = 0; i < n; ++i) {
          if (Empty()) {
            return Fail("a field list count exceeds the data");
          }
          WireField& f = w.fields.emplace_back();
          int inner = -1;
          for (;;) {
            if (!nextField(*this, inner, 1)) {
              return false;
            }
            if (inner < 0) {
              break;
            }
            // The type id is not looked up here, so a field may name its own type or one defined
            // later.
            if (inner == 0 ? !Text(f.name) : !Int(f.id)) {
              return false;
            }
          }
        }
        continue;
      }
      if (!Int(value)) {
        return false;
      }
      // A map has its key in field 1 and its element in field 2. Lists and arrays have the element
      // in field 1, and the length in field 2 is within range for arrays alone.
      if (w.kind == WireType::Kind::Map) {
        (field == 1 ? w.key : w.elem) = value;
      } else if (field == 1) {
        w.elem = value;
      } else {
        w.length = value;
      }
    }
  }
  if (present != 1) {
    return Fail("a type definition must describe exactly one kind of type");
  }
  // The map keeps its elements in place as it grows, which the pointers in dense_ depend on.
  WireType& stored = types_.emplace(id, std::move(w)).first->second;
  definedIds_.push_back(id);
  // Streams number their types from 65 up, with few gaps; a malformed one may name any id.
  uint64_t index = uint64_t(id - wire::kFirstDefinedId);
  if (index < kDenseIds) {
    // Gaps are filled with null, which Find returns as undefined. With an empty table, id 70 has
    // index 5 and makes six entries, five of them null.
    if (index >= dense_.size()) {
      dense_.resize(std::size_t(index) + 1, nullptr);
    }
    dense_[std::size_t(index)] = &stored;
  }
  return true;
}

bool Decoder::NextTopType(TypeId& id, bool& end) {
  // TakeError has moved the earlier message out by now, so the saved copy is put back for each
  // later read.
  if (broken_) {
    failed_ = true;
    error_ = brokenError_;
    return false;
  }
  failed_ = false;
  error_.clear();
  pos_ = end_; // whatever a failed read left of its message
  end = false;
  if (typeSequence(false, id, end)) {
    return true;
  }
  if (end) {
    failed_ = true;
    error_ = std::string(kEndOfStream);
  }
  // A failed read counts its messages as consumed. A success leaves this to Finish, because the
  // value may still run into later messages.
  consumed_ = next_;
  return false;
}

// Must follow the value's read whether it succeeded or not: dropping the rest of the payload is
// what lets the next read start at a message boundary. Bytes left after a good value turn it into
// a failure.
bool Decoder::Finish(bool ok) {
  if (ok && !Empty()) {
    ok = Fail("a message goes on after its value");
  }
  pos_ = end_;
  consumed_ = next_;
  return ok;
}

platform::Error Decoder::TakeError() {
  // Leaves broken_ and brokenError_ alone, so a framing error outlives being reported.
  failed_ = false;
  return platform::Error(std::move(error_));
}

} // namespace detail
} // namespace objstream
