/*
 * Turns an FBD document's pins and wires, which point at each other in memory, into file records
 * that refer to each other by list position, and back. On a save StorePins must run before
 * StoreWires, which takes its result and marks the connected input pins in it. On a load
 * ReadFbdBody fills the stored values, then RebuildPins needs the rebuilt chain and RebuildWires
 * needs the rebuilt pins. ProbeKind runs the same reading and a trial rebuild of the chain to tell
 * the document's kind, borrowing the shared ListenerChanName meanwhile.
 */
#include "graph/diagram/fbd_body.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "graph/event/event.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/save_load_state.h"
#include "platform/records.h"

namespace diagram {

namespace {

namespace saveload = node_build::saveload;

// The position of the pin that is the wire's end, among the stored pins; none when it is not
// one of them.
std::optional<std::size_t> pinPosition(const std::weak_ptr<node_build::Connector>& end,
                                       const std::vector<node_build::ConnectNodePtr>& pins) {
  std::shared_ptr<node_build::Connector> pin = end.lock();
  if (!pin) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < pins.size(); ++i) {
    // The pin is cast to its Connector base so that both sides compare as the same pointer type;
    // identity counts here, not equal contents.
    if (pins[i] && static_cast<node_build::Connector*>(pins[i].get()) == pin.get()) {
      return i;
    }
  }
  return std::nullopt;
}

node_build::ConnectNodePtr pinAt(const std::vector<node_build::ConnectNodePtr>& pins,
                                 std::int64_t position) {
  // Positions come from the file: with 3 pins, -1 and 3 both give null instead of an access
  // outside the vector.
  if (position < 0 || std::uint64_t(position) >= pins.size()) {
    return nullptr;
  }
  return pins[std::size_t(position)];
}

// Reads one value that may be taken as empty when it cannot be read.
template <class T> bool readOrEmpty(objstream::Reader& r, T& value) {
  // Reading goes into a local, so a value that breaks off half-way never reaches the caller.
  T read{};
  if (r.Read(read)) {
    value = T{};
    return false;
  }
  value = std::move(read);
  return true;
}

} // namespace

bool IsInputPin(const node_build::ConnectNode& pin) {
  // The text may stand anywhere in the id, so "_IN1" and "_INOUT1" both match.
  return pin.Item.ConnectId.find("_IN") != std::string::npos;
}

std::vector<ConnData> StorePins(const std::vector<node_build::ConnectNodePtr>& pins,
                                const node_build::LinkData& chain) {
  std::unordered_map<const ladder_display::GraphicElement*, std::int64_t> position;
  // Walking backwards lets the lowest position win: if nodes 2 and 5 hold the same element, 5 is
  // entered first and then overwritten by 2.
  for (std::size_t i = chain.Node.size(); i-- > 0;) {
    if (chain.Node[i].Item) {
      position[chain.Node[i].Item.get()] = std::int64_t(i);
    }
  }
  std::vector<ConnData> stored;
  stored.reserve(pins.size());
  for (const node_build::ConnectNodePtr& pin : pins) {
    if (!pin) {
      continue;
    }
    // Parentid stays 0 unless the parent's element is found in the chain below.
    ConnData data{pin->Item, 0, pin->IsTerminal, false};
    node_build::GraphicNodePtr parent = pin->GetParent();
    if (parent && parent->Item) {
      auto found = position.find(parent->Item.get());
      if (found != position.end()) {
        data.Parentid = found->second;
      }
    }
    stored.push_back(std::move(data));
  }
  return stored;
}

// The stored list must come from StorePins over the same pins, so that both lists number them
// alike: for pins A, null, B, B is at position 1 in each.
std::vector<EdgeData> StoreWires(const std::vector<node_build::EdgeInfoPtr>& wires,
                                 const std::vector<node_build::ConnectNodePtr>& pins,
                                 std::vector<ConnData>& stored) {
  // Null pins were left out of the stored list: positions count the stored ones.
  std::vector<node_build::ConnectNodePtr> present;
  present.reserve(pins.size());
  for (const node_build::ConnectNodePtr& pin : pins) {
    if (pin) {
      present.push_back(pin);
    }
  }
  std::vector<EdgeData> list;
  list.reserve(wires.size());
  for (const node_build::EdgeInfoPtr& wire : wires) {
    if (!wire) {
      continue;
    }
    EdgeData data{wire->Direction, 0, 0, wire->EdgeId, wire->IsSelected, wire->IsTerminal};
    for (auto [end, id] :
         {std::pair{&wire->From, &data.Fromid}, std::pair{&wire->To, &data.Toid}}) {
      std::optional<std::size_t> at = pinPosition(*end, present);
      if (!at) {
        continue;
      }
      *id = std::int64_t(*at);
      // The size check keeps a stored list shorter than the pins from being written past its end.
      if (IsInputPin(*present[*at]) && *at < stored.size()) {
        stored[*at].IsSelect = true;
      }
    }
    list.push_back(std::move(data));
  }
  return list;
}

