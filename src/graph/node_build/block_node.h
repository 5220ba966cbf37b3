// A rung of a ladder program: an entry of the doubly linked rung list, holding the rung's graph
// from its head node, its labels and its frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graph/event/event.h"
#include "graph/ladder_display/graphic_element.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/interfaces.h"
#include "graph/node_build/read_ahead.h"
#include "graph/node_build/txt_node.h"
#include "graph/widget/widget.h"
#include "objstream/wire.h"
#include "platform/error.h"

namespace node_build {

class BlockNode;
using BlockNodePtr = std::shared_ptr<BlockNode>;

// Ownership: a rung owns its head node (and through it the rung graph), its labels, its frame
// and, through Next, the rungs after it; Pre is a back-link that does not own.
class BlockNode final : public event::ListenerBase,
                        public event::Event,
                        public widget::Widget,
                        public Editable,
                        public Graphic,
                        public std::enable_shared_from_this<BlockNode> {
public:
  BlockNode() = default;
  BlockNode(const BlockNode&) = delete;
  BlockNode& operator=(const BlockNode&) = delete;
  // Releases the rungs after this one without recursing along the list.
  ~BlockNode() override;

  // Widget: the frame element's area (not Area). Draw gives the frame, then the rung's nodes with
  // their connectors and its labels, drawn with a pen 90 right of and 40 below the rung's
  // origin at scale 1 (block_node_layout.cpp).
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const override;
  // Inside the frame element's area moved by its pen offset.
  bool In(const shape::Point& p) const override;
  void SetArea(const shape::AreaInfo& area) override;

  // Listener: a point inside the frame is answered (true) whatever the event; a click there
  // also sends "MoveCursor" with the rung. Registered before its nodes and labels, the rung is
  // asked after them, so it takes only clicks that no node or label of it holds.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;
  BlockNode* GetData() { return this; }

  // Every label of the rung whose text id is textId takes the text, in list order. Answers
  // false; the callers do not use the answer.
  bool RefreshText(const std::string& textId, const std::string& text);

  // Withdraws the rung, every node of its graph and every label from the clicks of the topic:
  // what leaves a diagram must not answer clicks any more.
  void UnRegisterRung(const std::string& topic);

  // Places the rung's graph and grows Area to hold it; Area never shrinks
  // (block_node_layout.cpp).
  void Layout();

  // Editable: the rung list edits (rung_list.cpp). Insert links a new rung in after this one, or
  // before it for a rung made to go above; Delete unlinks this rung, renumbers the list and
  // answers the rung that takes the cursor. The sentinel is never removed.
  EditablePtr Delete(const std::shared_ptr<BlockNode>& listHead) override;
  void DeleteFBD() override {}
  bool Insert(const EditablePtr& object) override;

  // Graphic.
  int IsDragable() const override { return IsDrag; }

  // The stored form: a nested stream of the number, the comment, the frame, the graph from Head
  // (LinkData), the labels (TxtData) and, when there is one, the next rung in the same form, so
  // the whole list from this rung is one value. Reading rebuilds the list from this rung on and
  // registers every rung, node and label for clicks; a damaged rung ends the list at the rung
  // before it. The rung must be owned by a shared pointer to be registered.
  platform::Error EncodeSelf(objstream::Bytes& out) const;
  platform::Error DecodeSelf(std::span<const uint8_t> bytes);

  // The rung's number: 0 for the list's sentinel, 1, 2 ... after it.
  std::int64_t BlockID = 0;
  GraphicNodePtr Head;
  // Every label of the rung, in insertion order.
  std::vector<TxtNodePtr> TxtList;
  std::string Comment;
  // The frame, type "Block" or "BlockUp".
  ladder_display::ElementPtr Item;
  std::weak_ptr<BlockNode> Pre;
  BlockNodePtr Next;
  // The rung's extent as its layout computed it; distinct from the frame's area.
  shape::AreaInfo Area;
  int IsDrag = 0;

private:
  // Where the last layout and the last drawing of the rung found its records (see ReadAhead).
  ReadAhead layoutReads_;
  ReadAhead drawReads_;
};

} // namespace node_build
