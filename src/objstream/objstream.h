// The binary object stream: writer, reader and the registry of concrete types of interface values.
//
// Document files, definitions files and the nested streams in which rungs and labels store
// themselves all use this one self-describing encoding. A stream is a sequence of messages; each
// stream describes the record, list and map types it uses before the first value that needs
// them, and an interface value carries the registered name of its concrete type.
//
// Describing a record. A record lists its fields once, in declaration order, in a member
// template; the object stream, the JSON writer and test equality all read that one list:
//
//   struct Point {
//     double X = 0;
//     double Y = 0;
//     template <class V> void fields(V& v) {
//       v("X", "x", X);   // (stream name, JSON key, field); the stream uses the first and third
//       v("Y", "y", Y);
//     }
//   };
//
// The stream names must be string literals (the reader keeps views of them). A record must be
// default-constructible and list at least one field.
//
// Field types:
//   - bool; signed and unsigned integers of every width; enumerations, as their underlying type
//     (a signed value from the stream reads into any signed width, but a value outside the
//     receiving width is an error, so hold the other side's 64-bit "int" in an int64_t);
//   - float and double; std::complex<float> and std::complex<double>;
//   - std::string and std::pmr::string (text, bytes as held); std::string_view (text, read as a
//     view into the stream's bytes: only for values that do not outlive them); Bytes, i.e.
//     std::vector<uint8_t>, std::pmr::vector<uint8_t> and platform::List<uint8_t> (byte strings);
//   - records (held by value: always written, even when all their fields are zero);
//   - std::vector<T>, std::pmr::vector<T> and platform::List<T> (lists; an empty list is left
//     out of a record, and a list field that was not sent keeps what it holds, so a nil List
//     stays nil);
//   - std::array<T, N> (fixed arrays, always written); std::map<K, V> (always written, even
//     empty, in key order; a std::shared_ptr to a map that is null is an absent map);
//   - std::shared_ptr<T> of a concrete type T: a reference. The stream carries the pointee; a
//     null reference is left out of a record (and is an error as a list element or at the top
//     level); a reference to a zero number, text or list is left out as well and reads back null;
//     a reference read from the stream is always a newly made value (references are not shared);
//   - std::shared_ptr<I> of an interface I: an interface value, carrying a concrete type
//     registered with RegisterType. I is an interface when it is an abstract class, or when
//     StreamInterface<I> is specialised to true. A null pointer is an absent value;
//   - self-encoding types and held-value types (below).
//
// Self-encoding types. A type with both
//     platform::Error EncodeSelf(objstream::Bytes& out) const;      // fill out (it comes empty)
//     platform::Error DecodeSelf(std::span<const uint8_t> bytes);   // rebuild from them
// travels as one byte string holding what EncodeSelf produced, often a nested stream made with a
// Writer of its own (rungs and labels store themselves so). DecodeSelf gets a view into the
// reader's input, which stays valid as long as that input does (inside another DecodeSelf, for
// the rest of that call): copy what must outlive it. A field of such a type is
// left out when it is zero: when `bool IsZero() const` says so, or, without that member, when the
// type has a fields() list and all of those fields are zero; any other self-encoding value is
// always written. A nested stream that holds the next item of a long chain (a rung holds the next
// rung) need not be decoded from inside DecodeSelf: keeping the bytes and reading them after the
// call returns keeps the stack flat however long the chain is. A stream declares such a type in
// one of three forms, which a receiver may insist on; the first is the default, and a type names
// another one with
//     static constexpr objstream::SelfEncodingForm kSelfEncodingForm =
//         objstream::SelfEncodingForm::Binary;   // or ::Text
//
// Held-value types. A concrete type of interface values need not be a record: a class that
// holds one value of another kind (a number, a text, a byte string, a list, a map, an array, or
// a reference to one of them) and names it with
//     template <class V> void value(V& v) { v(Degrees); }
// travels as that value: inside an interface value after the singleton mark, under the
// predefined id of a number or text, and as a list, map or array type of its own name
// otherwise. It registers as a record does.
//
// Interfaces and the registry:
//
//   objstream::RegisterType<ladder_display::Block, ladder_display::GraphicElement>(
//       "*ladder_display.Block");
//
// registers a concrete type (a record, a self-encoding or a held-value type) under its stream
// name, as a value that std::shared_ptr<GraphicElement> fields may hold (more than one interface
// may be named, or none: the name is then only reserved for the type, as the file format's list
// of names asks).
// The registry is process-wide and keeps the order of registration (RegisteredNames). Registering
// a name again for the same type does nothing but add the interfaces named; registering a name
// for a second type, or a type under a second name, is a programming error: it is logged and
// ends the process. Register before the streams that need the names are read or written.
//
// Writing:
//
//   objstream::Writer w;
//   if (auto err = w.Write(value)) { ... }      // each Write is the next top-level value
//   const objstream::Bytes& bytes = w.Data();
//
// A writer defines each type once per stream, before the first value that needs it. A Write that
// fails leaves the stream as it was before the call.
//
// Reading:
//
//   objstream::Reader r(bytes);                 // the whole stream in memory, not copied
//   platform::Error err = r.Read(value);        // the next top-level value
//   if (objstream::IsEndOfStream(err)) { ... }  // no byte left before a message: the clean end
//
// A reader can make everything it reads in an Arena (UseArena), and can build only part of what
// a stream carries (Select, with a Selection) while still checking the rest.
//
// A sent record is matched to the receiving one by field name: fields the receiver lacks are
// skipped (walked through by their sent type description), fields the sender did not send keep
// what the receiving value holds (read into a fresh value, so their zero value). After an error
// the value must not be used. An error inside a value drops the rest of that message and the
// next Read starts at the next message (a caller can step over an unreadable value); an error in
// the framing (a bad message count, a stream cut off) is final and every later Read reports it.
//
// Untrusted input: the reader never allocates from a count before the bytes for it exist, bounds
// the nesting of values by wire::kMaxDepth (records, lists, maps, references, interfaces and
// self-encoding values; nested streams read on the same thread count on from their parent), and
// refuses a stream that would make more objects than its size can account for
// (wire::kMemoryPerInputByte). Both limits are reported as errors, like any malformed stream.
// The writer bounds nesting the same way, so a reference cycle is an error, not a crash.
//
// A writer or reader belongs to one thread. The registry may be read by several streams at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "objstream/arena.h"
#include "objstream/decoder.h"
#include "objstream/encoder.h"
#include "objstream/registry.h"
#include "objstream/selection.h"
#include "objstream/typedesc.h"
#include "objstream/wire.h"
#include "platform/error.h"
#include "platform/records.h"

