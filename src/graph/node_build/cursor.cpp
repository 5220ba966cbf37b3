/*
 * Keeps the current object of an editor and turns it into edits and highlight marks. Insertions
 * and deletions are handed to the object under the cursor, and the cursor then moves to what was
 * inserted or to what the deletion answers. The two display methods share the work by kind: Dislay
 * marks rungs and element nodes, DislayFBD marks FBD blocks, pins and wires. Marks are placed from
 * the offsets and end points kept by the last drawing, so the diagram has to be drawn before its
 * cursor.
 */
#include "graph/node_build/cursor.h"

#include <algorithm>

#include "graph/ladder_display/primitives.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/rung_list.h"
#include "graph/pattern/pattern.h"

namespace node_build {

namespace {

using shape::DisplayGroup;
using shape::Point;

// A mark rectangle: drawn without a pen, outlined 1 unit wide.
shape::DisplayCmd markRect(Point position, double w, double h, const std::string& fill,
                           const char* opacity, double corner, const std::string& stroke) {
  shape::DisplayCmd cmd = ladder_display::prim::Rect(position, {w, h}, fill, stroke, opacity, 1);
  auto& r = std::get<shape::RectInfo>(cmd.Info);
  r.Rx = corner;
  r.Ry = corner;
  return cmd;
}

// Where an element was last drawn: its area's corner moved by its pen offset.
Point drawnCorner(const ladder_display::GraphicElement* element) {
  if (!element) {
    return Point{};
  }
  shape::AreaInfo a = element->GetArea();
  Point o = element->GetPenOffset();
  return Point{a.X + o.X, a.Y + o.Y};
}

bool isBranchPiece(const std::string& type) {
  return type == "BranchFirst" || type == "BranchSecond" || type == "BranchDown" ||
         type == "BranchUp";
}

shape::DisplayList oneMark(const char* name, DisplayGroup primitives) {
  shape::DisplayList out;
  out.List.push_back(shape::Group(name, std::move(primitives)));
  return out;
}

} // namespace

bool Cursor::Insert(const EditablePtr& object, const BlockNodePtr& listHead) {
  // The kind of the new object picks the path; anything but an element node or a rung is refused
  // and leaves the cursor where it was.
  if (auto node = std::dynamic_pointer_cast<GraphicNode>(object)) {
    return InsertNode(node, listHead);
  }
  if (auto rung = std::dynamic_pointer_cast<BlockNode>(object)) {
    return InsertBlock(rung, listHead);
  }
  return false;
}

bool Cursor::InsertNode(const GraphicNodePtr& node, const BlockNodePtr&) {
  EditablePtr cur = Get();
  bool linked = false;
  if (auto at = std::dynamic_pointer_cast<GraphicNode>(cur)) {
    linked = at->Insert(node);
  } else if (auto rung = std::dynamic_pointer_cast<BlockNode>(cur)) {
    // At a rung the element goes to the start of its graph; the sentinel holds no program.
    linked = !rung->Pre.expired() && rung->Head && rung->Head->Insert(node);
  }
  // The cursor moves only once the node is linked, so a refused insertion keeps the old position.
  if (linked) {
    Cur = node;
  }
  return linked;
}

bool Cursor::InsertBlock(const BlockNodePtr& rung, const BlockNodePtr& listHead) {
  // A cursor on a pin, on a wire or on nothing yields no rung, and the insertion is refused.
  BlockNodePtr at = LookupBlock(listHead);
  if (!at || !at->Insert(rung)) {
    return false;
  }
  Cur = rung;
  return true;
}

BlockNodePtr Cursor::LookupBlock(const BlockNodePtr& listHead) const {
  EditablePtr cur = Get();
  if (auto rung = std::dynamic_pointer_cast<BlockNode>(cur)) {
    return rung;
  }
  if (auto node = std::dynamic_pointer_cast<GraphicNode>(cur)) {
    return GetParentBlock(*node, listHead);
  }
  return nullptr;
}

EditablePtr Cursor::Delete(const BlockNodePtr& listHead) {
  EditablePtr cur = Get();
  if (!cur) {
    Cur.reset();
    return nullptr;
  }
  // The local cur keeps the object alive while it unlinks itself. The answer becomes the new
  // position even when it is null; a pin answers its block, so deleting at a pin only moves the
  // cursor there.
  EditablePtr next = cur->Delete(listHead);
  Cur = next;
  return next;
}

shape::DisplayList Cursor::Dislay() const {
  EditablePtr cur = Get();
  if (auto rung = std::dynamic_pointer_cast<BlockNode>(cur)) {
    shape::AreaInfo a = rung->GetArea();
    Point c = drawnCorner(rung->Item.get());
    DisplayGroup marks;
    // A frame too small to hold the mark gets the group alone.
    if (a.W > 30 && a.H > 0) {
      // With c.X = 0 and a.W = 1000, this strip spans x = 5 to 55 and the body below starts at 90
      // with width 970. The test for W above 30 keeps that width positive.
      marks.push_back(markRect(Point{c.X + 5, c.Y}, 50, a.H, pattern::BlockCursorMarkFillColor,
                               "0.3", 0, pattern::BlockCursorMarkStrokeColor));
      marks.push_back(markRect(Point{c.X + 90, c.Y}, a.W - 30, a.H,
                               pattern::BlockCursorBodyFillColor, "0.3", 1,
                               pattern::BlockCursorBodyStrokeColor));
    }
    return oneMark(kBlockCursor, std::move(marks));
  }
  auto node = std::dynamic_pointer_cast<GraphicNode>(cur);
  // Pins and wires get no mark here; DislayFBD draws theirs.
  if (!node) {
    return shape::DisplayList{};
  }
  shape::AreaInfo a = node->GetArea();
  Point c = drawnCorner(node->Item.get());
  if (node->IsFBBlock()) {
    // Inset 30 at both sides and raised by 6: a block 180 wide at x = 0 is marked from 30 to 150.
    return oneMark(kFBCursor, DisplayGroup{markRect(Point{c.X + 30, c.Y - 6}, a.W - 60, a.H,
                                                    pattern::FBCursorFillColor, "0.3", 1,
                                                    pattern::FBCursorStrokeColor)});
  }
  // Tested before the general case, because a branch piece is marked only by a bar 12 wide at its
  // left edge. With height 120 the bar runs from 12 to 108 below the corner.
  if (isBranchPiece(node->GetLadderType())) {
    return oneMark(kBranchCursor, DisplayGroup{markRect(Point{c.X, c.Y + 12}, 12, a.H - 24,
                                                        pattern::ElementCursorFillColor, "0.5", 1,
                                                        pattern::ElementCursorStrokeColor)});
  }
  // Inset 12 on all four sides, so a 120 by 120 element gets a 96 by 96 mark.
  return oneMark(kLDCursor, DisplayGroup{markRect(Point{c.X + 12, c.Y + 12}, a.W - 24, a.H - 24,
                                                  pattern::ElementCursorFillColor, "0.5", 1,
                                                  pattern::ElementCursorStrokeColor)});
}

shape::DisplayList Cursor::DislayFBD() const {
  EditablePtr cur = Get();
  if (auto node = std::dynamic_pointer_cast<GraphicNode>(cur)) {
    // Ladder elements are left to Dislay.
    if (!node->IsFBD()) {
      return shape::DisplayList{};
    }
    shape::AreaInfo a = node->GetArea();
    Point c = drawnCorner(node->Item.get());
    return oneMark(kFBCursor, DisplayGroup{markRect(Point{c.X + 30, c.Y}, a.W - 60, a.H,
                                                    pattern::FBCursorFillColor, "0.3", 1,
                                                    pattern::FBCursorStrokeColor)});
  }
  if (auto pin = std::dynamic_pointer_cast<ConnectNode>(cur)) {
    shape::CircleInfo circle;
    // The same centre that ConnectNode::In tests, with a radius equal to its reach of 5, so the
    // mark covers about the area that takes the click.
    circle.Position =
        Point{pin->Item.Pos.X + pin->Item.Offset.X, pin->Item.Pos.Y + pin->Item.Offset.Y};
    circle.R = 5;
    circle.Color = pattern::FBCursorFillColor;
    circle.Opacity = "0.7";
    circle.StColor = pattern::FBCursorStrokeColor;
    circle.StWidth = 1;
    return oneMark(kConnectCursor, DisplayGroup{shape::Primitive(std::move(circle))});
  }
  if (auto wire = std::dynamic_pointer_cast<EdgeInfo>(cur)) {
    // The end points the segments kept from the wire's last drawing.
    DisplayGroup lines;
    for (const auto& segment : wire->Path) {
      if (!segment) {
        continue;
      }
      shape::LineInfo line;
      // These points are already in display coordinates, so no offset is added. A wire without
      // segments still yields its group, empty.
      line.Start = segment->Item.From;
      line.End = segment->Item.To;
      line.Color = pattern::FBCursorStrokeColor;
      line.LineW = 1;
      line.Opacity = "0.7";
      lines.push_back(shape::Primitive(std::move(line)));
    }
    return oneMark(kEdgeCursor, std::move(lines));
  }
  return shape::DisplayList{};
}

std::string GetCurBlockPos(const EditablePtr& cur, const BlockNodePtr& listHead) {
  auto at = std::dynamic_pointer_cast<BlockNode>(cur);
  if (!at) {
    return "nil";
  }
  // Rungs are matched by number; a later match replaces an earlier one.
  std::string result = "nil";
  for (const BlockNode* rung = listHead.get(); rung; rung = rung->Next.get()) {
    if (rung->BlockID != at->BlockID) {
      continue;
    }
    // In a list of the sentinel and rungs 1, 2 and 3, the answers are "head", "middle" and "tail";
    // a single rung is "headtail". The sentinel has no Pre and stays "nil".
    BlockNodePtr pre = rung->Pre.lock();
    if (!pre) {
      result = "nil";
    } else if (pre == listHead) {
      result = rung->Next ? "head" : "headtail";
    } else {
      result = rung->Next ? "middle" : "tail";
    }
  }
  return result;
}

void DeleteFirstConnectNode(std::vector<Cursor>& list) {
  auto pin = std::find_if(list.begin(), list.end(), [](const Cursor& c) {
    return std::dynamic_pointer_cast<ConnectNode>(c.Get()) != nullptr;
  });
  // One call removes at most one pin and keeps the order of the other cursors; a list without pins
  // is unchanged.
  if (pin != list.end()) {
    list.erase(pin);
  }
}

} // namespace node_build
