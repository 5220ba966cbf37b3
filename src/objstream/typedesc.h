// Object stream type kinds: how a C++ type travels, and the description a writer defines it by.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "objstream/wire.h"
#include "platform/error.h"
#include "platform/list.h"

namespace objstream {

// Specialise to std::true_type for a base class that travels as an interface value although it
// is not abstract. Abstract classes are interfaces without it.
template <class T> struct StreamInterface : std::false_type {};

// The three forms in which a type that writes its own bytes is declared in a stream. The bytes
// travel alike in all three; a receiver may expect its own form. A self-encoding type names its
// form in a member
//     static constexpr objstream::SelfEncodingForm kSelfEncodingForm = ...;
// and is of the first form without it.
enum class SelfEncodingForm { Own, Binary, Text };

namespace detail {

// A visitor that accepts every field; used only to detect a fields() member template.
struct AnyFieldVisitor {
  template <class K, class F> void operator()(std::string_view, const K&, F&) {}
};

template <class T>
concept HasFields = requires(T& t, AnyFieldVisitor& v) {
  t.fields(v);
};

template <class T>
concept SelfEncodingType = requires(const T& c, T& m, Bytes& out, std::span<const uint8_t> in) {
  { c.EncodeSelf(out) } -> std::same_as<platform::Error>;
  { m.DecodeSelf(in) } -> std::same_as<platform::Error>;
};

// A concrete type of interface values that is not a record: it holds one value of another kind
// (a number, a text, a list, a map, an array, a byte string, a reference to one of them) and
// names it in a member template, as a record names its fields:
//     template <class V> void value(V& v) { v(Degrees); }
struct AnyValueVisitor {
  template <class F> void operator()(F&) {}
};

template <class T>
concept HeldValueType = requires(T& t, AnyValueVisitor& v) {
  t.value(v);
};

template <class T>
concept HasSelfEncodingForm = requires {
  { T::kSelfEncodingForm } -> std::convertible_to<SelfEncodingForm>;
};

template <class T>
concept HasIsZero = requires(const T& t) {
  { t.IsZero() } -> std::convertible_to<bool>;
};

template <class T>
inline constexpr bool IsInterfaceType = std::is_polymorphic_v<T> &&
                                        (std::is_abstract_v<T> || StreamInterface<T>::value);

template <class T> struct SeqTraits : std::false_type {};
template <class E, class A> struct SeqTraits<std::vector<E, A>> : std::true_type {
  using Elem = E;
};
template <class E> struct SeqTraits<platform::List<E>> : std::true_type { using Elem = E; };

// A list type other than std::vector with the standard allocator shares that one's description.
template <class T> struct CanonicalList : std::true_type {};
template <class E, class A>
struct CanonicalList<std::vector<E, A>> : std::is_same<A, std::allocator<E>> {};
template <class E> struct CanonicalList<platform::List<E>> : std::false_type {};
template <class T> inline constexpr bool IsCanonicalList = CanonicalList<T>::value;

template <class T> struct ArrayTraits : std::false_type {};
template <class E, std::size_t N> struct ArrayTraits<std::array<E, N>> : std::true_type {
  using Elem = E;
  static constexpr std::size_t Size = N;
};

template <class T> struct MapTraits : std::false_type {};
template <class K, class V, class C, class A>
struct MapTraits<std::map<K, V, C, A>> : std::true_type {
  using Key = K;
  using Value = V;
};

template <class T> struct PtrTraits : std::false_type {};
template <class T> struct PtrTraits<std::shared_ptr<T>> : std::true_type { using Pointee = T; };

template <class T> struct ComplexTraits : std::false_type {};
template <class F> struct ComplexTraits<std::complex<F>> : std::true_type { using Part = F; };

// How a C++ type travels.
enum class Category {
  Bool,
  Int,
  Uint,
  Float,
  Complex,
  String,
  ByteString,
  Interface,
  Pointer,
  List,
  Array,
  Map,
  SelfEncoding,
  Held,
  Record,
  Unsupported,
};

template <class T>
inline constexpr bool IsText =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::pmr::string> ||
    std::is_same_v<T, std::string_view>;
template <class T>
inline constexpr bool IsByteString =
    std::is_same_v<T, Bytes> || std::is_same_v<T, platform::List<uint8_t>> ||
    std::is_same_v<T, std::pmr::vector<uint8_t>>;

template <class T> constexpr Category categoryOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return Category::Bool;
  } else if constexpr (std::is_enum_v<T>) {
    return std::is_signed_v<std::underlying_type_t<T>> ? Category::Int : Category::Uint;
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char> &&
                       !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                       !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>) {
    return std::is_signed_v<T> ? Category::Int : Category::Uint;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    return Category::Float;
  } else if constexpr (ComplexTraits<T>::value) {
    return Category::Complex;
  } else if constexpr (IsText<T>) {
    return Category::String;
  } else if constexpr (IsByteString<T>) {
    return Category::ByteString;
  } else if constexpr (PtrTraits<T>::value) {
    return IsInterfaceType<typename PtrTraits<T>::Pointee> ? Category::Interface
                                                           : Category::Pointer;
  } else if constexpr (SeqTraits<T>::value) {
    return Category::List;
  } else if constexpr (ArrayTraits<T>::value) {
    return Category::Array;
  } else if constexpr (MapTraits<T>::value) {
    return Category::Map;
  } else if constexpr (SelfEncodingType<T>) {
    return Category::SelfEncoding;
  } else if constexpr (HeldValueType<T>) {
    return Category::Held;
  } else if constexpr (HasFields<T>) {
    return Category::Record;
  } else {
    return Category::Unsupported;
  }
}