namespace objstream {

namespace detail {

template <class C> std::shared_ptr<void> makeObject() {
  return platform::MakeRecord<C>();
}
template <class C> std::shared_ptr<void> makeObjectIn(const std::shared_ptr<Arena>& arena) {
  return std::allocate_shared<C>(ArenaAllocator<C>(arena));
}
template <class C> bool decodeObject(Decoder& d, TypeId id, void* object) {
  return decodeTop(d, id, *static_cast<C*>(object));
}
template <class C> bool encodeObject(Encoder& e, Bytes& b, const void* object) {
  return encodeTop(e, b, *static_cast<const C*>(object));
}
template <class C> TypeEntry entryFor(std::string_view name) {
  return TypeEntry{std::string(name), typeid(C),        &descOf<C>(),     sizeof(C),
                   &makeObject<C>,    &makeObjectIn<C>, &decodeObject<C>, &encodeObject<C>};
}
template <class C, class I> std::shared_ptr<I> upcastObject(std::shared_ptr<void>&& p) {
  return std::static_pointer_cast<C>(std::move(p));
}
template <class C, class I> Upcaster upcasterFor() {
  TypedUpcaster<I> typed = &upcastObject<C, I>;
  return reinterpret_cast<Upcaster>(typed);
}

} // namespace detail

// Writes top-level values into its own byte buffer, as one stream.
class Writer {
public:
  // Writes value as the next top-level value, with the type definitions it still needs.
  template <class T> platform::Error Write(const T& value) {
    return encoder_.WriteTop(detail::topDesc<T>(), [&](detail::Encoder& e, Bytes& message) {
      return detail::encodeTop(e, message, value);
    });
  }

