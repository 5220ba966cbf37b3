/*
 * Keeps one process-wide table of concrete types, found by stream name or by C++ type, with the
 * interfaces each may be held as. Registration takes the lock exclusively and either adds an entry
 * to both indexes or extends the existing one; lookups share the lock and hand out pointers into
 * the table that are used after it is released. A name and a type pair one to one, and a clash
 * ends the process.
 */
#include "objstream/registry.h"

#include <cstdlib>
#include <deque>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objstream/objstream.h"
#include "platform/logger.h"

namespace objstream {

namespace {

// Together with std::equal_to<>, is_transparent lets byName be searched with a string_view without
// building a std::string.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Registered {
  detail::TypeEntry entry;
  std::vector<std::pair<std::type_index, detail::Upcaster>> interfaces;
};

// The process-wide registry. Entries are never removed, so pointers to them stay valid.
struct Registry {
  std::shared_mutex lock;
  // A deque, because appending to it never moves existing elements, which both indexes and callers
  // point at.
  std::deque<Registered> entries; // in order of registration
  std::unordered_map<std::string, Registered*, StringHash, std::equal_to<>> byName;
  std::unordered_map<std::type_index, Registered*> byType;
};

Registry& registry() {
  static Registry r;
  return r;
}

[[noreturn]] void conflict(const std::string& what) {
  platform::Log("objstream: conflicting registration:", what);
  std::abort();
}

} // namespace

std::vector<std::string> RegisteredNames() {
  Registry& r = registry();
  std::shared_lock guard(r.lock);
  std::vector<std::string> names;
  names.reserve(r.entries.size());
  for (const Registered& e : r.entries) {
    names.push_back(e.entry.name);
  }
  return names;
}

namespace detail {

void registerConcrete(TypeEntry entry, std::initializer_list<InterfaceOf> interfaces) {
  Registry& r = registry();
  std::unique_lock guard(r.lock);
  Registered* reg = nullptr;
  // A known name with the same type falls through to the interface merge below; a new name must
  // also bring a new type.
  if (auto byName = r.byName.find(entry.name); byName != r.byName.end()) {
    reg = byName->second;
    if (reg->entry.type != entry.type) {
      conflict("the name \"" + entry.name + "\" is already registered for the type " +
               reg->entry.desc->name);
    }
  } else if (auto byType = r.byType.find(entry.type); byType != r.byType.end()) {
    conflict("the type " + entry.desc->name + " is already registered as \"" +
             byType->second->entry.name + "\", not as \"" + entry.name + "\"");
  } else {
    // The entry has been moved from here on, so both index keys are read from the stored copy.
    reg = &r.entries.emplace_back(Registered{std::move(entry), {}});
    r.byName.emplace(reg->entry.name, reg);
    r.byType.emplace(reg->entry.type, reg);
  }
  for (const InterfaceOf& added : interfaces) {
    bool known = false;
    for (const auto& have : reg->interfaces) {
      known = known || have.first == added.interface;
    }
    if (!known) {
      reg->interfaces.emplace_back(added.interface, added.upcast);
    }
  }
}

const TypeEntry* findByType(std::type_index type) {
  Registry& r = registry();
  std::shared_lock guard(r.lock);
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : &it->second->entry;
}

NameLookup findByName(std::string_view name, std::type_index interface) {
  Registry& r = registry();
  std::shared_lock guard(r.lock);
  NameLookup found;
  auto it = r.byName.find(name);
  if (it == r.byName.end()) {
    return found;
  }
  // A known name not registered for this interface still yields its entry, with upcast left as
  // NameLookup initialises it.
  found.entry = &it->second->entry;
  for (const auto& known : it->second->interfaces) {
    if (known.first == interface) {
      found.upcast = known.second;
    }
  }
  return found;
}

} // namespace detail
} // namespace objstream
