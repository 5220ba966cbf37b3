// Object stream selection: which values and fields a read builds, for a reader that needs only
// part of what a stream carries.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objstream/typedesc.h"

namespace objstream {

// A read with a selection (Reader::Select) builds interface values only of the concrete types it
// keeps, and fills a kept record type only in the fields listed for it (every field when none
// are). Everything else is still read and checked against its receiving type exactly as a full
// read would check it (kinds, integer ranges, registered names), so a stream that a full read
// refuses is refused here too; it is just not kept: an interface value of another type is left
// absent, a field that is not listed keeps what the receiving record holds.
class Selection {
public:
  template <class R> Selection& Keep(std::initializer_list<std::string_view> fields = {}) {
    built_.insert(typeid(R));
    if (fields.size() > 0) {
      static_assert(detail::categoryOf<R>() == detail::Category::Record,
                    "only a record has fields to select");
      std::vector<std::string>& names = fields_[&detail::descOf<R>()];
      names.assign(fields.begin(), fields.end());
    }
    return *this;
  }

  // Whether interface values of the concrete type are built.
  bool Builds(std::type_index type) const { return built_.count(type) > 0; }
  // The fields kept of a record type; null when all are.
  const std::vector<std::string>* KeptFields(const detail::TypeDesc* record) const {
    auto it = fields_.find(record);
    return it == fields_.end() ? nullptr : &it->second;
  }

private:
  std::unordered_set<std::type_index> built_;
  std::unordered_map<const detail::TypeDesc*, std::vector<std::string>> fields_;
};

} // namespace objstream