  // Starts a top-level value of the self-encoding type T whose bytes, exactly length of them, the
  // caller appends after Data() once it has taken the stream; nothing more may be written on
  // this writer. A chain of values each holding the next one's stream (a rung list) is so
  // written from its end without copying every tail into each stream before it.
  template <class T> platform::Error WriteSelfEncodingStart(std::size_t length) {
    static_assert(detail::categoryOf<T>() == detail::Category::SelfEncoding,
                  "only a self-encoding value can be written in two steps");
    return encoder_.WriteSelfEncodingStart(detail::descOf<T>(), length);
  }

  // The stream so far.
  const Bytes& Data() const { return encoder_.Output(); }
  // Hands the stream over and starts an empty one (with no types defined).
  Bytes Take() { return encoder_.TakeOutput(); }

private:
  detail::Encoder encoder_;
};

// Reads top-level values from a stream held in memory (the bytes must outlive the reader).
class Reader {
public:
  explicit Reader(std::span<const uint8_t> stream) : decoder_(stream) {}

  // Reads the next top-level value into value. At the clean end of the stream the error is the
  // end-of-stream error (IsEndOfStream).
  template <class T> platform::Error Read(T& value) {
    return decoder_.ReadTop(
        [&](detail::Decoder& d, TypeId id) { return detail::decodeTop(d, id, value); });
  }

  // Reads the next top-level value, a list of E, handing each element to each(E&&) as soon as
  // it is read instead of keeping them in a list. each may answer a bool: false says that it let
  // the element go whole (kept no part of it), so that what the element took of the arena is
  // given back at once.
  template <class E, class F> platform::Error ReadEach(F&& each) {
    return decoder_.ReadTop(
        [&](detail::Decoder& d, TypeId id) { return detail::decodeEach<E>(d, id, each); });
  }

  // Bytes of the stream taken up by whole messages so far; where a second stream written right
  // after this one would start.
  std::size_t Consumed() const { return decoder_.Consumed(); }
  // Bytes of the stream read so far, inside a value too. A reader never looks back at them, so
  // a caller that keeps no view into them (no std::string_view fields, nothing a self-encoding
  // value kept) may let them go while a long value is still being read.
  std::size_t Position() const { return decoder_.Position(); }

  // Makes what the following reads make in the arena: the objects of interface values and
  // references (each keeps the arena alive), and the buffers of the standard library's
  // polymorphic containers read into (std::pmr::string, std::pmr::vector), which must not
  // outlive it. Nested streams that self-encoding values read themselves are not affected.
  void UseArena(std::shared_ptr<Arena> arena) { decoder_.UseArena(std::move(arena)); }

  // Builds only what the selection keeps (see Selection); it must outlive the reads.
  void Select(const Selection& selection) { decoder_.Select(&selection); }

private:
  detail::Decoder decoder_;
};

// True for the error a Reader answers at the clean end of its stream.
bool IsEndOfStream(const platform::Error& error);

// Registers Concrete under name as a value that std::shared_ptr<Interfaces>... may hold; with no
// interface named, the name is only reserved for the type.
template <class Concrete, class... Interfaces> void RegisterType(std::string_view name) {
  static_assert((std::is_base_of_v<Interfaces, Concrete> && ...),
                "a registered type must derive from each interface it is registered for");
  static_assert((detail::IsInterfaceType<Interfaces> && ...),
                "an interface is an abstract class or has StreamInterface specialised");
  static_assert(detail::categoryOf<Concrete>() == detail::Category::Record ||
                    detail::categoryOf<Concrete>() == detail::Category::SelfEncoding ||
                    detail::categoryOf<Concrete>() == detail::Category::Held,
                "a registered type is a record (with fields), a self-encoding type or a type "
                "that holds one value of another kind (value())");
  detail::registerConcrete(
      detail::entryFor<Concrete>(name),
      {detail::InterfaceOf{typeid(Interfaces), detail::upcasterFor<Concrete, Interfaces>()}...});
}

// The registered names, in the order in which they were first registered.
std::vector<std::string> RegisteredNames();

// A readable account of a stream: its type definitions and its values by their sent types
// (interface values by name, without looking at the registry; self-encoding bytes that hold a
// nested stream shown as that stream). For diagnostics and tests; an error for a malformed
// stream, as a Reader would report it.
platform::Result<std::string> DumpStream(std::span<const uint8_t> stream);

} // namespace objstream
