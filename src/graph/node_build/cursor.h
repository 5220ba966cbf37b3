// The editing cursor: where new elements and rungs go, where deletions start, and the mark that
// shows the page where the user stands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/interfaces.h"

namespace node_build {

// The names of the marks a cursor draws.
inline constexpr const char* kBlockCursor = "BlockCursor";
inline constexpr const char* kFBCursor = "FBCursor";
inline constexpr const char* kBranchCursor = "BranchCursor";
inline constexpr const char* kLDCursor = "LDCursor";
inline constexpr const char* kConnectCursor = "ConnectCursor";
inline constexpr const char* kEdgeCursor = "EdgeCursor";

// The cursor stands on an element node, a rung, a label, an FBD pin or an FBD wire, or on
// nothing. It does not own what it stands on: the document does.
class Cursor {
public:
  Cursor() = default;
  explicit Cursor(const EditablePtr& cur) : Cur(cur) {}

  // What the cursor stands on; null when nothing (or when that is gone).
  EditablePtr Get() const { return Cur.lock(); }
  void Set(const EditablePtr& cur) { Cur = cur; }

  // Links a new element node or rung in at the cursor (listHead is the list's sentinel). When
  // it answers true the cursor stands on the new object; otherwise nothing changed.
  bool Insert(const EditablePtr& object, const BlockNodePtr& listHead);
  // An element goes in at the cursor's node, or at the start of the cursor's rung; never into
  // the sentinel, nor at a label, pin or wire.
  bool InsertNode(const GraphicNodePtr& node, const BlockNodePtr& listHead);
  // A rung goes in at the cursor's rung, or at the rung of the cursor's node.
  bool InsertBlock(const BlockNodePtr& rung, const BlockNodePtr& listHead);
  // The rung the cursor stands on or the rung of its node; null for anything else.
  BlockNodePtr LookupBlock(const BlockNodePtr& listHead) const;
  // Deletes what the cursor stands on and moves the cursor where the deletion says; answers
  // the new position (null when the cursor stood on nothing).
  EditablePtr Delete(const BlockNodePtr& listHead);

  // The ladder mark, placed where the element or frame under the cursor was last drawn: zero or
  // one group.
  shape::DisplayList Dislay() const;
  // The FBD mark: a box, a pin or a wire.
  shape::DisplayList DislayFBD() const;

  std::weak_ptr<Editable> Cur;

  // A cursor is never stored (a document file keeps only where it stood, as two numbers), so it
  // lists no stored field; its stream name is only reserved, as the file format's list asks.
  template <class V> void fields(V&) {}
};

// The cursor rung's place in the list, for the page: "nil" (not on a real rung), "head",
// "middle", "tail", or "headtail" for the only rung.
std::string GetCurBlockPos(const EditablePtr& cur, const BlockNodePtr& listHead);

// Removes the first entry that stands on a pin; the others keep their order.
void DeleteFirstConnectNode(std::vector<Cursor>& list);

} // namespace node_build
