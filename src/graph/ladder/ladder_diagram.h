// The ladder document: one Ladder Diagram program unit in a diagram window. It listens on the
// window's topic for its editing commands, changes its rungs through the editing cursor, lays
// itself out and asks the window to redraw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graph/diagram/diagram.h"
#include "graph/diagram/document_file.h"
#include "graph/event/event.h"
#include "graph/ladder_code/code_list.h"
#include "graph/ladder_code/fb_import.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/txt_node.h"
#include "graph/widget/widget.h"

namespace ladder {

using node_build::BlockNodePtr;
using node_build::GraphicNodePtr;
using node_build::TxtNodePtr;

// The commands the document registers for, in registration order.
inline constexpr const char* kInsertBlock = "insertblock";
inline constexpr const char* kInsertBlockUp = "insertblockup";
inline constexpr const char* kInsertLD = "insertld";
inline constexpr const char* kInsertLDN = "insertldn";
inline constexpr const char* kInsertCoilS = "insertcoils";
inline constexpr const char* kInsertCoilR = "insertcoilr";
inline constexpr const char* kInsertCoil = "insertcoil";
inline constexpr const char* kInsertORAbove = "insertorabove";
inline constexpr const char* kInsertOR = "insertor";
inline constexpr const char* kInsertORN = "insertorn";
inline constexpr const char* kInsertLDR = "insertldr";
inline constexpr const char* kInsertFB = "insertfb";
inline constexpr const char* kInsertNewBranch = "insertnewbranch";
inline constexpr const char* kInsertBranchDown = "insertbranchdown";
inline constexpr const char* kInsertBranchUp = "insertbranchup";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kEdit = "edit";
inline constexpr const char* kSelectInput = "selectinput";
inline constexpr const char* kMoveCursor = "MoveCursor";
inline constexpr const char* kMoveBlock = "moveblock";
inline constexpr const char* kMouseUp = "mouseup";

// What the document sends.
inline constexpr const char* kWinUpdate = "winupdate";
inline constexpr const char* kInputSelect = "InputSelect";
inline constexpr const char* kItemSelect = "ItemSelect";

// The refusal of a coil that would not end its path.
inline constexpr const char* kCoilRefused = "Can not add coils in this condition";

// The error of generating or printing the unit of a document without a rung list.
inline constexpr const char* kListHeadNil = "ListHead is nil";

// The frame every rung gets at least, and the width all frames of a document share at least.
inline constexpr double kMinFrameWidth = 1760;
inline constexpr double kMinFrameHeight = 100;

// Made with std::make_shared (the bus and the commands hand the document out by weak reference);
// the window's grid layout holds it. The document owns the rung list and, through it, every rung,
// node, label and element; the bus only refers to them.
class LadderDiagram final : public diagram::Diagram,
                            public event::ListenerBase,
                            public widget::Widget,
                            public std::enable_shared_from_this<LadderDiagram> {
public:
  LadderDiagram() = default;
  LadderDiagram(const LadderDiagram&) = delete;
  LadderDiagram& operator=(const LadderDiagram&) = delete;

  // Diagram.
  void AddMember(const std::string& kind, const std::string& anchor) override;
  void ChangeMember(const std::string& kind, const std::string& key,
                    const std::string& value) override;
  // Translates every rung into CodeMap, in order; the library items the rungs use go to
  // FBImport and the variables their calls need are appended to LocalList. Once per loaded
  // document: a second call would append a second set of statements. Fails without a rung list
  // (kListHeadNil) or on a rung too large to translate. The caller holds diagramStateLock.
  platform::Error CodeGenerate() override;
  // The unit CodeGenerate made: the wrapper units, the head, the variable sections and the
  // statements; the empty text for a document without rungs. Changes nothing.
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
  // Lays every rung out, sizes the frames and places every label beside its element or pin.
  void Layout() override;
  // Reads WorkDir into the document: the rung list (replacing the one it had, which leaves the
  // clicks), the cursor where it was saved, the unit's type and name, the text-id table and the
  // variable lists. Answers the document, or null when the file could not be read or broke off
  // (what was read before stays). A file that held bytes but did not load whole marks the
  // document, so that its first save keeps the original beside it (diagram::SaveDocumentFile).
  diagram::DiagramPtr LoadGraph() override;
  // Whether the latest LoadGraph read every value of the file and lost nothing on the way: a
  // document that did not is still edited, but is no unit to hand on.
  bool LoadedWhole() const { return loadedWhole_; }
  // With ChanName and WorkDir set: names the unit after its file, makes the sentinel with the
  // cursor on it, registers the commands and adds the first rung. Answers the document.
  diagram::DiagramPtr NewDiagram() override;
  void RemoveMember(const std::string& kind, const std::string& id) override;
  // Writes the document to WorkDir: the header (the cursor's rung position and node index),
  // then the rung list, the unit's values and the variable lists. A failure is printed and
  // answered; the old file stays as it was.
  platform::Error SaveGraph() override;
  void SetAreaInfo(const shape::AreaInfo& area) override { Area = area; }
  void SetChanName(const std::string& name) override { ChanName = name; }
  void SetCursor(const node_build::Cursor& cursor) override { Cursor = cursor; }
  // A head that is not a rung leaves the document without a rung list.
  void SetListHead(const std::shared_ptr<node_build::Graphic>& head) override;
  void SetPOUName(const std::string& name) override { POUName = name; }
  void SetPOUType(const std::string& type) override { POUType = type; }
  void SetWorkDir(const std::string& dir) override { WorkDir = dir; }

  // Listener: the command table. A payload of another kind than a command reads is ignored with
  // a diagnostic line. Answers true; the document is not terminal, so delivery goes on.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

  // Widget: the rungs stacked from the top, each as high as its frame, and the cursor mark.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const override { return Area; }
  void SetArea(const shape::AreaInfo& area) override { Area = area; }

  // The insert commands. Each answers what it made (also when the cursor refused it; the number
  // the id took stays taken) and, when the cursor linked it in, registers it for clicks, lays
  // out and redraws.
  // A new rung after the cursor's rung, or before it when up.
  BlockNodePtr InsertBlock(bool up);
  GraphicNodePtr InsertLD();
  GraphicNodePtr InsertLDN();
  GraphicNodePtr InsertLDR();
  GraphicNodePtr InsertOR();
  GraphicNodePtr InsertORN();
  GraphicNodePtr InsertORAbove();
  // kind "coil", "coils" or "coilr". A coil only ends a path: at a node or rung with something
  // after it the coil is refused with kCoilRefused, and null is answered.
  GraphicNodePtr InsertCoil(const std::string& kind);
  // A branch piece in series after the cursor node and a second one hanging open below it;
  // both null when the first is refused.
  std::pair<GraphicNodePtr, GraphicNodePtr> InsertNewBranch();
  GraphicNodePtr InsertBranchDown();
  GraphicNodePtr InsertBranchUp();
  // The palette block as a box with its name or result label and one label per pin; laying out
  // and redrawing are the command's.
  GraphicNodePtr InsertFB(const std::string& paletteId);

  // The lowest free text-id number, taken, as decimal text.
  std::string getInputIdx();
  // A label for owner, joined to the cursor's rung and registered for clicks.
  void InsertTxt(const std::string& dataType, const std::string& text, const std::string& textId,
                 const GraphicNodePtr& owner);
  // The cursor's rung and the text ids of owner's labels in it, in list order.
  std::pair<BlockNodePtr, std::vector<std::string>> FindTxtByNode(const GraphicNodePtr& node) const;
  // Removes node's labels from its rung and from the clicks, freeing their numbers.
  void DeleteTxts(const GraphicNodePtr& node);
  // Every label of every rung with that id takes the text (a box pin bound to it too).
  void RefreshText(const std::string& textId, const std::string& text);
  // Swaps the cursor's rung with the one "above" or "below" it and renumbers; no layout.
  void SortBlock(const std::string& direction);

  // The sentinel rung; the program's rungs follow it.
  BlockNodePtr ListHead;
  node_build::Cursor Cursor;
  shape::AreaInfo Area;
  // Not used by the ladder document.
  widget::WidgetPtr Item;
  std::string ChanName;
  std::string WorkDir;
  std::string POUType;
  std::string POUName;
  // Filled by code generation: the library items the unit uses, and each rung's statements.
  std::vector<ladder_code::FBImport> FBImport;
  std::vector<ladder_code::CodeList> CodeMap;
  // Slot n is true while some id ends in the number n. Only grows.
  std::vector<bool> InputIdx;
  diagram::VarDefs InputList;
  diagram::VarDefs OutputList;
  diagram::VarDefs InOutList;
  diagram::VarDefs LocalList;

private:
  // The number InputIdx hands out next, taken.
  std::size_t takeNumber();
  // Gives back the number a label id ends in, when it is one the table holds.
  void freeNumber(const std::string& textId);
  // A contact, coil or branch piece of the type with the id prefix and a new number.
  GraphicNodePtr makeElement(const std::string& type, const std::string& prefix);
  // Inserts the node at the cursor; once linked in: its label when labelled, its registration
  // for clicks, a layout and a redraw. Answers the node either way.
  GraphicNodePtr linkIn(const GraphicNodePtr& node, bool labelled);
  // The rung the cursor stands on, or the rung of the node it stands on.
  BlockNodePtr cursorRung() const;
  void registerForClicks(const std::shared_ptr<event::Listener>& object) const;
  // Asks the window to draw again.
  void redraw() const;
  void deleteAtCursor();
  void placeLabels(const node_build::BlockNode& rung) const;
  // The position of the cursor's rung in the rung list (the sentinel is 0); 0 when the cursor
  // is on neither a rung nor an element node.
  std::int64_t cursorRungPosition() const;
  // Reads a whole file's bytes; answers whether the load read every value and whether it lost
  // nothing on the way (no rung cut off, no value missing).
  diagram::LoadOutcome loadFrom(std::span<const uint8_t> file);
  // The new rung list takes the place of the old one, whose rungs, nodes and labels leave the
  // clicks.
  void replaceRungs(const BlockNodePtr& head);
  // The text-id table made again from the ids the rungs hold.
  void rebuildInputIdx();
  // The type of the first label, rung by rung, that shows the text.
  std::optional<std::string> labelTypeOf(const std::string& text) const;

  // The file this document was read from did not load whole: keep it at the first save.
  bool keepOriginal_ = false;
  bool loadedWhole_ = false;
};

using LadderDiagramPtr = std::shared_ptr<LadderDiagram>;

} // namespace ladder
