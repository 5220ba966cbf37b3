/*
 * Gathers the numbers in use into one bit table, which is handed over when collection ends. Ids,
 * elements with their pins, and labels all end in mark, so they can be added in any order and
 * repeats change nothing.
 */
#include "graph/diagram/text_ids.h"

#include <charconv>
#include <utility>

#include "graph/ladder_display/fb.h"
#include "graph/node_build/rung_list.h"

namespace diagram {

void TextIdTable::mark(std::size_t n) {
  if (n >= kMaxRebuiltTextIdNumber) {
    return;
  }
  // The table grows only as far as needed: marking 5 in an empty one gives six slots, the first
  // five false.
  if (n >= used_.size()) {
    used_.resize(n + 1, false);
  }
  used_[n] = true;
}

void TextIdTable::AddId(std::string_view id) {
  if (std::optional<std::size_t> n = node_build::TextIdNumber(id)) {
    mark(*n);
  }
}

void TextIdTable::AddElement(const ladder_display::GraphicElement* element) {
  if (!element) {
    return;
  }
  AddId(element->GetLadderTextId());
  const auto* box = dynamic_cast<const ladder_display::FBBox*>(element);
  if (!box) {
    return;
  }
  for (const auto* pins : {&box->Input, &box->Output, &box->Inout_In}) {
    for (const ladder_display::VarDef& pin : *pins) {
      AddId(pin.Id);
    }
  }
  if (box->Ret) {
    AddId(box->Ret->Id);
  }
}

void TextIdTable::AddLabel(const ladder_display::Txt& label) {
  AddId(label.TextId);
  if (!label.TextId.starts_with("FB_NAME#")) {
    return;
  }
  std::string_view text = label.Text;
  std::size_t underscore = text.rfind('_');
  if (underscore == std::string_view::npos) {
    return;
  }
  std::string_view digits = text.substr(underscore + 1);
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole tail must be digits: "A_2_7" marks 7, while "A_", "A_7b" and a number too big for
  // size_t mark nothing.
  if (!digits.empty() && ec == std::errc{} && end == digits.data() + digits.size()) {
    mark(n);
  }
}

} // namespace diagram
