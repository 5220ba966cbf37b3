// The body of an FBD document file: the stored forms of pins and wires, the reading and writing
// of the values after the unit's lists (labels, pins, wires, the editing state), and the probe
// that tells an FBD file from a ladder file by reading it as an FBD body.
//
// An FBD body holds, in order: the block chain (LinkData), the unit's values (unit_values.h),
// the labels (TxtData), the pins (ConnData), the wires (EdgeData) and the editing state (text).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph/diagram/diagram.h"
#include "graph/diagram/document_file.h"
#include "graph/diagram/unit_values.h"
#include "graph/ladder_display/connect_point.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/link_data.h"
#include "objstream/objstream.h"
#include "platform/error.h"

namespace diagram {

// The probe's answers.
inline constexpr const char* kFBDKind = "FBD";
inline constexpr const char* kLadderKind = "Ladder";

// The editing states that do not survive a reopening: a drag or a move in progress reads back
// as the plain editing state.
inline constexpr const char* kEditMode = "EditMode";
inline constexpr const char* kDragMode = "DragMode";
inline constexpr const char* kMoveMode = "MoveMode";

// The stored form of an FBD pin.
struct ConnData {
  ladder_display::ConnectPoint Item;
  // The stored position, in the chain's LinkData, of the node holding the pin's block (0 when
  // none does).
  std::int64_t Parentid = 0;
  bool IsTerminal = false;
  // An input pin at which a wire ends; worked out from the wires at every save.
  bool IsSelect = false;

  template <class V> void fields(V& v) {
    v("Item", "Item", Item);
    v("Parentid", "Parentid", Parentid);
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("IsSelect", "IsSelect", IsSelect);
  }
};

// The stored form of an FBD wire; its routed segments are not stored but routed again.
struct EdgeData {
  std::int64_t Direction = 0;
  // Positions in the stored pin list of the wire's ends (0 when the pin is not in it).
  std::int64_t Fromid = 0;
  std::int64_t Toid = 0;
  std::string EdgeId;
  bool IsSelected = false;
  bool IsTerminal = false;

  template <class V> void fields(V& v) {
    v("Direction", "Direction", Direction);
    v("Fromid", "Fromid", Fromid);
    v("Toid", "Toid", Toid);
    v("EdgeId", "EdgeId", EdgeId);
    v("IsSelected", "IsSelected", IsSelected);
    v("IsTerminal", "IsTerminal", IsTerminal);
  }
};

// Whether a pin's id names an input (or the input side of an in-out pin): such a pin takes one
// wire, and a connected one is drawn taken and ignores clicks.
bool IsInputPin(const node_build::ConnectNode& pin);

// The stored pins, one per pin in list order, each naming its block by the position of the
// stored node that holds the block's element; IsSelect false (StoreWires sets it).
std::vector<ConnData> StorePins(const std::vector<node_build::ConnectNodePtr>& pins,
                                const node_build::LinkData& chain);
// The stored wires, in list order; each end is the position of the first stored pin that is the
// wire's pin, and the stored input pins that a wire ends at get IsSelect.
std::vector<EdgeData> StoreWires(const std::vector<node_build::EdgeInfoPtr>& wires,
                                 const std::vector<node_build::ConnectNodePtr>& pins,
                                 std::vector<ConnData>& stored);

// Rebuilds the pins, each on the rebuilt node at its Parentid (none when no node is there), and
// registers each for clicks on the save-and-load state's ListenerChanName, in list order.
std::vector<node_build::ConnectNodePtr> RebuildPins(const std::vector<ConnData>& pins,
                                                    const node_build::RebuiltGraph& chain);
// Rebuilds the wires between the rebuilt pins, without segments; a wire whose end names no
// rebuilt pin is left out (counted in dropped). An input pin at an end becomes taken (IsSelect).
// Wires are not registered for clicks: their segments are, once routed.
std::vector<node_build::EdgeInfoPtr>
RebuildWires(const std::vector<EdgeData>& wires,
             const std::vector<node_build::ConnectNodePtr>& pins, std::size_t& dropped);

// The stored labels, pins and wires of a body, read in order after the unit's values. A list
// that cannot be read is taken as empty and the reading goes on with the next value.
struct FbdLists {
  std::vector<node_build::TxtData> Labels;
  std::vector<ConnData> Pins;
  std::vector<EdgeData> Wires;
};
// Answers whether all three lists were read.
bool ReadFbdLists(objstream::Reader& r, FbdLists& lists);
platform::Error WriteFbdLists(objstream::Writer& w, const FbdLists& lists);

// Reads the editing state; a drag or move in progress reads as kEditMode.
platform::Error ReadFbdState(objstream::Reader& r, std::string& state);

// Writes a whole FBD body: the chain, the unit's values of unit (see unit_values.h), the lists
// and the editing state.
template <class Unit>
platform::Error WriteFbdBody(objstream::Writer& w, const node_build::LinkData& chain,
                             const Unit& unit, const FbdLists& lists, const std::string& state) {
  if (platform::Error err = w.Write(chain)) {
    return err;
  }
  if (platform::Error err = WriteUnitValues(w, unit)) {
    return err;
  }
  if (platform::Error err = WriteFbdLists(w, lists)) {
    return err;
  }
  return w.Write(state);
}

// Every value of an FBD body, as stored.
struct FbdBody {
  node_build::LinkData Chain;
  std::string POUType;
  std::string POUName;
  std::vector<bool> InputIdx;
  VarDefs InputList;
  VarDefs OutputList;
  VarDefs InOutList;
  VarDefs LocalList;
  FbdLists Lists;
  std::string State;
};

// How far reading a file as an FBD document went.
struct FbdBodyRead {
  DocumentHeader Header;
  // The first value that could not be read (the file, the header, the chain, a unit value or
  // the state); success when the state was read.
  platform::Error Error;
  // A label, pin or wire list could not be read and was taken as empty.
  bool ListsDropped = false;
};

// Reads a whole file as an FBD document: the header, then the body values into body, stopping
// where an FBD load stops (at the chain, a unit value or the state that cannot be read).
FbdBodyRead ReadFbdBody(std::span<const uint8_t> file, FbdBody& body);

// The kind of the document file at path: kFBDKind when it reads as an FBD document whose
// editing state is not empty, kLadderKind otherwise (a ladder file, a missing, empty or
// unreadable one). It leaves nothing registered on the event bus. Runs under
// platform::diagramStateLock, like every load.
std::string ProbeKind(const std::string& path);

} // namespace diagram
