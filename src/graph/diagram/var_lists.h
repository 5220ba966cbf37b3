// The four variable lists of a unit (inputs, outputs, in-out and local variables) and the edits
// the page makes to them row by row. Both documents keep the lists as their fields InputList,
// OutputList, InOutList and LocalList and edit them through these functions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "graph/diagram/diagram.h"
#include "graph/shape/shape.h"

namespace diagram {

// The kind words of the lists; a VarId is a kind word, "#" and a number.
inline constexpr const char* kInputKind = "in";
inline constexpr const char* kOutputKind = "out";
inline constexpr const char* kInOutKind = "inout";
inline constexpr const char* kLocalKind = "local";

// What a new entry holds as its name and type until the page sets them.
inline constexpr const char* kNewVariableText = "???";

// Printed, with the word, for a kind word that names none of the four lists; the page's own
// requests always use one of them.
inline constexpr const char* kUnknownListLine = "Error: no variable list of the kind:";
// Printed, with the key, for a change whose key lacks the id's number or the field's name.
inline constexpr const char* kShortKeyLine = "Error: a variable field key needs three pieces:";

// The list of the kind word among a document's four; null (after kUnknownListLine) for any other
// word. Doc is any record with the four list fields.
template <class Doc> VarDefs* ListOfKind(Doc& doc, std::string_view kind);

// The number a new entry of the list takes: the lowest that no entry's id ends in. Ids are read
// after their last "#"; a piece that is not a number counts as 0. Below 255 this is the lowest
// free number of 0 to 254; with all of those taken it is the lowest free number from 255 on, so
// that no two entries share an id.
std::int64_t getFreeIndex(const VarDefs& list);

// Appends kind#0 to an empty list whatever the anchor; otherwise puts a new entry right after
// the first entry whose id is anchor, and changes nothing when there is none. A new entry's
// name and type are "???".
void AddMember(VarDefs& list, const std::string& kind, const std::string& anchor);

// Removes the first entry whose id is id; nothing when none is.
void RemoveMember(VarDefs& list, const std::string& id);

// The type of the first label whose text is the given text, or none.
using LabelTypeOf = std::function<std::optional<std::string>(const std::string& text)>;

// key is the entry's kind word, "#", its number, "#" and the field: "type" takes the value as
// the type; "name" takes it as the name, and the type of the first label that shows that text
// (the empty type when none does), so a variable typed into a pin's label gets the pin's type.
// Any other field, an id no entry has, or a key of fewer than three pieces (after
// kShortKeyLine) changes nothing.
void ChangeMember(VarDefs& list, const std::string& key, const std::string& value,
                  const LabelTypeOf& labelType);

// The list as the page reads it: one entry {id, name, type} per variable, in list order; an
// empty list is written "[]".
shape::VarDefList ListReply(const VarDefs& list);

namespace detail {
void reportUnknownKind(std::string_view kind);
}

template <class Doc> VarDefs* ListOfKind(Doc& doc, std::string_view kind) {
  if (kind == kInputKind) {
    return &doc.InputList;
  }
  if (kind == kOutputKind) {
    return &doc.OutputList;
  }
  if (kind == kInOutKind) {
    return &doc.InOutList;
  }
  if (kind == kLocalKind) {
    return &doc.LocalList;
  }
  detail::reportUnknownKind(kind);
  return nullptr;
}

} // namespace diagram
