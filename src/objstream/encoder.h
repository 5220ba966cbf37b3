// Object stream writer internals: type ids per stream, type definitions and value layout.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "objstream/registry.h"
#include "objstream/typedesc.h"
#include "objstream/wire.h"
#include "platform/error.h"

namespace objstream::detail {

// The state of one stream being written. Values are laid out by the templates below; what does
// not depend on the C++ type (ids, definitions, messages, interface framing) lives here.
//
// The top-level message being written is built in place at the end of the stream, behind room
// for its byte count, so that a large value is never copied from a scratch buffer into the
// stream; closing the message writes the count and moves the payload up to it.
class Encoder {
public:
  Encoder() = default;

  // Writes one top-level value: the definitions its type needs, then its message, which
  // writeValue fills after the type id. On failure the stream is put back as it was.
  template <class F> platform::Error WriteTop(const TypeDesc& type, F&& writeValue);
  // Writes the definitions a top-level self-encoding value of type needs and its message up to
  // its bytes, which the caller puts right after the output (length of them, exactly).
  platform::Error WriteSelfEncodingStart(const TypeDesc& type, uint64_t length);

  const Bytes& Output() const { return out_; }
  Bytes TakeOutput();

  // The id of a described type on this stream; only valid once the type is defined.
  TypeId IdOf(const TypeDesc& type) const;

  // An interface value: the registered name of the object's dynamic type, the definitions it
  // still needs, its id and its content. object points at the most derived object, or is null
  // for an absent value.
  bool WriteInterface(Bytes& b, const void* object, const std::type_info* dynamicType);

  // A scratch buffer for a nested piece (an interface value's content, a self-encoding value's
  // bytes); released in reverse order of acquisition.
  Bytes& AcquireBuffer();
  void ReleaseBuffer();

  // Nesting of values on this thread (nested writers included); false past the limit.
  bool Enter();
  void Leave();

  bool Fail(std::string message);

private:
  bool beginTop(const TypeDesc& type);
  platform::Error endTop(bool ok);
  // The top-level message in place: its count goes at messageAt_, its payload after the room
  // kept for the count. closeMessage writes the count, which covers extra bytes still to come.
  void openMessage();
  void closeMessage(uint64_t extra = 0);
  // Defines type and every type it needs that this stream has not defined yet, depth first in
  // field order. The first definition is appended to *first when given (an interface value's
  // message or piece so far) and the piece closed there; the others go out as pieces of their
  // own, and a closed top-level message is opened again after them.
  bool define(const TypeDesc& type, Bytes* first);
  void putDefinition(Bytes& b, const TypeDesc& type) const;
  Bytes& definitions() { return writers_.empty() ? out_ : *writers_.back(); }
  // The registry's entry of a concrete type, looked up once per type and stream.
  const TypeEntry* entryOf(const std::type_info& type);

