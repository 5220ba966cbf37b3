/*
 * Draws a label as one text command, with alignment derived from its text id.
 */
#include "graph/ladder_display/txt.h"

#include "graph/pattern/pattern.h"

namespace ladder_display {

std::string TextAlignFor(const std::string& textId) {
  // "FB_IN#0#3" gives "FB_IN"; without a "#", find returns npos and the whole id is compared.
  std::string kind = textId.substr(0, textId.find('#'));
  if (kind == "FB_IN" || kind == "FB_INOUT_IN") {
    return "end";
  }
  if (kind == "FB_OUT" || kind == "Function_Ret") {
    return "start";
  }
  return "center";
}

shape::DisplayList Txt::Draw(const drawpen::AbstractPen& pen) {
  // Set before the early return, so a label that draws nothing still has its pen offset updated.
  Offset = pen.GetPoint(shape::Point{0, 0});
  if (TextId.find('#') == std::string::npos) {
    return shape::DisplayList{};
  }
  shape::TextInfo t;
  t.Id = TextId;
  t.Position = pen.GetPoint(shape::Point{Pos.X, Pos.Y});
  shape::Size size = pen.GetSize(shape::Size{Pos.W, Pos.H});
  t.W = size.W;
  t.H = size.H;
  t.Str = Text;
  t.FontSize = 12;
  t.Color = pattern::TextColor;
  t.StWidth = 0;
  t.StColor = pattern::TextColor;
  t.TextAlign = TextAlignFor(TextId);
  shape::DisplayList out;
  out.List.push_back(shape::Primitive(std::move(t)));
  return out;
}

} // namespace ladder_display