// The type a reference finally points at (references to references fold away).
template <class T> struct Deref { using Type = T; };
template <class T>
requires(categoryOf<T>() == Category::Pointer) struct Deref<T> {
  using Type = typename Deref<typename PtrTraits<T>::Pointee>::Type;
};
template <class T> using DerefT = typename Deref<T>::Type;

// True when a value of T is laid out as a record value at the top level and inside interface
// values; everything else is preceded by the singleton mark 0 there.
template <class T> constexpr bool travelsAsRecord() {
  return categoryOf<DerefT<T>>() == Category::Record;
}

// What a writer defines a type by; one per C++ type (references share their pointee's).
struct TypeDesc;
struct FieldDesc {
  std::string name;
  const TypeDesc* type;
};

struct TypeDesc {
  enum class Kind { Predefined, Struct, Slice, Array, Map, SelfEncoding };

  // A predefined kind; bits is the receiving width of a number (0: any), iface the receiving
  // interface of an interface value.
  explicit TypeDesc(TypeId predefined, std::string typeName, int widthBits = 0,
                    const std::type_info* interfaceType = nullptr)
      : kind(Kind::Predefined), predefinedId(predefined), name(std::move(typeName)),
        bits(widthBits), iface(interfaceType) {}
  template <class T> explicit TypeDesc(std::type_identity<T>);
  // A type of its own name laid out as another (a held list, map or array).
  TypeDesc(std::string typeName, const TypeDesc& layout)
      : kind(layout.kind), name(std::move(typeName)), elem(layout.elem), key(layout.key),
        length(layout.length) {}
  TypeDesc(const TypeDesc&) = delete;
  TypeDesc& operator=(const TypeDesc&) = delete;

  Kind kind = Kind::Predefined;
  TypeId predefinedId = 0; // for Predefined
  std::string name;        // the name inside its definition; readers ignore it
  const TypeDesc* elem = nullptr;
  const TypeDesc* key = nullptr;
  int64_t length = 0;
  int bits = 0;                                  // Predefined numbers: the receiving width
  const std::type_info* iface = nullptr;         // Predefined interface: the receiving interface
  SelfEncodingForm form = SelfEncodingForm::Own; // SelfEncoding
  // SelfEncoding: hands bytes to a new value of the type, as reading one would, and drops it.
  platform::Error (*checkSelf)(std::span<const uint8_t>) = nullptr;

  // A record's fields, listed on first use so that recursive records can describe themselves.
  const std::vector<FieldDesc>& Fields() const {
    std::call_once(once_, [this] {
      if (listFields_) {
        listFields_(fields_);
      }
    });
    return fields_;
  }

private:
  void (*listFields_)(std::vector<FieldDesc>&) = nullptr;
  mutable std::once_flag once_;
  mutable std::vector<FieldDesc> fields_;
};

// Counts one level of nesting for as long as it lives, on a writer or a reader (both have Enter
// and Leave); ok() is false when the level was refused for being too deep.
template <class Codec> class NestGuard {
public:
  explicit NestGuard(Codec& c) : c_(c), ok_(c.Enter()) {}
  ~NestGuard() {
    if (ok_) {
      c_.Leave();
    }
  }
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;
  bool ok() const { return ok_; }

private:
  Codec& c_;
  bool ok_;
};

// The unqualified name of a C++ type, for type definitions.
std::string typeNameOf(const std::type_info& type);
const TypeDesc& predefinedDesc(TypeId id);

template <class T> const TypeDesc& descOf();

struct FieldDescCollector {
  std::vector<FieldDesc>& out;
  template <class K, class F> void operator()(std::string_view name, const K&, F&) {
    out.push_back(FieldDesc{std::string(name), &descOf<F>()});
  }
};

template <class T> void listFieldsOf(std::vector<FieldDesc>& out) {
  static_assert(std::is_default_constructible_v<T>, "a record must be default-constructible");
  T probe{};
  FieldDescCollector collector{out};
  probe.fields(collector);
}

