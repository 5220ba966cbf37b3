/*
 * Turns YAML text into a YamlNode tree and back by way of yaml-cpp. Reading loads the document
 * first and then copies it recursively under limits on depth and node count, giving up at the
 * first error. Writing walks the tree and feeds an emitter. Standard exceptions raised on either
 * path are caught in ParseYaml and EmitYaml and come back as errors with the prefix "yaml: ".
 */
#include "platform/yaml_file.h"

#include <cctype>
#include <exception>
#include <yaml-cpp/yaml.h>

namespace platform {

namespace {

// Monitor files are a mapping of a sequence of small mappings; these bounds leave room for any
// hand-written file and stop alias bombs and runaway nesting.
constexpr int maxDepth = 64;
constexpr std::size_t maxNodes = 200'000;

// Serves one document: nodes runs on through the whole recursion, so a subtree reached through
// several aliases counts again at each of them.
struct Converter {
  std::size_t nodes = 0;

  Result<YamlNode> convert(const YAML::Node& in, int depth) {
    // The root has depth 0, so a node at depth 64 still passes and one at depth 65 ends the
    // conversion.
    if (depth > maxDepth) {
      return Error("yaml: document nested too deeply");
    }
    if (++nodes > maxNodes) {
      return Error("yaml: document too large");
    }
    YamlNode out;
    switch (in.Type()) {
    case YAML::NodeType::Scalar:
      out.kind = YamlNode::Kind::Scalar;
      out.scalar = in.Scalar();
      return out;
    case YAML::NodeType::Sequence:
      out.kind = YamlNode::Kind::Sequence;
      for (const auto& item : in) {
        Result<YamlNode> child = convert(item, depth + 1);
        if (!child) {
          return child.TakeError();
        }
        out.items.push_back(std::move(*child));
      }
      return out;
    case YAML::NodeType::Map:
      out.kind = YamlNode::Kind::Mapping;
      for (const auto& entry : in) {
        // A null key such as "~" is not a scalar to yaml-cpp, so its entry is skipped as well.
        if (!entry.first.IsScalar()) {
          continue;
        }
        Result<YamlNode> child = convert(entry.second, depth + 1);
        if (!child) {
          return child.TakeError();
        }
        out.Add(entry.first.Scalar(), std::move(*child));
      }
      return out;
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
      return out;
    }
    return out;
  }
};

// A key made of letters, digits and "_" that no YAML reader takes for a boolean or a null stays
// plain, so that a file reads like the hand-written ones ("Type:", not "\"Type\":").
bool plainKey(const std::string& key) {
  // The first character must be a letter, so "1st" and "_x" are quoted.
  if (key.empty() || !std::isalpha(static_cast<unsigned char>(key[0]))) {
    return false;
  }
  for (char c : key) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
      return false;
    }
  }
  std::string lower;
  for (char c : key) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The comparison is made in lower case, so "No" and "NULL" are quoted too, while "Note" stays
  // plain.
  for (const char* word : {"y", "n", "yes", "no", "on", "off", "true", "false", "null"}) {
    if (lower == word) {
      return false;
    }
  }
  return true;
}

void emit(YAML::Emitter& em, const YamlNode& node) {
  switch (node.kind) {
  case YamlNode::Kind::Null:
    em << YAML::Null;
    return;
  case YamlNode::Kind::Scalar:
    em << YAML::DoubleQuoted << node.scalar;
    return;
  case YamlNode::Kind::Sequence:
    em << YAML::BeginSeq;
    for (const auto& item : node.items) {
      emit(em, item);
    }
    em << YAML::EndSeq;
    return;
  case YamlNode::Kind::Mapping:
    em << YAML::BeginMap;
    for (const auto& value : node.items) {
      const std::string& key = value.key;
      em << YAML::Key;
      if (!plainKey(key)) {
        // The quoting applies to the next scalar only, here the key; the value gets its own style
        // in the recursive call.
        em << YAML::DoubleQuoted;
      }
      em << key << YAML::Value;
      emit(em, value);
    }
    em << YAML::EndMap;
    return;
  }
}

} // namespace

YamlNode YamlNode::Text(std::string text) {
  YamlNode n;
  n.kind = Kind::Scalar;
  n.scalar = std::move(text);
  return n;
}

YamlNode YamlNode::Sequence() {
  YamlNode n;
  n.kind = Kind::Sequence;
  return n;
}

YamlNode YamlNode::Mapping() {
  YamlNode n;
  n.kind = Kind::Mapping;
  return n;
}

// Appends without looking for an equal key, so a repeated key is kept and Find returns the earlier
// entry.
void YamlNode::Add(std::string entryKey, YamlNode value) {
  value.key = std::move(entryKey);
  items.push_back(std::move(value));
}

const YamlNode* YamlNode::Find(std::string_view key) const {
  if (kind != Kind::Mapping) {
    return nullptr;
  }
  for (const auto& item : items) {
    if (item.key == key) {
      return &item;
    }
  }
  return nullptr;
}

Result<YamlNode> ParseYaml(std::string_view text) {
  try {
    YAML::Node root = YAML::Load(std::string(text));
    Converter converter;
    return converter.convert(root, 0);
  } catch (const std::exception& e) {
    return Error(std::string("yaml: ") + e.what());
  }
}

Result<std::string> EmitYaml(const YamlNode& node) {
  try {
    YAML::Emitter em;
    emit(em, node);
    // The emitter records misuse in its own state instead of throwing, so it has to be asked
    // before its text is used.
    if (!em.good()) {
      return Error("yaml: " + em.GetLastError());
    }
    std::string out = em.c_str();
    out += '\n';
    return out;
  } catch (const std::exception& e) {
    return Error(std::string("yaml: ") + e.what());
  }
}

} // namespace platform
