// Test support: fills a record from a JSON description of its stored fields, through the
// record's own field list, and reports every key that is missing, extra or out of order.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ast/exprast.h"

namespace record_json {

using Json = nlohmann::ordered_json;

struct Loader;

template <class T>
concept HasFields = requires(T& t, Loader& l) {
  t.fields(l);
};

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};

template <class T> void Load(const Json& j, T& out, const std::string& path);

// Visits a record's fields in order, loading each from the object's key of the same name.
struct Loader {
  const Json& object;
  std::string path;
  std::vector<std::string> names;

  template <class T> void operator()(const char* name, const char*, T& field) {
    names.push_back(name);
    if (!object.contains(name)) {
      ADD_FAILURE() << path << ": no stored field " << name;
      return;
    }
    Load(object[name], field, path + "." + name);
  }
};

template <class T> void Load(const Json& j, T& out, const std::string& path) {
  if constexpr (HasFields<T>) {
    ASSERT_TRUE(j.is_object()) << path;
    Loader loader{j, path, {}};
    out.fields(loader);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
      keys.push_back(it.key());
    }
    EXPECT_EQ(keys, loader.names) << path << ": stored fields differ from the record's";
  } else if constexpr (IsVector<T>::value) {
    out.clear();
    if (j.is_null()) {
      return;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
      typename T::value_type item{};
      Load(j[i], item, path + "[" + std::to_string(i) + "]");
      out.push_back(std::move(item));
    }
  } else if constexpr (IsShared<T>::value) {
    using U = typename T::element_type;
    if (j.is_null()) {
      out = nullptr;
    } else if constexpr (std::is_abstract_v<U>) {
      ADD_FAILURE() << path << ": the fixtures hold no parse-tree nodes here";
    } else {
      out = std::make_shared<U>();
      Load(j, *out, path);
    }
  } else {
    j.get_to(out);
  }
}

} // namespace record_json
