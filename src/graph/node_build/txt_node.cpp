/*
 * Implements the text label that hangs on a graph node: hit test, click, drawing and text refresh.
 * The label refers to its node weakly, so each use of the node locks Parent first and copes with
 * it being gone. RefreshText carries a new text from the label on to the box pins that share its
 * id.
 */
#include "graph/node_build/txt_node.h"

#include <array>
#include <string_view>

#include "graph/ladder_display/fb.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/item_select.h"

namespace node_build {

namespace {

// The first pin of the list whose id is textId takes the text.
bool refreshPin(std::vector<ladder_display::VarDef>& pins, const std::string& textId,
                const std::string& text) {
  for (auto& pin : pins) {
    if (pin.Id == textId) {
      pin.Var.At = text;
      return true;
    }
  }
  return false;
}

// The function word of the box kinds whose pins show label texts: the ladder words, and the
// same words with "_FBD" on the FBD canvas. Null for any other type.
const char* functionWordOf(const std::string& type) {
  static constexpr std::array<std::string_view, 5> ladder = {"FB", "Class", "Method", "Action",
                                                             "Function"};
  static constexpr std::array<std::string_view, 5> fbd = {"FB_FBD", "Class_FBD", "Method_FBD",
                                                          "Action_FBD", "Function_FBD"};
  for (std::string_view w : ladder) {
    if (type == w) {
      return "Function";
    }
  }
  for (std::string_view w : fbd) {
    if (type == w) {
      return "Function_FBD";
    }
  }
  return nullptr;
}

} // namespace

bool TxtNode::In(const shape::Point& p) const {
  double x0 = Item.Pos.X + Item.Offset.X;
  double y0 = Item.Pos.Y + Item.Offset.Y;
  return InBounds(p, x0, x0 + Item.Pos.W, y0, y0 + Item.Pos.H);
}

bool TxtNode::Update(const std::string& topic, const std::string& name,
                     const event::EventPtr& payload) {
  return AnswerClick(*this, topic, name, payload, MoveCursorEvent);
}

shape::DisplayList TxtNode::Draw(const drawpen::AbstractPen& pen) {
  auto parent = Parent.lock();
  if (parent && parent->IsDrag != 0) {
    return shape::DisplayList{};
  }
  return Item.Draw(pen);
}

// Nothing is removed; the answer is the label's node, or null when that node no longer exists.
EditablePtr TxtNode::Delete(const std::shared_ptr<BlockNode>&) {
  return Parent.lock();
}

bool TxtNode::RefreshText(const std::string& textId, const std::string& text) {
  if (Item.TextId != textId) {
    return false;
  }
  // The label takes the text before the parent is looked at, so a false answer can still mean that
  // the label changed.
  Item.Text = text;
  auto parent = Parent.lock();
  if (!parent) {
    return false;
  }
  const char* functionWord = functionWordOf(parent->GetLadderType());
  auto* box = dynamic_cast<ladder_display::FBBox*>(parent->Item.get());
  if (!functionWord || !box) {
    return false;
  }
  // Each refreshPin call stands before the "||", so it runs even when an earlier list already took
  // the text. An id found in both Input and Output therefore updates a pin in each.
  bool updated = refreshPin(box->Input, textId, text);
  updated = refreshPin(box->Output, textId, text) || updated;
  updated = refreshPin(box->Inout_In, textId, text) || updated;
  // The result pin counts only when the box's own Type is the function word of its canvas:
  // "Function" under a ladder parent, "Function_FBD" under an FBD one. A parent of type "FB"
  // passes the check above, but its Ret is updated only if the box's Type is "Function".
  if (box->Type == functionWord && box->Ret && box->Ret->Id != ladder_display::kVoidResult &&
      box->Ret->Id == textId) {
    box->Ret->Var.At = text;
    updated = true;
  }
  return updated;
}

} // namespace node_build
