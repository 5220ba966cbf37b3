// YAML documents as a plain tree of texts, parsed and written through yaml-cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// One YAML node. Scalars keep their text as written (a number stays its digits), so a reader
// that wants a text gets exactly what the file says.
struct YamlNode {
  enum class Kind { Null, Scalar, Sequence, Mapping };

  Kind kind = Kind::Null;
  std::string scalar;
  // A sequence's items, or a mapping's values in file order (a key that is not a scalar is
  // dropped on reading).
  std::vector<YamlNode> items;
  // The key this node stands under, when it is a value of a mapping.
  std::string key;

  static YamlNode Text(std::string text);
  static YamlNode Sequence();
  static YamlNode Mapping();

  // The first entry of a mapping with this key, or nullptr.
  const YamlNode* Find(std::string_view key) const;
  void Add(std::string key, YamlNode value);
};

// Parses the first document of the text (an empty text is a Null node). Aliases are expanded;
// a document deeper or larger than a sane configuration file is refused rather than expanded.
Result<YamlNode> ParseYaml(std::string_view text);

// Writes the tree in block style with every scalar double-quoted, so each text reads back as the
// same text whatever it looks like (numbers, "true", "~", leading blanks).
Result<std::string> EmitYaml(const YamlNode& node);

} // namespace platform