  Bytes out_;
  std::unordered_map<const TypeDesc*, TypeId> ids_;
  std::vector<const TypeDesc*> assigned_; // in order of assignment, to undo a failed Write
  TypeId nextId_ = wire::kFirstDefinedId;
  // Where definitions go inside interface values: the content of the enclosing one; at the top
  // (empty) they go into the stream.
  std::vector<Bytes*> writers_;
  struct KnownType {
    const std::type_info* type;
    const TypeEntry* entry;
  };
  std::vector<KnownType> entries_;
  std::vector<std::unique_ptr<Bytes>> pool_;
  std::size_t poolUsed_ = 0;
  std::size_t messageAt_ = 0;
  // Where the stream stood before the top-level value being written.
  std::size_t topStart_ = 0;
  std::size_t topAssigned_ = 0;
  TypeId topNextId_ = wire::kFirstDefinedId;
  std::string error_;
  bool failed_ = false;
};

template <class F> platform::Error Encoder::WriteTop(const TypeDesc& type, F&& writeValue) {
  bool ok = beginTop(type);
  if (ok) {
    ok = writeValue(*this, out_);
  }
  return endTop(ok);
}

using EncodeNest = NestGuard<Encoder>;

template <class T> bool encodeValue(Encoder& e, Bytes& b, const T& v);

// Zero values are left out of records. Records, arrays and maps are always written.
template <class T> bool isZero(const T& v);

// The deep zero of a self-encoding value's fields: numbers 0, texts and lists empty,
// references and interfaces null, records and arrays all zero.
struct DeepZeroVisitor;
template <class T> bool deepZero(const T& v);

struct DeepZeroVisitor {
  bool zero = true;
  template <class K, class F> void operator()(std::string_view, const K&, const F& f) {
    zero = zero && deepZero(f);
  }
};

template <class T> bool deepZero(const T& v) {
  constexpr Category c = categoryOf<T>();
  if constexpr (c == Category::Array) {
    for (const auto& item : v) {
      if (!deepZero(item)) {
        return false;
      }
    }
    return true;
  } else if constexpr (c == Category::Map) {
    return v.empty();
  } else if constexpr (c == Category::Pointer) {
    return !v || deepZero(*v);
  } else if constexpr (c == Category::Record ||
                       (c == Category::SelfEncoding && HasFields<T> && !HasIsZero<T>)) {
    DeepZeroVisitor visitor;
    const_cast<T&>(v).fields(visitor);
    return visitor.zero;
  } else {
    return isZero(v);
  }
}

// A held value is zero when what it holds is.
struct HeldZero {
  bool zero = true;
  template <class F> void operator()(const F& f) { zero = isZero(f); }
};

template <class T> bool isZero(const T& v) {
  constexpr Category c = categoryOf<T>();
  if constexpr (c == Category::Bool) {
    return !v;
  } else if constexpr (c == Category::Int || c == Category::Uint || c == Category::Float ||
                       c == Category::Complex) {
    return v == T{};
  } else if constexpr (c == Category::String || c == Category::ByteString || c == Category::List) {
    return v.empty();
  } else if constexpr (c == Category::Interface) {
    return v == nullptr;
  } else if constexpr (c == Category::Pointer) {
    return !v || isZero(*v);
  } else if constexpr (c == Category::Held) {
    HeldZero probe;
    const_cast<T&>(v).value(probe);
    return probe.zero;
  } else if constexpr (c == Category::SelfEncoding) {
    if constexpr (HasIsZero<T>) {
      return v.IsZero();
    } else if constexpr (HasFields<T>) {
      return deepZero(v);
    } else {
      return false;
    }
  } else {
    return false; // records, arrays and maps
  }
}

// Writes each field that is not zero: its number as the difference to the field written before
// it, then its value; the record ends with 0.
struct FieldWriter {
  Encoder& e;
  Bytes& b;
  int index = 0;
  int last = -1;
  bool ok = true;
  template <class K, class F> void operator()(std::string_view, const K&, const F& field) {
    if (ok && !isZero(field)) {
      wire::PutUint(b, uint64_t(index - last));
      last = index;
      ok = encodeValue(e, b, field);
    }
    ++index;
  }
};

// Writes the value a held-value type holds.
struct HeldWriter {
  Encoder& e;
  Bytes& b;
  bool ok = true;
  template <class F> void operator()(const F& f) { ok = encodeValue(e, b, f); }
};

// How many elements of a long list are written before the rest is sized from them.
inline constexpr std::size_t kSizingElements = 16;

template <class T> bool encodeSequence(Encoder& e, Bytes& b, const T& items) {
  EncodeNest nest(e);
  if (!nest.ok()) {
    return false;
  }
  wire::PutUint(b, items.size());
  const std::size_t start = b.size();
  std::size_t written = 0;
  const bool sized = items.size() > 4 * kSizingElements;
  for (const auto& item : items) {
    // A long list sizes the buffer for all of it from what its elements took so far, so that it
    // is neither copied as it grows nor touched twice: once its first elements are written, and
    // again each time the count written doubles, so that a list whose elements grow longer
    // (numbered names) outgrows its room early, while little has been written, rather than near
    // its end. Room for the usual element is made ahead of time too, so that growth happens
    // here (onto huge pages) rather than inside the appends.
    ++written;
    if (sized && written >= kSizingElements && (written & (written - 1)) == 0) {
      std::size_t each = (b.size() - start) / written + 1;
      wire::Reserve(b, each * (items.size() - written) / 8 * 9);
    }
    wire::Reserve(b, 64);
    if constexpr (categoryOf<std::decay_t<decltype(item)>>() == Category::Pointer) {
      if (!item) {
        return e.Fail("a list element refers to nothing");
      }
    }
    if (!encodeValue(e, b, item)) {
      return false;
    }
  }
  return true;
}

template <class T> bool encodeValue(Encoder& e, Bytes& b, const T& v) {
  constexpr Category c = categoryOf<T>();
  if constexpr (c == Category::Bool) {
    wire::PutUint(b, v ? 1 : 0);
  } else if constexpr (c == Category::Int) {
    wire::PutInt(b, int64_t(v));
  } else if constexpr (c == Category::Uint) {
    wire::PutUint(b, uint64_t(v));
  } else if constexpr (c == Category::Float) {
    wire::PutFloat(b, double(v));
  } else if constexpr (c == Category::Complex) {
    wire::PutFloat(b, double(v.real()));
    wire::PutFloat(b, double(v.imag()));
  } else if constexpr (c == Category::String) {
    wire::PutString(b, v);
  } else if constexpr (c == Category::ByteString) {
    wire::PutUint(b, v.size());
    wire::PutRaw(b, v.size() ? &v[0] : nullptr, v.size());
  } else if constexpr (c == Category::Interface) {
    if (!v) {
      return e.WriteInterface(b, nullptr, nullptr);
    }
    const auto& object = *v;
    return e.WriteInterface(b, dynamic_cast<const void*>(&object), &typeid(object));
  } else if constexpr (c == Category::Pointer) {
    if (!v) {
      return e.Fail("a reference refers to nothing");
    }
    EncodeNest nest(e);
    return nest.ok() && encodeValue(e, b, *v);
  } else if constexpr (c == Category::List || c == Category::Array) {
    return encodeSequence(e, b, v);
  } else if constexpr (c == Category::Map) {
    EncodeNest nest(e);
    if (!nest.ok()) {
      return false;
    }
    wire::PutUint(b, v.size());
    for (const auto& [key, value] : v) {
      if constexpr (categoryOf<std::decay_t<decltype(value)>>() == Category::Pointer) {
        if (!value) {
          return e.Fail("a map element refers to nothing");
        }
      }
      if (!encodeValue(e, b, key) || !encodeValue(e, b, value)) {
        return false;
      }
    }
  } else if constexpr (c == Category::SelfEncoding) {
    EncodeNest nest(e);
    if (!nest.ok()) {
      return false;
    }
    Bytes& own = e.AcquireBuffer();
    platform::Error err = v.EncodeSelf(own);
    bool ok = !err;
    if (ok) {
      wire::PutDelimited(b, own);
    }
    e.ReleaseBuffer();
    return ok || e.Fail(err.Message());
  } else if constexpr (c == Category::Held) {
    HeldWriter writer{e, b};
    const_cast<T&>(v).value(writer);
    return writer.ok;
  } else if constexpr (c == Category::Record) {
    EncodeNest nest(e);
    if (!nest.ok()) {
      return false;
    }
    FieldWriter writer{e, b};
    const_cast<T&>(v).fields(writer);
    if (!writer.ok) {
      return false;
    }
    wire::PutUint(b, 0);
  } else {
    static_assert(c != Category::Unsupported, "this type cannot travel in the object stream");
  }
  return true;
}

// A value at the top of a message or as the content of an interface value: a record as a
// record value, anything else after the singleton mark 0. References are followed.
template <class T> bool encodeTop(Encoder& e, Bytes& b, const T& v) {
  if constexpr (categoryOf<T>() == Category::Pointer) {
    if (!v) {
      return e.Fail("there is no value to write: the reference refers to nothing");
    }
    return encodeTop(e, b, *v);
  } else {
    if constexpr (!travelsAsRecord<T>()) {
      wire::PutUint(b, 0);
    }
    return encodeValue(e, b, v);
  }
}

template <class T> const TypeDesc& topDesc() {
  return descOf<T>();
}

} // namespace objstream::detail
