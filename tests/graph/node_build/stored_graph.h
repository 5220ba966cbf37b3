// Helpers of the stored-graph tests: plain descriptions of rung lists and graphs in the form the
// reference documents' descriptions use, reading the reference documents, and random programs.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <typeindex>
#include <vector>

#include "graph/ladder_display/block.h"
#include "graph/ladder_display/stored_types.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/link_data.h"
#include "graph/node_build/save_load_state.h"
#include "graph/stream_types.h"
#include "objstream/objstream.h"

namespace storedtest {

using nlohmann::json;
using node_build::BlockNode;
using node_build::BlockNodePtr;
using node_build::GraphicNode;
using node_build::GraphicNodePtr;
using node_build::LinkData;

inline std::string DocumentPath(const std::string& name) {
  return std::string(PLC_FIXTURES_DIR) + "/objstream/graph/" + name;
}

inline objstream::Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return objstream::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

// The registered name of an element's record.
inline std::string ElementName(const ladder_display::GraphicElement* element) {
  static const std::map<std::type_index, std::string> names = [] {
    std::map<std::type_index, std::string> m;
    ladder_display::ForEachStoredType(
        [&m]<class T>(const char* name) { m.emplace(std::type_index(typeid(T)), name); });
    return m;
  }();
  if (!element) {
    return "";
  }
  auto found = names.find(std::type_index(typeid(*element)));
  return found == names.end() ? "?" : found->second;
}

inline json DescribePins(const std::vector<ladder_display::VarDef>& pins) {
  json list = json::array();
  for (const auto& pin : pins) {
    list.push_back(
        {{"id", pin.Id}, {"name", pin.Var.Name}, {"type", pin.Var.Type}, {"at", pin.Var.At}});
  }
  return list;
}

inline json DescribeElement(std::int64_t index, const ladder_display::GraphicElement* element) {
  json node = {{"index", index},
               {"element", ElementName(element)},
               {"type", element ? element->GetLadderType() : ""},
               {"text_id", element ? element->GetLadderTextId() : ""}};
  if (const auto* box = dynamic_cast<const ladder_display::FBBox*>(element)) {
    json ret = nullptr;
    if (box->Ret) {
      ret = json{{"id", box->Ret->Id},
                 {"name", box->Ret->Var.Name},
                 {"type", box->Ret->Var.Type},
                 {"at", box->Ret->Var.At}};
    }
    node["box"] = {{"fb_type", box->FBType},
                   {"name_id", box->FBNameId},
                   {"inst_id", box->InstID},
                   {"inputs", DescribePins(box->Input)},
                   {"outputs", DescribePins(box->Output)},
                   {"inouts", DescribePins(box->Inout_In)},
                   {"ret", ret}};
  }
  return node;
}

// A graph from its head, flattened again: the nodes in stored order and the arrows. Leaves the
// save-and-load state as it was.
inline LinkData Flatten(const GraphicNodePtr& head) {
  auto cursor = node_build::saveload::SaveCursor;
  auto index = node_build::saveload::CursorNodeIndex;
  node_build::saveload::SaveCursor.reset();
  LinkData graph;
  graph.Convert(head);
  node_build::saveload::SaveCursor = cursor;
  node_build::saveload::CursorNodeIndex = index;
  return graph;
}

inline json DescribeGraph(const LinkData& graph) {
  json nodes = json::array();
  for (std::size_t i = 0; i < graph.Node.size(); ++i) {
    nodes.push_back(DescribeElement(std::int64_t(i), graph.Node[i].Item.get()));
  }
  json arrows = json::array();
  for (const auto& a : graph.Arrow) {
    arrows.push_back({a.From, a.To});
  }
  return {{"nodes", nodes}, {"arrows", arrows}};
}

// The stored position of the node holding element; -1 when none does.
inline std::int64_t PositionOf(const LinkData& graph, const ladder_display::GraphicElement* e) {
  for (std::size_t i = graph.Node.size(); i-- > 0;) {
    if (e && graph.Node[i].Item.get() == e) {
      return std::int64_t(i);
    }
  }
  return -1;
}

inline json DescribeLabels(const std::vector<node_build::TxtNodePtr>& labels,
                           const LinkData& graph) {
  json list = json::array();
  for (const auto& label : labels) {
    GraphicNodePtr parent = label->GetParent();
    list.push_back({{"text_id", label->Item.TextId},
                    {"text", label->Item.Text},
                    {"type", label->Item.Type},
                    {"var_id", label->Item.VarId},
                    {"parent", PositionOf(graph, parent ? parent->Item.get() : nullptr)}});
  }
  return list;
}

// Every rung from head on, described as the reference descriptions describe them.
inline json DescribeRungs(const BlockNode* head) {
  json rungs = json::array();
  std::int64_t position = 0;
  for (const BlockNode* rung = head; rung; rung = rung->Next.get(), ++position) {
    LinkData graph = Flatten(rung->Head);
    json described = DescribeGraph(graph);
    const auto* frame = dynamic_cast<const ladder_display::Block*>(rung->Item.get());
    rungs.push_back({{"position", position},
                     {"block_id", rung->BlockID},
                     {"comment", rung->Comment},
                     {"frame",
                      {{"element", ElementName(rung->Item.get())},
                       {"type", frame ? frame->Type : ""},
                       {"text", frame ? frame->Text : ""}}},
                     {"nodes", described["nodes"]},
                     {"arrows", described["arrows"]},
                     {"labels", DescribeLabels(rung->TxtList, graph)}});
  }
  return rungs;
}

// Where the loaded cursor stands, as the reference descriptions say it.
inline json DescribeLoadCursor(const BlockNode* head) {
  auto cursor = node_build::saveload::LoadCursor.lock();
  std::int64_t position = 0;
  for (const BlockNode* rung = head; rung; rung = rung->Next.get(), ++position) {
    if (cursor.get() == static_cast<const node_build::Editable*>(rung)) {
      return {{"on", "rung"}, {"rung_position", position}, {"node_index", -1}};
    }
    auto* node = dynamic_cast<GraphicNode*>(cursor.get());
    std::int64_t index = node ? PositionOf(Flatten(rung->Head), node->Item.get()) : -1;
    if (index >= 0) {
      return {{"on", "node"},
              {"rung_position", position},
              {"node_index", index},
              {"type", node->GetLadderType()},
              {"text_id", node->Item->GetLadderTextId()}};
    }
  }
  return {{"on", cursor ? "elsewhere" : "nothing"}};
}

// A stored rung list (or any self-encoding value) stepped over without being rebuilt.
struct SkippedValue {
  platform::Error EncodeSelf(objstream::Bytes&) const { return platform::Error(); }
  platform::Error DecodeSelf(std::span<const uint8_t>) { return platform::Error(); }
};

// Reads a document's header and its rung list the way opening a ladder document does.
struct LoadedLadder {
  platform::Error error;
  BlockNodePtr head;
  std::int64_t header[2] = {0, 0};
  std::size_t consumed = 0;
};

inline LoadedLadder LoadLadder(std::span<const uint8_t> file, const std::string& topic) {
  LoadedLadder loaded;
  objstream::Reader r(file);
  node_build::saveload::ListenerChanName = topic;
  for (std::int64_t& value : loaded.header) {
    if ((loaded.error = r.Read(value))) {
      return loaded;
    }
  }
  node_build::saveload::CursorBlockIndex = loaded.header[0];
  node_build::saveload::CursorNodeIndex = loaded.header[1];
  node_build::saveload::LoadCursor.reset();
  loaded.head = std::make_shared<BlockNode>();
  loaded.error = r.Read(*loaded.head);
  loaded.consumed = r.Consumed();
  return loaded;
}

// Saves a rung list the way saving a ladder document does; answers the body's first value.
inline objstream::Bytes SaveRungs(const BlockNode& head,
                                  const std::shared_ptr<node_build::Editable>& cursor) {
  node_build::saveload::CursorNodeIndex = -1;
  node_build::saveload::SaveCursor = cursor;
  objstream::Writer w;
  platform::Error err = w.Write(head);
  EXPECT_FALSE(err) << err.Message();
  node_build::saveload::SaveCursor.reset();
  return w.Take();
}

// A stream dump with the type ids of each stream numbered in order of first appearance and the
// type names dropped (with the stream sizes of self-encoding values), so that two writers'
// streams of the same content compare equal. Without definitions, only the values are compared
// (a writer may define types that no value uses); with them, the sizes are kept.
inline std::string CanonicalDump(std::span<const uint8_t> stream, bool keepDefinitions) {
  auto dumped = objstream::DumpStream(stream);
  if (!dumped) {
    ADD_FAILURE() << "a stream the dump could not walk: " << dumped.GetError().Message();
    return "";
  }
  const std::string& text = *dumped;
  // Nested streams are indented by two more blanks than the value holding them; each has its
  // own numbers.
  std::map<std::size_t, std::map<std::string, int>> idsByIndent;
  // A self-encoding value shows its type's name (or "self-encoding" when it has none) and size.
  const std::regex self(
      R"((?:self-encoding [A-Za-z_]\w*|self-encoding|[A-Za-z_]\w*) \((\d+) bytes)");
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) {
      continue;
    }
    const bool definition = line.compare(indent, 5, "type ") == 0;
    if (definition && !keepDefinitions) {
      continue;
    }
    std::map<std::string, int>& ids = idsByIndent[indent];
    auto number = [&ids](const std::string& id) {
      auto [entry, added] = ids.emplace(id, int(ids.size()) + 1);
      return "#" + std::to_string(entry->second);
    };
    // Outside quoted texts, "name#id" becomes "#n"; a definition's own id likewise.
    std::string renumbered = line.substr(0, indent);
    std::size_t i = indent;
    if (definition) {
      std::size_t digits = line.find_first_not_of("0123456789", indent + 5);
      renumbered += "type " + number(line.substr(indent + 5, digits - indent - 5));
      i = digits;
    }
    bool quoted = false;
    std::size_t nameStart = renumbered.size();
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (quoted) {
        renumbered += c;
        if (c == '\\' && i + 1 < line.size()) {
          renumbered += line[++i];
        } else if (c == '"') {
          quoted = false;
        }
        continue;
      }
      if (c == '"') {
        quoted = true;
      }
      if (c == '#' && i + 1 < line.size() &&
          std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
        std::size_t digits = line.find_first_not_of("0123456789", i + 1);
        renumbered.resize(nameStart);
        renumbered += number(line.substr(i + 1, digits - i - 1));
        i = digits - 1;
        continue;
      }
      renumbered += c;
      if (c == ' ' || c == '{' || c == '(' || c == ',' || c == '"') {
        nameStart = renumbered.size();
      }
    }
    if (renumbered.find("a stream:") != std::string::npos) {
      idsByIndent[indent + 2].clear(); // a new nested stream starts
    }
    out += std::regex_replace(renumbered, self,
                              keepDefinitions ? "self-encoding ($1 bytes" : "self-encoding (");
  }
  return out;
}