template <class T> platform::Error checkSelfEncoded(std::span<const uint8_t> bytes) {
  T probe{};
  return probe.DecodeSelf(bytes);
}

template <class T> TypeDesc::TypeDesc(std::type_identity<T>) {
  constexpr Category c = categoryOf<T>();
  if constexpr (c == Category::List) {
    kind = Kind::Slice;
    elem = &descOf<typename SeqTraits<T>::Elem>();
    name = "[]" + elem->name;
  } else if constexpr (c == Category::Array) {
    kind = Kind::Array;
    elem = &descOf<typename ArrayTraits<T>::Elem>();
    length = int64_t(ArrayTraits<T>::Size);
    name = "[" + std::to_string(length) + "]" + elem->name;
  } else if constexpr (c == Category::Map) {
    kind = Kind::Map;
    key = &descOf<typename MapTraits<T>::Key>();
    elem = &descOf<typename MapTraits<T>::Value>();
    name = "map[" + key->name + "]" + elem->name;
  } else if constexpr (c == Category::SelfEncoding) {
    kind = Kind::SelfEncoding;
    name = typeNameOf(typeid(T));
    if constexpr (HasSelfEncodingForm<T>) {
      form = T::kSelfEncodingForm;
    }
    checkSelf = &checkSelfEncoded<T>;
  } else if constexpr (c == Category::Record) {
    kind = Kind::Struct;
    name = typeNameOf(typeid(T));
    listFields_ = &listFieldsOf<T>;
  } else {
    static_assert(c != Category::Unsupported, "this type cannot travel in the object stream");
  }
}

// Finds the description of the value a held-value type holds.
struct HeldDescProbe {
  const TypeDesc* desc = nullptr;
  template <class F> void operator()(F&) {
    constexpr Category held = categoryOf<DerefT<F>>();
    static_assert(held != Category::Record && held != Category::SelfEncoding &&
                      held != Category::Held && held != Category::Interface &&
                      held != Category::Unsupported,
                  "a held value is a number, a text, a byte string, a list, a map, an array or "
                  "a reference to one (a record lists fields; a self-encoding type is "
                  "registered itself)");
    desc = &descOf<F>();
  }
};

// A held-value type travels as the value it holds: a number or a text under its predefined id;
// a list, map or array as a type of its own, named after the holding type.
template <class T> const TypeDesc& heldTypeDesc() {
  static_assert(std::is_default_constructible_v<T>, "a held-value type must be "
                                                    "default-constructible");
  T probe{};
  HeldDescProbe found;
  probe.value(found);
  if (found.desc->kind == TypeDesc::Kind::Predefined) {
    return *found.desc;
  }
  static const TypeDesc own{typeNameOf(typeid(T)), *found.desc};
  return own;
}

// The description of a number kind in its receiving width.
template <class T> const TypeDesc& numberDesc() {
  constexpr Category c = categoryOf<T>();
  constexpr int bits = int(sizeof(T) * 8);
  if constexpr (c == Category::Int) {
    static const TypeDesc desc(wire::kInt, "int", bits);
    return desc;
  } else if constexpr (c == Category::Uint) {
    static const TypeDesc desc(wire::kUint, "uint", bits);
    return desc;
  } else if constexpr (c == Category::Float) {
    static const TypeDesc desc(wire::kFloat, "float64", bits);
    return desc;
  } else {
    static const TypeDesc desc(wire::kComplex, "complex128", bits / 2);
    return desc;
  }
}

// The description of T. Predefined kinds share one description per id and receiving width;
// references are their pointee's; an interface is the predefined interface kind, one per
// receiving interface.
template <class T> const TypeDesc& descOf() {
  constexpr Category c = categoryOf<T>();
  if constexpr (c == Category::Bool) {
    return predefinedDesc(wire::kBool);
  } else if constexpr (c == Category::Int || c == Category::Uint || c == Category::Float ||
                       c == Category::Complex) {
    return numberDesc<T>();
  } else if constexpr (c == Category::String) {
    return predefinedDesc(wire::kString);
  } else if constexpr (c == Category::ByteString) {
    return predefinedDesc(wire::kBytes);
  } else if constexpr (c == Category::Interface) {
    static const TypeDesc desc(wire::kInterface, "interface", 0,
                               &typeid(typename PtrTraits<T>::Pointee));
    return desc;
  } else if constexpr (c == Category::Pointer) {
    return descOf<typename PtrTraits<T>::Pointee>();
  } else if constexpr (c == Category::Held) {
    static const TypeDesc& desc = heldTypeDesc<T>();
    return desc;
  } else if constexpr (!IsCanonicalList<T>) {
    return descOf<std::vector<typename SeqTraits<T>::Elem>>(); // one list type, however held
  } else {
    static const TypeDesc desc{std::type_identity<T>{}};
    return desc;
  }
}

} // namespace detail
} // namespace objstream
