/*
 * Turns monitor files, the firmware image's symbol table and the page's JSON into lists of
 * entries, and back. getSymbols joins the first two: parseMonitorConfig yields names and types,
 * symbolIndex yields addresses, and a name without a symbol is marked missing rather than refused.
 * saveSymbol writes names and types only, since the rest is worked out again at the next
 * getSymbols. Parsing stops at the first bad entry and returns its error, so callers never get a
 * partial list.
 */
#include "monitor/symbols.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/elf_symbols.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/out.h"
#include "platform/yaml_file.h"

namespace monitor {

namespace {

using platform::Error;
using platform::Result;
using platform::YamlNode;

// A monitor file lists a handful of variables; anything near this is not one.
constexpr std::size_t maxMonitorFileBytes = 16 * 1024 * 1024;

// A text field: a scalar's text, or empty for a null; a sequence or mapping is a type error.
Result<std::string> textField(const YamlNode* node, std::string_view key) {
  // A key that is absent arrives as a null pointer and counts the same as an explicit null.
  if (!node || node->kind == YamlNode::Kind::Null) {
    return std::string();
  }
  if (node->kind != YamlNode::Kind::Scalar) {
    return Error("yaml: " + std::string(key) + " is not a text");
  }
  return node->scalar;
}

Result<DataEntrie> dataEntrie(const YamlNode& node) {
  // An empty list item becomes an entry without a name, which getSymbols later marks missing; it
  // is not an error.
  if (node.kind == YamlNode::Kind::Null) {
    return DataEntrie{};
  }
  if (node.kind != YamlNode::Kind::Mapping) {
    return Error("yaml: a data entry is not a mapping");
  }
  auto name = textField(node.Find("Name"), "Name");
  if (!name) {
    return name.TakeError();
  }
  auto type = textField(node.Find("DataType"), "DataType");
  if (!type) {
    return type.TakeError();
  }
  return DataEntrie{std::move(*name), std::move(*type)};
}

// The first value of each symbol name, in table order; nameless symbols never match.
std::unordered_map<std::string, std::uint64_t>
symbolIndex(const std::vector<platform::ElfSymbol>& symbols) {
  std::unordered_map<std::string, std::uint64_t> index;
  for (const auto& s : symbols) {
    if (!s.Name.empty()) {
      // emplace leaves an existing key alone: with "count" at 0x100 and later at 0x200, the index
      // keeps 0x100. Assigning through the key would let the last one win.
      index.emplace(s.Name, s.Value);
    }
  }
  return index;
}

} // namespace

Result<MonitorConfig> parseMonitorConfig(std::string_view text) {
  auto root = platform::ParseYaml(text);
  if (!root) {
    return root.TakeError();
  }
  MonitorConfig config;
  if (root->kind == YamlNode::Kind::Mapping) {
    auto type = textField(root->Find("Type"), "Type");
    if (!type) {
      return type.TakeError();
    }
    config.Type = std::move(*type);
    if (const YamlNode* entries = root->Find("DataEntries")) {
      if (entries->kind == YamlNode::Kind::Sequence) {
        for (const auto& item : entries->items) {
          auto entry = dataEntrie(item);
          if (!entry) {
            return entry.TakeError();
          }
          config.DataEntries.push_back(std::move(*entry));
        }
      } else if (entries->kind != YamlNode::Kind::Null) {
        // A null DataEntries passes as an empty list; a scalar or a mapping ends here.
        return Error("yaml: DataEntries is not a list");
      }
    }
  } else if (root->kind != YamlNode::Kind::Null) {
    return Error("yaml: a monitor file is a mapping");
  }
  // Checked last, so a malformed entry is reported before a wrong Type. An empty document also
  // ends here, because its Type was never filled.
  if (config.Type != "monitor") {
    return Error("invalid monitor file");
  }
  return config;
}

Result<std::vector<SymbolEntry>> getSymbols(const std::string& path, const std::string& elfPath) {
  // The image comes first and its failure is not fatal: index stays empty, and the loop below then
  // marks each entry missing.
  auto symbols = platform::ReadElfSymbols(elfPath);
  std::unordered_map<std::string, std::uint64_t> index;
  if (symbols) {
    index = symbolIndex(*symbols);
  } else {
    platform::Println("Skipping ELF");
  }
  auto text = platform::ReadWholeFile(path, maxMonitorFileBytes);
  if (!text) {
    return text.TakeError();
  }
  auto config = parseMonitorConfig(*text);
  if (!config) {
    return config.TakeError();
  }
  std::vector<SymbolEntry> entries;
  entries.reserve(config->DataEntries.size());
  for (auto& d : config->DataEntries) {
    SymbolEntry e;
    e.Name = std::move(d.Name);
    e.Ty = std::move(d.DataType);
    // The lookup must use e.Name, because d.Name was moved from just above.
    auto found = e.Name.empty() ? index.end() : index.find(e.Name);
    e.Missing = found == index.end();
    // found may be dereferenced only when the name was found. Missing is what tells the cases
    // apart: a symbol whose value is 0 has the same Addr but is not missing.
    e.Addr = e.Missing ? 0 : found->second;
    entries.push_back(std::move(e));
  }
  return entries;
}

Error saveSymbol(const std::string& path, const std::vector<SymbolEntry>& entries) {
  YamlNode root = YamlNode::Mapping();
  root.Add("Type", YamlNode::Text("monitor"));
  YamlNode list = YamlNode::Sequence();
  for (const auto& e : entries) {
    YamlNode item = YamlNode::Mapping();
    item.Add("Name", YamlNode::Text(e.Name));
    item.Add("DataType", YamlNode::Text(e.Ty));
    list.items.push_back(std::move(item));
  }
  // Attached only once it is full, because the list is moved into root and can't be filled through
  // this variable afterwards.
  root.Add("DataEntries", std::move(list));
  auto text = platform::EmitYaml(root);
  if (!text) {
    return Error("can't update yaml");
  }
  // Reached only with the complete text in hand, so a failure to emit leaves the file untouched.
  return platform::ReplaceFile(path, *text, 0644);
}

Result<bool> checkSymbol(const std::string& name, const std::string& elfPath) {
  // Read before the name is looked at, so an unreadable image is an error even for an empty name.
  auto symbols = platform::ReadElfSymbols(elfPath);
  if (!symbols) {
    return symbols.TakeError();
  }
  // ELF symbol tables can hold nameless symbols, which an empty name would otherwise match.
  if (name.empty()) {
    return false;
  }
  for (const auto& s : *symbols) {
    if (s.Name == name) {
      return true;
    }
  }
  return false;
}

Result<std::string> symbolsJson(const std::vector<SymbolEntry>& entries) {
  return platform::ToJson(entries, 48 * entries.size() + 2);
}

Result<std::vector<SymbolEntry>> parseSymbolsJson(std::string_view text) {
  // The page sends a flat array of flat objects; deeper nesting is refused before it is built.
  constexpr int maxDepth = 16;
  // A type of its own, so that the handler below can tell this refusal from the library's parse
  // errors.
  struct TooDeep {};
  nlohmann::json doc;
  try {
    // The callback runs during parsing, so throwing from it stops the work at once: an array
    // nested 20 deep is given up on the way in, not after the tree is built. Returning true keeps
    // the value.
    doc = nlohmann::json::parse(text.begin(), text.end(),
                                [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                  if (depth > maxDepth) {
                                    throw TooDeep{};
                                  }
                                  return true;
                                });
  } catch (const TooDeep&) {
    return Error("json: nested too deeply");
  } catch (const nlohmann::json::exception& e) {
    return Error(std::string("json: ") + e.what());
  }
  if (!doc.is_array()) {
    return Error("json: not an array of symbol entries");
  }
  std::vector<SymbolEntry> entries;
  for (const auto& item : doc) {
    if (!item.is_object()) {
      return Error("json: a symbol entry is not an object");
    }
    // Addr is not taken from the page and stays 0 even when the object carries such a key; only
    // getSymbols fills it in.
    SymbolEntry e;
    // Each key is paired with a pointer to its field, so both texts go through the same checks and
    // the assignment lands in e.
    for (auto [key, field] : {std::pair<const char*, std::string*>{"name", &e.Name},
                              std::pair<const char*, std::string*>{"ty", &e.Ty}}) {
      auto it = item.find(key);
      if (it == item.end() || it->is_null()) {
        continue;
      }
      if (!it->is_string()) {
        return Error(std::string("json: ") + key + " is not a text");
      }
      *field = it->get<std::string>();
    }
    auto missing = item.find("missing");
    // Only a real true or false is taken; the text "true" or the number 1 is refused.
    if (missing != item.end() && !missing->is_null()) {
      if (!missing->is_boolean()) {
        return Error("json: missing is not true or false");
      }
      e.Missing = missing->get<bool>();
    }
    // Entries keep the page's order, and duplicates are not merged.
    entries.push_back(std::move(e));
  }
  return entries;
}

} // namespace monitor