std::vector<node_build::ConnectNodePtr> RebuildPins(const std::vector<ConnData>& pins,
                                                    const node_build::RebuiltGraph& chain) {
  std::vector<node_build::ConnectNodePtr> rebuilt;
  rebuilt.reserve(pins.size());
  for (const ConnData& stored : pins) {
    // One pin is made per record, without skipping any, because the wires' Fromid and Toid count
    // positions in this list.
    auto pin =
        platform::MakeRecord<node_build::ConnectNode>(stored.Item, chain.At(stored.Parentid));
    pin->IsTerminal = stored.IsTerminal;
    pin->IsSelect = stored.IsSelect;
    node_build::RegisterItemSelect(saveload::ListenerChanName, pin);
    rebuilt.push_back(std::move(pin));
  }
  return rebuilt;
}

std::vector<node_build::EdgeInfoPtr>
RebuildWires(const std::vector<EdgeData>& wires,
             const std::vector<node_build::ConnectNodePtr>& pins, std::size_t& dropped) {
  std::vector<node_build::EdgeInfoPtr> rebuilt;
  rebuilt.reserve(wires.size());
  for (const EdgeData& stored : wires) {
    node_build::ConnectNodePtr from = pinAt(pins, stored.Fromid);
    node_build::ConnectNodePtr to = pinAt(pins, stored.Toid);
    if (!from || !to) {
      // The count is added to and never reset here, so the caller sets its starting value.
      ++dropped;
      continue;
    }
    auto wire = platform::MakeRecord<node_build::EdgeInfo>();
    wire->Direction = stored.Direction;
    wire->From = from;
    wire->To = to;
    wire->EdgeId = stored.EdgeId;
    wire->IsSelected = stored.IsSelected;
    wire->IsTerminal = stored.IsTerminal;
    // The flag is derived again from the wires, so an input pin stored as free still becomes
    // taken; a stored true is not cleared.
    for (const node_build::ConnectNodePtr& end : {from, to}) {
      if (IsInputPin(*end)) {
        end->IsSelect = true;
      }
    }
    rebuilt.push_back(std::move(wire));
  }
  return rebuilt;
}

bool ReadFbdLists(objstream::Reader& r, FbdLists& lists) {
  // Each read is a statement of its own: chained with &&, a failed label list would leave the pins
  // and wires unread, and the state would then be read from the wrong place.
  bool labels = readOrEmpty(r, lists.Labels);
  bool pins = readOrEmpty(r, lists.Pins);
  bool wires = readOrEmpty(r, lists.Wires);
  return labels && pins && wires;
}

platform::Error WriteFbdLists(objstream::Writer& w, const FbdLists& lists) {
  // The order must match ReadFbdLists, as the values are told apart by their sequence alone.
  if (platform::Error err = w.Write(lists.Labels)) {
    return err;
  }
  if (platform::Error err = w.Write(lists.Pins)) {
    return err;
  }
  return w.Write(lists.Wires);
}

platform::Error ReadFbdState(objstream::Reader& r, std::string& state) {
  std::string read;
  if (platform::Error err = r.Read(read)) {
    return platform::Error("an FBD document's editing state: " + err.Message());
  }
  // The caller's state changes only after a successful read; "DragMode" comes back as "EditMode",
  // while other texts pass unchanged.
  state = read == kDragMode || read == kMoveMode ? std::string(kEditMode) : std::move(read);
  return platform::Error();
}

FbdBodyRead ReadFbdBody(std::span<const uint8_t> file, FbdBody& body) {
  FbdBodyRead result;
  platform::Result<BodyStart> start = ReadHeader(file, result.Header);
  if (!start) {
    result.Error = start.TakeError();
    return result;
  }
  // The body gets a fresh reader starting behind the header; for a headerless file the offset is
  // 0, so it starts at the first byte.
  objstream::Reader r(file.subspan(start->Offset));
  node_build::LinkData chain;
  if (platform::Error err = r.Read(chain)) {
    result.Error = platform::Error("an FBD document's block chain: " + err.Message());
    return result;
  }
  body.Chain = std::move(chain);
  UnitValuesRead unit = ReadUnitValues(r, body);
  if (unit.Error) {
    result.Error = std::move(unit.Error);
    return result;
  }
  // An unreadable list is only noted, and the state is still read; its result alone decides Error
  // from here on.
  result.ListsDropped = !ReadFbdLists(r, body.Lists);
  result.Error = ReadFbdState(r, body.State);
  return result;
}

std::string ProbeKind(const std::string& path) {
  LoadedFile file = ReadDocumentFile(path);
  if (file.Error) {
    return kLadderKind;
  }
  FbdBody body;
  FbdBodyRead read = ReadFbdBody(file.View(), body);
  if (read.Error || body.State.empty()) {
    return kLadderKind;
  }
  // An FBD load stops at a chain it cannot rebuild, before the state; the rebuilt nodes register
  // on a topic of their own that is dropped right away.
  const std::string topic = saveload::ListenerChanName;
  saveload::ListenerChanName.clear();
  platform::Result<node_build::RebuiltGraph> chain = body.Chain.ConvertBackFBD();
  // Unregistering has to come before the old topic is put back, or it would hit the listeners of
  // that topic instead of those of the trial rebuild.
  event::EventRegistry().UnRegister(saveload::ListenerChanName, "", nullptr);
  saveload::ListenerChanName = topic;
  return chain ? kFBDKind : kLadderKind;
}

} // namespace diagram
