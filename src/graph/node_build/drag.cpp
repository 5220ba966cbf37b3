// Moving blocks with the pointer, the grid snap at the end of a move, and the test whether the
// place under a block is taken.
#include <algorithm>
#include <cmath>

#include "graph/node_build/graphic_node.h"

namespace node_build {

namespace {

// A cell weighing more than this holds a block (each block adds 80 to a cell of weight 1;
// wires add 2, so forty of them crossing one cell would count too).
constexpr std::int64_t takenWeight = 80;

} // namespace

double SnapToGrid(double v) {
  // + 0.0 turns the -0 of values in (-30, 0] into 0, which prints as "0".
  return std::ceil(v / graph::GridCellSize) * graph::GridCellSize + 0.0;
}

void GraphicNode::placeAt(double x, double y, const shape::AreaInfo& size) {
  SetArea(shape::AreaInfo{x, y, size.W, size.H, size.Scale});
}

void GraphicNode::DragMoveAbs(double x, double y) {
  placeAt(x, y, GetArea());
}

void GraphicNode::DragEndAbs(double x, double y) {
  placeAt(SnapToGrid(x), SnapToGrid(y), GetArea());
}

void GraphicNode::DragMoveOffset(double dx, double dy) {
  placeAt(OrgArea.X + dx, OrgArea.Y + dy, OrgArea);
}

void GraphicNode::DragEndOffset(double dx, double dy) {
  placeAt(OrgArea.X + SnapToGrid(dx), OrgArea.Y + SnapToGrid(dy), OrgArea);
}

bool GraphicNode::IsDragArea(const graph::GridMap& gridMap, double, double) const {
  shape::AreaInfo a = GetArea();
  const std::int64_t firstCol = graph::GridCoord(a.X) - 1;
  const std::int64_t lastCol = graph::GridCoord(a.X + a.W) + 1;
  const std::int64_t firstRow = graph::GridCoord(a.Y) - 1;
  const std::int64_t lastRow = graph::GridCoord(a.Y + a.H) + 1;
  if (lastCol < firstCol || lastRow < firstRow) {
    return false;
  }
  // Areas come from document files: an area of absurd size is tested through the map's
  // entries, which are few, instead of cell by cell. Both give the same answer.
  const auto cols = static_cast<double>(lastCol - firstCol + 1);
  const auto rows = static_cast<double>(lastRow - firstRow + 1);
  if (cols * rows > static_cast<double>(std::max<std::size_t>(gridMap.EntryCount(), 4096))) {
    bool taken = false;
    gridMap.ForEachEntry([&](const graph::GridIndex& g, std::int64_t weight) {
      taken = taken || (weight > takenWeight && g.X >= firstCol && g.X <= lastCol &&
                        g.Y >= firstRow && g.Y <= lastRow);
    });
    return taken;
  }
  for (std::int64_t col = firstCol; col <= lastCol; ++col) {
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      if (gridMap.WeightValue(graph::GridIndex{col, row}) > takenWeight) {
        return true;
      }
    }
  }
  return false;
}

bool GraphicNode::IsDragAreaAbs(const graph::GridMap& gridMap, double x, double y) const {
  return IsDragArea(gridMap, x, y);
}

} // namespace node_build
