// Object stream registry: the process-wide table of concrete types that travel in interfaces.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "objstream/arena.h"
#include "objstream/typedesc.h"
#include "objstream/wire.h"

namespace objstream::detail {

class Decoder;
class Encoder;

// One registered concrete type. Entries live as long as the process and never move.
struct TypeEntry {
  std::string name;
  std::type_index type;
  const TypeDesc* desc;
  std::size_t size; // what one value costs the reader's memory budget
  std::shared_ptr<void> (*make)();
  // The same, in an arena that the object keeps alive.
  std::shared_ptr<void> (*makeIn)(const std::shared_ptr<Arena>&);
  // Reads a value of the sent type id into the concrete object (as the content of an interface).
  bool (*decode)(Decoder&, TypeId, void*);
  // Writes the concrete object as the content of an interface value.
  bool (*encode)(Encoder&, Bytes&, const void*);
};

// Turns a newly made concrete object into a pointer to one of its interfaces. Stored type-erased;
// the reader casts it back to the signature of the interface it reads into.
using Upcaster = void (*)();
template <class I> using TypedUpcaster = std::shared_ptr<I> (*)(std::shared_ptr<void>&&);

struct InterfaceOf {
  std::type_index interface;
  Upcaster upcast;
};

// Adds entry with the interfaces it may be stored as, or adds those interfaces to the entry
// already registered for the same name and type. A name taken by another type, or a type
// registered under another name, ends the process.
void registerConcrete(TypeEntry entry, std::initializer_list<InterfaceOf> interfaces);

// The entry of a concrete type, or null when the type is not registered.
const TypeEntry* findByType(std::type_index type);

struct NameLookup {
  const TypeEntry* entry = nullptr; // null: the name is not registered
  Upcaster upcast = nullptr;        // null: the type is not registered for that interface
};
NameLookup findByName(std::string_view name, std::type_index interface);

} // namespace objstream::detail
