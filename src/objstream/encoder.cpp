#include "objstream/encoder.h"

#include <cstring>
#include <utility>

namespace objstream::detail {

namespace {

// Nesting of values written on this thread; nested writers (self-encoding values) share it.
thread_local int writeDepth = 0;

// Room for the largest byte count in front of a top-level message being written.
constexpr std::size_t kCountRoom = 9;

} // namespace

Bytes Encoder::TakeOutput() {
  Bytes taken = std::move(out_);
  out_.clear();
  ids_.clear();
  assigned_.clear();
  nextId_ = wire::kFirstDefinedId;
  return taken;
}

bool Encoder::Fail(std::string message) {
  if (!failed_) {
    failed_ = true;
    error_ = std::move(message);
  }
  return false;
}

bool Encoder::Enter() {
  if (writeDepth >= wire::kMaxDepth) {
    return Fail("values are nested too deeply to write (a reference cycle?)");
  }
  ++writeDepth;
  return true;
}

void Encoder::Leave() {
  --writeDepth;
}

Bytes& Encoder::AcquireBuffer() {
  if (poolUsed_ == pool_.size()) {
    pool_.push_back(std::make_unique<Bytes>());
  }
  Bytes& b = *pool_[poolUsed_++];
  b.clear();
  return b;
}

void Encoder::ReleaseBuffer() {
  --poolUsed_;
}

TypeId Encoder::IdOf(const TypeDesc& type) const {
  if (type.kind == TypeDesc::Kind::Predefined) {
    return type.predefinedId;
  }
  auto it = ids_.find(&type);
  return it == ids_.end() ? 0 : it->second;
}

namespace {

// The common part of a definition: {0 name, 1 id}; an empty name is left out.
void putCommon(Bytes& b, const std::string& name, TypeId id) {
  wire::PutUint(b, 1); // field 0 of the kind's record: the common part
  uint64_t delta = 1;
  if (!name.empty()) {
    wire::PutUint(b, 1);
    wire::PutString(b, name);
  } else {
    delta = 2;
  }
  wire::PutUint(b, delta);
  wire::PutInt(b, id);
  wire::PutUint(b, 0);
}

} // namespace

// A definition's payload after int(-id): the wire-type record, of which exactly one field is
// present: 0 array, 1 list, 2 record, 3 map, 4 to 6 self-encoding in its three forms.
void Encoder::putDefinition(Bytes& b, const TypeDesc& type) const {
  TypeId id = IdOf(type);
  switch (type.kind) {
  case TypeDesc::Kind::Array:
    wire::PutUint(b, 1);
    putCommon(b, type.name, id);
    wire::PutUint(b, 1);
    wire::PutInt(b, IdOf(*type.elem));
    if (type.length != 0) {
      wire::PutUint(b, 1);
      wire::PutInt(b, type.length);
    }
    wire::PutUint(b, 0);
    break;
  case TypeDesc::Kind::Slice:
    wire::PutUint(b, 2);
    putCommon(b, type.name, id);
    wire::PutUint(b, 1);
    wire::PutInt(b, IdOf(*type.elem));
    wire::PutUint(b, 0);
    break;
  case TypeDesc::Kind::Struct:
    wire::PutUint(b, 3);
    putCommon(b, type.name, id);
    wire::PutUint(b, 1);
    wire::PutUint(b, type.Fields().size());
    for (const FieldDesc& f : type.Fields()) {
      wire::PutUint(b, 1);
      wire::PutString(b, f.name);
      wire::PutUint(b, 1);
      wire::PutInt(b, IdOf(*f.type));
      wire::PutUint(b, 0);
    }
    wire::PutUint(b, 0);
    break;
  case TypeDesc::Kind::Map:
    wire::PutUint(b, 4);
    putCommon(b, type.name, id);
    wire::PutUint(b, 1);
    wire::PutInt(b, IdOf(*type.key));
    wire::PutUint(b, 1);
    wire::PutInt(b, IdOf(*type.elem));
    wire::PutUint(b, 0);
    break;
  case TypeDesc::Kind::SelfEncoding:
    wire::PutUint(b, 5 + uint64_t(type.form));
    putCommon(b, type.name, id);
    wire::PutUint(b, 0);
    break;
  case TypeDesc::Kind::Predefined:
    return;
  }
  wire::PutUint(b, 0);
}

void Encoder::openMessage() {
  messageAt_ = out_.size();
  wire::Reserve(out_, kCountRoom + 64);
  out_.resize(out_.size() + kCountRoom);
}

void Encoder::closeMessage(uint64_t extra) {
  std::size_t payload = messageAt_ + kCountRoom;
  std::size_t length = out_.size() - payload;
  std::size_t countBytes = wire::UintSize(length + extra);
  uint8_t* at = out_.data() + messageAt_;
  std::memmove(at + countBytes, at + kCountRoom, length);
  wire::PutUintAt(at, length + extra);
  out_.resize(messageAt_ + countBytes + length);
}

bool Encoder::define(const TypeDesc& type, Bytes* first) {
  // Ids are given in the order the types are first needed: the type, then depth first and in
  // field order what it uses, so every definition can name the ids it refers to.
  std::size_t from = assigned_.size();
  std::vector<const TypeDesc*> pending{&type};
  while (!pending.empty()) {
    const TypeDesc* t = pending.back();
    pending.pop_back();
    if (t->kind == TypeDesc::Kind::Predefined || ids_.count(t)) {
      continue;
    }
    if (t->kind == TypeDesc::Kind::Struct && t->Fields().empty()) {
      return Fail("the record type " + t->name + " has no fields to write");
    }
    ids_.emplace(t, nextId_++);
    assigned_.push_back(t);
    // Children are pushed in reverse, so that the first is defined first.
    switch (t->kind) {
    case TypeDesc::Kind::Struct:
      for (auto it = t->Fields().rbegin(); it != t->Fields().rend(); ++it) {
        pending.push_back(it->type);
      }
      break;
    case TypeDesc::Kind::Map:
      pending.push_back(t->elem);
      pending.push_back(t->key);
      break;
    case TypeDesc::Kind::Slice:
    case TypeDesc::Kind::Array:
      pending.push_back(t->elem);
      break;
    default:
      break;
    }
  }
  if (from == assigned_.size()) {
    return true;
  }
  for (std::size_t i = from; i < assigned_.size(); ++i) {
    if (i == from && first == &out_) {
      // The top-level message ends with its first definition.
      wire::PutInt(out_, -IdOf(*assigned_[i]));
      putDefinition(out_, *assigned_[i]);
      closeMessage();
      continue;
    }
    Bytes& piece = (i == from && first) ? *first : AcquireBuffer();
    wire::PutInt(piece, -IdOf(*assigned_[i]));
    putDefinition(piece, *assigned_[i]);
    wire::PutDelimited(definitions(), piece);
    piece.clear();
    if (!(i == from && first)) {
      ReleaseBuffer();
    }
  }
  if (first == &out_) {
    openMessage();
  }
  return true;
}

const TypeEntry* Encoder::entryOf(const std::type_info& type) {
  for (const KnownType& known : entries_) {
    if (*known.type == type) {
      return known.entry;
    }
  }
  const TypeEntry* entry = findByType(type);
  if (entry) {
    entries_.push_back(KnownType{&type, entry});
  }
  return entry;
}

bool Encoder::WriteInterface(Bytes& b, const void* object, const std::type_info* dynamicType) {
  if (!object) {
    wire::PutUint(b, 0);
    return true;
  }
  const TypeEntry* entry = entryOf(*dynamicType);
  if (!entry) {
    return Fail("the type " + typeNameOf(*dynamicType) +
                " is not registered, so it cannot travel in an interface value");
  }
  EncodeNest nest(*this);
  if (!nest.ok()) {
    return false;
  }
  wire::PutString(b, entry->name);
  // The message (or the enclosing value's piece) is closed after the first definition; the
  // value goes on after the others.
  TypeId id = entry->desc->predefinedId;
  if (entry->desc->kind != TypeDesc::Kind::Predefined) {
    auto known = ids_.find(entry->desc);
    if (known == ids_.end()) {
      if (!define(*entry->desc, &b)) {
        return false;
      }
      id = IdOf(*entry->desc);
    } else {
      id = known->second;
    }
  }
  wire::PutInt(b, id);
  // Definitions needed inside the content go into b, as count-delimited pieces.
  writers_.push_back(&b);
  Bytes& content = AcquireBuffer();
  bool ok = entry->encode(*this, content, object);
  writers_.pop_back();
  if (ok) {
    wire::PutDelimited(b, content);
  }
  ReleaseBuffer();
  return ok;
}

bool Encoder::beginTop(const TypeDesc& type) {
  failed_ = false;
  error_.clear();
  topStart_ = out_.size();
  topAssigned_ = assigned_.size();
  topNextId_ = nextId_;
  if (!define(type, nullptr)) {
    return false;
  }
  openMessage();
  wire::PutInt(out_, IdOf(type));
  return true;
}

platform::Error Encoder::WriteSelfEncodingStart(const TypeDesc& type, uint64_t length) {
  if (!beginTop(type)) {
    return endTop(false);
  }
  wire::PutUint(out_, 0); // the singleton mark
  wire::PutUint(out_, length);
  uint64_t count = (out_.size() - messageAt_ - kCountRoom) + length;
  if (length >= wire::kMaxMessageBytes || count >= wire::kMaxMessageBytes) {
    Fail("a value is too long for one message");
    return endTop(false);
  }
  // The message's count covers the bytes still to come.
  closeMessage(length);
  return platform::Error();
}

platform::Error Encoder::endTop(bool ok) {
  if (ok) {
    closeMessage();
    return platform::Error();
  }
  // Put the stream back as it was: no bytes, no types of this value.
  out_.resize(topStart_);
  for (std::size_t i = topAssigned_; i < assigned_.size(); ++i) {
    ids_.erase(assigned_[i]);
  }
  assigned_.resize(topAssigned_);
  nextId_ = topNextId_;
  writers_.clear();
  poolUsed_ = 0;
  failed_ = false;
  return platform::Error(std::move(error_));
}

} // namespace objstream::detail
