// The FBD document: one Function Block Diagram program unit in a diagram window. Boxes stand
// where the user puts them on a canvas with a 30-unit grid; their labels and pins follow them,
// and wires are routed around them. The document listens on the window's topic and turns the
// page's pointer, palette drag and key events into edits by its interaction state.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graph/diagram/diagram.h"
#include "graph/diagram/document_file.h"
#include "graph/event/event.h"
#include "graph/execution_order.h"
#include "graph/fbd/route_memo.h"
#include "graph/ladder_code/code_list.h"
#include "graph/ladder_code/fb_import.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/link_data.h"
#include "graph/node_build/txt_node.h"
#include "graph/route/component_map.h"
#include "graph/route/weight_map.h"
#include "graph/widget/widget.h"
#include "platform/error.h"

namespace fbd {

using node_build::ConnectNodePtr;
using node_build::EdgeInfoPtr;
using node_build::GraphicNodePtr;
using node_build::GridPathPtr;
using node_build::TxtNodePtr;

// The commands the document registers for, in registration order.
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kEdit = "edit";
inline constexpr const char* kSelectInput = "selectinput";
inline constexpr const char* kMoveCursor = "MoveCursor";
inline constexpr const char* kDragMove = "dragmove";
inline constexpr const char* kDragEnd = "dragend";
inline constexpr const char* kMouseDown = "mousedown";
inline constexpr const char* kMouseMove = "mousemove";
inline constexpr const char* kMouseUp = "mouseup";
inline constexpr const char* kLine = "line";
inline constexpr const char* kEsc = "esc";
inline constexpr const char* kSelectLine = "SelectLine";
inline constexpr const char* kIsInBlank = "isinblank";

// What the document sends.
inline constexpr const char* kWinUpdate = "winupdate";
inline constexpr const char* kInputSelect = "InputSelect";
inline constexpr const char* kItemSelect = "ItemSelect";

// The interaction states.
inline constexpr const char* kEditMode = "EditMode";
inline constexpr const char* kMoveMode = "MoveMode";
inline constexpr const char* kDragMode = "DragMode";
inline constexpr const char* kConnectWait = "ConnectWait";
inline constexpr const char* kConnectReady = "ConnectReady";

// The diagnostic lines.
inline constexpr const char* kDragMoveLine = "ActDragMove-------";
inline constexpr const char* kRetIdLine = "this.Ret.Id:";
inline constexpr const char* kRetPosLine = "RetPos0004:";

// The refusal of a palette id that names no library item (or names the placeholder entry): such
// a box could never be selected or deleted.
inline constexpr const char* kNoSuchBlock = "the palette id names no library block";

// The editing state of the canvas: every label, pin and wire, the selection, the interaction
// state and the two grid maps.
struct V2Info {
  // Box name labels, pin labels and result labels, in creation order.
  std::vector<TxtNodePtr> TxtList;
  // Every pin, in creation order.
  std::vector<ConnectNodePtr> ConnectPointList;
  // Every wire, in creation order; a wire's position names its route's entry in CompMap.
  std::vector<EdgeInfoPtr> EdgeList;
  // The selection, in the order the items were selected; each entry holds a box node, a label,
  // a pin or a wire.
  std::vector<node_build::Cursor> Cursor;
  std::string State;
  // The cells each box footprint (type 0) and each routed wire (type 1) covers.
  graph::CompManagerMap CompMap;
  // The weight of every cell: 1 + 80 per box footprint + 2 per routed wire.
  graph::GridManagerMap GridMap;
};

// Where the pointer went since the last press. Each document has its own, so that a press in
// one window never starts a move in another.
struct PointerState {
  // Set by a press; cleared by the first move after it and by a release that clicks.
  bool isMouseDown = false;
  // Set by the first move after a press; cleared by a release that clicks.
  bool isMoving = false;
  shape::Point lastPoint;
  // The pointer's travel since the last press.
  shape::Point moveOffset;
};

// Made with std::make_shared (the bus hands the document out by weak reference); the window's
// grid layout holds it. The document owns the block chain, the labels, pins, wires and both
// maps; the bus only refers to them.
class FBDiagram final : public diagram::Diagram,
                        public event::ListenerBase,
                        public widget::Widget,
                        public std::enable_shared_from_this<FBDiagram> {
public:
  FBDiagram() = default;
  FBDiagram(const FBDiagram&) = delete;
  FBDiagram& operator=(const FBDiagram&) = delete;

  // Diagram.
  void AddMember(const std::string& kind, const std::string& anchor) override;
  void ChangeMember(const std::string& kind, const std::string& key,
                    const std::string& value) override;
  // Translates every box, in execution order, into CodeMap, one list per box, after binding
  // each wired input to the output it comes from; the variables the calls need are appended to
  // LocalList and the order is kept in Order. Once per loaded document. Never fails. The caller
  // holds diagramStateLock.
  platform::Error CodeGenerate() override;
  // The unit CodeGenerate made; the empty text for a document without boxes. Never fails.
  platform::Result<std::string> CodePrint() const;
  shape::AreaInfo GetAreaInfo() const override { return Area; }
  std::string GetChanName() const override { return ChanName; }
  node_build::Cursor GetCursor() const override { return Cursor; }
  const diagram::VarDefs& GetInOutList() const override { return InOutList; }
  const diagram::VarDefs& GetInputList() const override { return InputList; }
  std::shared_ptr<node_build::Graphic> GetListHead() const override { return ListHead; }
  const diagram::VarDefs& GetLocalList() const override { return LocalList; }
  const diagram::VarDefs& GetOutputList() const override { return OutputList; }
  std::string GetPOUName() const override { return POUName; }
  std::string GetPOUType() const override { return POUType; }
  std::string GetWorkDir() const override { return WorkDir; }
  // Places every label and pin at its box, takes every route away and routes every wire again.
  void Layout() override;
  diagram::DiagramPtr LoadGraph() override;
  // Whether the latest LoadGraph read every value of the file and lost nothing on the way: a
  // document that did not is still edited, but is no unit to hand on.
  bool LoadedWhole() const { return loadedWhole_; }
  // With ChanName and WorkDir set: names the unit after its file, makes the chain's head with
  // the cursor on it, empties the editing state and registers the commands. Answers the
  // document.
  diagram::DiagramPtr NewDiagram() override;
  void RemoveMember(const std::string& kind, const std::string& id) override;
  platform::Error SaveGraph() override;
  void SetAreaInfo(const shape::AreaInfo& area) override { Area = area; }
  void SetChanName(const std::string& name) override { ChanName = name; }
  void SetCursor(const node_build::Cursor& cursor) override { Cursor = cursor; }
  // A head that is not an element node leaves the document without a chain.
  void SetListHead(const std::shared_ptr<node_build::Graphic>& head) override;
  void SetPOUName(const std::string& name) override { POUName = name; }
  void SetPOUType(const std::string& type) override { POUType = type; }
  void SetWorkDir(const std::string& dir) override { WorkDir = dir; }

  // Listener: dispatches by the interaction state (fbd_states.cpp). An event whose payload is
  // not of the kind its name carries is ignored. Answers false only after a palette drag whose
  // block could not be inserted; the document is not terminal, so delivery goes on.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

  // Widget: boxes (by their drag state), labels, pins, wires, then the selection marks, at the
  // document's place and unscaled.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const override { return Area; }
  void SetArea(const shape::AreaInfo& area) override { Area = area; }

  // Editing (fbd_edit.cpp).
  // Adds the palette block as a box at the chain's tail with its name or result label and one
  // labelled pin per pin; neither registers the box for clicks nor lays out. An id that names
  // no library item is refused with kNoSuchBlock and changes nothing.
  platform::Result<GraphicNodePtr> InsertFB(const std::string& paletteId);
  // Links the node behind the chain's last node and puts the cursor on it.
  bool InsertFBAtTail(const GraphicNodePtr& node);
  // One label for owner and, unless the id is a box's name id, its pin; both answer clicks.
  void InsertTxt(const std::string& type, const std::string& text, const std::string& id,
                 const GraphicNodePtr& owner);
  // The lowest free text-id number, taken, as decimal text.
  std::string getInputIdx();
  // Every label with the id takes the text, and so does the box pin bound to it.
  void RefreshText(const std::string& id, const std::string& text);
  // Remove a box's labels (freeing their numbers), pins and wires.
  void DeleteTxts(const GraphicNodePtr& node);
  void DeleteConnects(const GraphicNodePtr& node);
  void DeleteEdges(const GraphicNodePtr& node);
  // Removes the first wire from the one pin to the other, by their ids; an input pin at either
  // end answers clicks again.
  void DeleteSelectedEdge(node_build::Connector* from, node_build::Connector* to);
  // The EdgeIds of the wires that end at a pin of the box, in EdgeList order.
  std::vector<std::string> FindEdgeByNode(const GraphicNodePtr& node) const;
  // Takes a box off the grid and out of the chain with its labels, pins and wires.
  void RemoveBox(const GraphicNodePtr& node);

  // Layout (fbd_layout.cpp).
  // Places labels and pins for boxes in motion and takes every route away; routes nothing.
  void LayoutWithoutLines();
  // How many routes the router has found for this document's layouts; the other routes were
  // those the layout before had found over the same weights.
  std::size_t RoutesSearched() const { return routes_.Routed(); }
  // Puts the box's footprint on the grid (80 on every cell under it and one cell in front and
  // above it) and records it; a node that holds no FBD box is left alone, and a box is recorded
  // with no cells when the document's footprints would pass their bound.
  void AddFBDWeight(const GraphicNodePtr& node);
  // Takes the recorded footprint off the grid.
  void RemoveFBDWeight(const GraphicNodePtr& node);
  // The footprints of every box of the chain, once a document has been read.
  void SetFBDWeightMap();

  // The interaction handlers (fbd_states.cpp), named after the event and the state.
  void ActMouseDown(const shape::Point& p);
  void ActMouseUp(const event::EventPtr& payload);
  void ActMouseMove(const shape::Point& p);
  void ActMouseMove_MoveMode(const shape::Point& p);
  void ActMouseUp_MoveMode(const shape::Point& p);
  void ActEsc_MoveMode();
  // False when the block could not be inserted.
  bool ActDragMove(const shape::DragInfo& drag);
  void ActDragMoveing(const shape::DragInfo& drag);
  void ActDragEnd(const shape::DragInfo& drag);
  void ActEsc_DragMode();
  void ActMoveCursor_EditMode(const event::EventPtr& item);
  void ActMoveCursor_ConnectWait(const event::EventPtr& item);
  void ActMoveCursor_ConnectReady(const event::EventPtr& item);
  void ActLine();
  void ActSelectLine(const node_build::GridPath& segment);
  void ActDelete();
  void ActEsc();

  // One wire that owns a clicked segment, and whether the selection holds it.
  struct GridEdges {
    std::string EdgeId;
    bool IsSelected = false;
  };
  std::vector<GridEdges> GetGridEdgeSelected(const node_build::GridPath& segment) const;

  // The head of the block chain; the boxes follow it along the first successor.
  GraphicNodePtr ListHead;
  // The head at first, then the box inserted last; editing works on the selection instead.
  node_build::Cursor Cursor;
  shape::AreaInfo Area;
  // Not used by the FBD document.
  widget::WidgetPtr Item;
  std::string ChanName;
  std::string WorkDir;
  std::string POUType;
  std::string POUName;
  // Filled by code generation.
  std::vector<ladder_code::FBImport> FBImport;
  std::vector<ladder_code::CodeList> CodeMap;
  // The execution graph of the last generation: the blocks, the wires kept, the latches and
  // the order.
  graph::Graph Order;
  // Slot n is true while the number n is in use. Only grows.
  std::vector<bool> InputIdx;
  diagram::VarDefs InputList;
  diagram::VarDefs OutputList;
  diagram::VarDefs InOutList;
  diagram::VarDefs LocalList;
  V2Info V2;
  PointerState Pointer;

private:
  // The number getInputIdx hands out, taken.
  std::size_t takeNumber();
  // The boxes of the chain after the head, in order.
  std::vector<GraphicNodePtr> chain() const;
  // The chain's last node (the head when there is no box).
  GraphicNodePtr lastNode() const;
  void placeLabelsAndPins(bool withLines);
  void clearRoutes();
  void routeWires();
  // Adds to the selection unless it already holds the object.
  void select(const node_build::EditablePtr& item);
  void clearSelection() { V2.Cursor.clear(); }
  void selectWhileConnecting(const event::EventPtr& item, bool ready);
  // Every box node of the selection, in selection order.
  std::vector<GraphicNodePtr> selectedBoxes() const;
  // Registers an object for clicks on the topic.
  void registerForClicks(const std::shared_ptr<event::Listener>& object) const;
  // Asks the window to draw again.
  void redraw() const;
  // Ends a move or cancels it: every selected box is laid out at its place (snapped), its
  // footprint put back; the selection is emptied and the document laid out.
  void settleMove(bool cancel);

  // Document file (fbd_file.cpp). Reads a whole file's bytes; answers whether the load read
  // every value and whether it lost nothing on the way (no list or wire dropped).
  diagram::LoadOutcome loadFrom(std::span<const uint8_t> file);
  // The rebuilt chain takes the place of the old one, whose nodes, labels, pins and wire
  // segments leave the clicks.
  void replaceChain(const node_build::RebuiltGraph& graph);
  // The text-id table made again from the ids the boxes, labels and pins hold.
  void rebuildInputIdx();
  // The type of the first label that shows the text.
  std::optional<std::string> labelTypeOf(const std::string& text) const;

  // The file this document was read from did not load whole: keep it at the first save.
  bool keepOriginal_ = false;
  bool loadedWhole_ = false;
  // The last layout's routes.
  RouteMemo routes_;
  // The cells the box footprints on the grid take, all together.
  std::size_t boxCells_ = 0;
};

using FBDiagramPtr = std::shared_ptr<FBDiagram>;

} // namespace fbd