// Random programs: rung graphs grown the way an editor grows them, by putting an element in
// series after a node or in parallel beside a run of nodes, with labels on some elements.
class RandomProgram {
public:
  explicit RandomProgram(unsigned seed) : rng_(seed) {}

  BlockNodePtr Make(int rungs, int editsPerRung) {
    auto head = newRung(0);
    BlockNode* last = head.get();
    for (int i = 1; i <= rungs; ++i) {
      auto rung = newRung(i);
      for (int k = 0; k < editsPerRung; ++k) {
        edit(*rung);
      }
      rung->Pre = last->weak_from_this();
      last->Next = rung;
      last = rung.get();
    }
    return head;
  }

private:
  BlockNodePtr newRung(int number) {
    auto rung = std::make_shared<BlockNode>();
    rung->BlockID = number;
    rung->Comment = number == 0 ? "Block 0" : "Block:" + std::to_string(number);
    rung->Item = std::make_shared<ladder_display::Block>("Block", "Block" + std::to_string(number) +
                                                                      (number == 0 ? "0" : ""));
    rung->Head = std::make_shared<GraphicNode>(
        std::make_shared<ladder_display::Empty>("Empty", "empty", shape::AreaInfo{0, 0, 0, 48, 1}));
    return rung;
  }

  ladder_display::ElementPtr element() {
    static const char* const kinds[] = {"LD", "LDN", "LDR", "COIL", "COILS", "FB"};
    std::string kind = kinds[pick(6)];
    std::string id = kind + "#" + std::to_string(serial_++);
    shape::AreaInfo area{double(pick(900)), double(pick(400)), 48, 48, 1};
    if (kind == "FB") {
      auto box = std::make_shared<ladder_display::FB>();
      box->Type = "FB";
      box->FBType = "Debounce";
      box->FBNameId = "FB_NAME#0#" + std::to_string(serial_);
      box->Pos = area;
      box->Input.push_back({"FB_IN#1#" + std::to_string(serial_), {}});
      box->Input.back().Var.Name = "IN";
      box->Input.back().Var.At = "???";
      return box;
    }
    if (kind == "COIL") {
      return std::make_shared<ladder_display::COIL>(kind, id, area);
    }
    if (kind == "COILS") {
      return std::make_shared<ladder_display::COILS>(kind, id, area);
    }
    if (kind == "LDN") {
      return std::make_shared<ladder_display::LDN>(kind, id, area);
    }
    if (kind == "LDR") {
      return std::make_shared<ladder_display::LDR>(kind, id, area);
    }
    return std::make_shared<ladder_display::LD>(kind, id, area);
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  void edit(BlockNode& rung) {
    std::vector<GraphicNodePtr> nodes;
    node_build::ForEachNode(rung.Head, [&](const GraphicNodePtr& n) { nodes.push_back(n); });
    GraphicNodePtr at = nodes[pick(nodes.size())];
    auto added = std::make_shared<GraphicNode>(element());
    added->IsTerminal = pick(2) == 0;
    if (at != rung.Head && pick(3) == 0 && !at->Pre.empty()) {
      // In parallel beside at: the same predecessor and the same successors.
      GraphicNodePtr before = at->Pre.front().lock();
      before->Next.push_back(added);
      added->Pre.push_back(before);
      for (const auto& after : at->Next) {
        added->Next.push_back(after);
        after->Pre.push_back(added);
      }
    } else {
      // In series after at.
      added->Next = std::move(at->Next);
      at->Next = {added};
      added->Pre.push_back(at);
      for (const auto& after : added->Next) {
        for (auto& back : after->Pre) {
          if (back.lock() == at) {
            back = added;
          }
        }
      }
    }
    if (pick(2) == 0) {
      auto label = std::make_shared<node_build::TxtNode>(
          ladder_display::Txt("BOOL", "v" + std::to_string(serial_), added->Item->GetLadderTextId(),
                              "empty", shape::AreaInfo{double(pick(800)), -9, 100, 18, 1}),
          added);
      label->IsTerminal = true;
      rung.TxtList.push_back(label);
    }
  }

  std::mt19937 rng_;
  int serial_ = 0;
};

} // namespace storedtest
