#include "graph/diagram/var_lists.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/out.h"

namespace diagram {

namespace {

// The number after an id's last "#": 0 for a piece that is not a decimal number, none for one
// outside what an id can hold.
std::optional<std::int64_t> idNumber(std::string_view id) {
  std::string_view piece = id.substr(id.rfind('#') + 1);
  std::int64_t n = 0;
  const char* begin = piece.data();
  const char* end = begin + piece.size();
  if (piece.size() > 1 && piece[0] == '+' && piece[1] != '-') {
    ++begin;
  }
  auto [ptr, ec] = std::from_chars(begin, end, n);
  if (ec == std::errc::result_out_of_range) {
    return std::nullopt;
  }
  if (piece.empty() || ec != std::errc{} || ptr != end) {
    return 0;
  }
  return n;
}

VarDef newEntry(const std::string& kind, std::int64_t number) {
  VarDef entry;
  entry.VarId = kind + "#" + std::to_string(number);
  entry.Var.Name = kNewVariableText;
  entry.Var.Type = kNewVariableText;
  return entry;
}

VarDefs::iterator findEntry(VarDefs& list, std::string_view id) {
  return std::find_if(list.begin(), list.end(),
                      [id](const VarDef& entry) { return entry.VarId == id; });
}

} // namespace

namespace detail {
void reportUnknownKind(std::string_view kind) {
  platform::Println(kUnknownListLine, kind);
}
} // namespace detail

std::int64_t getFreeIndex(const VarDefs& list) {
  // The lowest free number is at most the number of entries, so larger ones can be passed over.
  std::vector<bool> used(list.size() + 1, false);
  for (const VarDef& entry : list) {
    std::optional<std::int64_t> n = idNumber(entry.VarId);
    if (n && *n >= 0 && std::uint64_t(*n) < used.size()) {
      used[std::size_t(*n)] = true;
    }
  }
  return std::int64_t(std::find(used.begin(), used.end(), false) - used.begin());
}

void AddMember(VarDefs& list, const std::string& kind, const std::string& anchor) {
  if (list.empty()) {
    list.push_back(newEntry(kind, 0));
    return;
  }
  auto at = findEntry(list, anchor);
  if (at == list.end()) {
    return;
  }
  std::int64_t number = getFreeIndex(list);
  list.insert(at + 1, newEntry(kind, number));
}

void RemoveMember(VarDefs& list, const std::string& id) {
  auto at = findEntry(list, id);
  if (at != list.end()) {
    list.erase(at);
  }
}

void ChangeMember(VarDefs& list, const std::string& key, const std::string& value,
                  const LabelTypeOf& labelType) {
  std::size_t first = key.find('#');
  std::size_t second = first == std::string::npos ? first : key.find('#', first + 1);
  if (second == std::string::npos) {
    platform::Println(kShortKeyLine, key);
    return;
  }
  // The field is the third piece alone: a key with more pieces names none of the fields.
  std::size_t third = key.find('#', second + 1);
  std::string_view field = std::string_view(key).substr(
      second + 1, third == std::string::npos ? std::string_view::npos : third - second - 1);
  auto at = findEntry(list, std::string_view(key).substr(0, second));
  if (at == list.end()) {
    return;
  }
  if (field == "type") {
    at->Var.Type = value;
  } else if (field == "name") {
    std::optional<std::string> type = labelType ? labelType(value) : std::nullopt;
    at->Var.Type = type.value_or("");
    at->Var.Name = value;
  }
}

shape::VarDefList ListReply(const VarDefs& list) {
  shape::VarDefList reply;
  reply.List = platform::List<shape::LocalCmd>::Make();
  for (const VarDef& entry : list) {
    reply.List.push_back(shape::LocalCmd{entry.VarId, entry.Var.Name, entry.Var.Type});
  }
  return reply;
}

} // namespace diagram
