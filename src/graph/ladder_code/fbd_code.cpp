#include "graph/ladder_code/fbd_code.h"

#include <cctype>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "graph/ladder_code/box_call.h"
#include "graph/ladder_code/label_lookup.h"
#include "graph/ladder_display/fb.h"
#include "graph/node_build/connect_node.h"

namespace ladder_code {

using ladder_display::FB_FBD;
using node_build::GraphicNode;
using node_build::GraphicNodePtr;

namespace {

FB_FBD* fbdBox(const GraphicNode* node) {
  return node ? dynamic_cast<FB_FBD*>(node->Item.get()) : nullptr;
}

// The variables a function box's call passes its wired values to.
struct FunctionValues {
  // The result's variable; empty while nothing reads the result.
  std::string result;
  // The variables to declare for it, in the order they are made.
  std::vector<VarList> declare;
};

// The translation of the blocks of one diagram: the unit's variable names and the label texts,
// looked up once for all blocks.
class Blocks {
public:
  Blocks(std::vector<VarList>& vars, const std::vector<node_build::TxtNodePtr>& labelList,
         Generation& generation)
      : labels(labelList), vars_(vars), gen_(generation) {
    for (const VarList& v : vars_) {
      names_.insert(v.Var.Name);
    }
  }

  void translate(GraphicNode& node, CodeList& code);

  LabelLookup labels;
  // Per function box whose values are read by other boxes.
  std::unordered_map<const FB_FBD*, FunctionValues> functionValues;

private:
  void add(std::string varId, std::string name, std::string type) {
    names_.insert(name);
    vars_.push_back(VarList{std::move(varId),
                            ast::ExprVariableDeclareAST(std::move(name), std::move(type), "")});
  }

  std::vector<VarList>& vars_;
  std::unordered_set<std::string> names_;
  Generation& gen_;
};

void Blocks::translate(GraphicNode& node, CodeList& code) {
  FB_FBD* box = fbdBox(&node);
  if (box == nullptr || !node.IsFBD()) {
    return;
  }
  const std::string_view kind = BoxKind(box->Type);
  // A function box has no name label, and nothing of its call depends on its name.
  const std::string name = kind == "Function" ? std::string() : labels(box->FBNameId);
  AddBoxVariables(
      kind, name, *box, "", [&](const std::string& n) { return names_.count(n) != 0; },
      [&](std::string varId, std::string n, std::string type) {
        add(std::move(varId), std::move(n), std::move(type));
      });
  std::string head = box->FBType;
  if (kind == "Function") {
    auto values = functionValues.find(box);
    if (values != functionValues.end()) {
      for (VarList& v : values->second.declare) {
        if (names_.count(v.Var.Name) == 0) {
          add(std::move(v.VarId), std::move(v.Var.Name), std::move(v.Var.Type));
        }
      }
      values->second.declare.clear();
      if (!values->second.result.empty()) {
        head = values->second.result + " := " + head;
      }
    }
  }
  const std::string enable = EnableOutputName(kind, name, box->FBType);
  // Nothing powers an FBD box but the cycle itself.
  if (!box->Input.empty() && box->Input.front().Var.Name == "EN") {
    box->Input.front().Var.At = "TRUE";
  }
  const std::string call = BoxCall(kind, name, *box, enable, head);
  code.FileCall(gen_.InstanceId(*box, enable), call);
}

// The nodes of the chain after its head, along the first successors; a chain that comes back
// to a node it passed (only built by hand, never read from a file) ends there.
std::vector<GraphicNodePtr> chainBlocks(const GraphicNodePtr& head) {
  std::vector<GraphicNodePtr> blocks;
  std::unordered_set<const GraphicNode*> seen{head.get()};
  for (const GraphicNode* n = head.get(); n != nullptr && !n->Next.empty();) {
    const GraphicNodePtr& next = n->Next.front();
    if (!next || !seen.insert(next.get()).second) {
      break;
    }
    blocks.push_back(next);
    n = next.get();
  }
  return blocks;
}

bool isFunction(const FB_FBD* box) {
  return box != nullptr && BoxKind(box->Type) == "Function";
}

// The place of a function's result among its values; outputs count from 0.
constexpr std::size_t kResult = std::numeric_limits<std::size_t>::max();

// A function box's value that a wire carries: its result or one of its outputs.
using FunctionPin = std::pair<FB_FBD*, std::size_t>;

// The value of the function box block that leaves at the pin pinId, if it is a function's
// result or output.
std::optional<FunctionPin> functionPinOf(const GraphicNode* block, const std::string& pinId) {
  FB_FBD* box = fbdBox(block);
  if (!isFunction(box)) {
    return std::nullopt;
  }
  if (box->HasResultPin() && box->Ret->Id == pinId) {
    return FunctionPin{box, kResult};
  }
  for (std::size_t i = 0; i < box->Output.size(); ++i) {
    if (box->Output[i].Id == pinId) {
      return FunctionPin{box, i};
    }
  }
  return std::nullopt;
}

// What an input wired to the pin pinId of block reads: the box's output of that id, named by
// the box's instance; the empty text when the pin is no output of an FBD box. (A function's
// values are read through variables of their own, see FunctionWires.)
std::string sourceOf(const GraphicNode* block, const std::string& pinId, LabelLookup& labels) {
  const FB_FBD* box = fbdBox(block);
  if (box == nullptr) {
    return {};
  }
  for (const ladder_display::VarDef& out : box->Output) {
    if (out.Id == pinId) {
      return labels(box->FBNameId) + "." + out.Var.Name;
    }
  }
  return {};
}

ladder_display::VarDef* inputOf(GraphicNode* block, const std::string& pinId) {
  FB_FBD* box = fbdBox(block);
  if (box == nullptr) {
    return nullptr;
  }
  for (ladder_display::VarDef& in : box->Input) {
    if (in.Id == pinId) {
      return &in;
    }
  }
  return nullptr;
}

bool connected(const std::string& at) {
  return !at.empty() && at != "???";
}

std::string upper(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

// The parts joined by single underscores: a run of underscores where two parts meet, or inside
// a part, stands as one, and none ends the name, so that the name keeps to the identifier rule
// that no underscore follows another and none comes last.
std::string joinedName(std::initializer_list<std::string> parts) {
  std::string name;
  for (const std::string& part : parts) {
    if (!name.empty()) {
      name += '_';
    }
    for (char c : part) {
      if (c != '_' || (!name.empty() && name.back() != '_')) {
        name += c;
      }
    }
  }
  while (!name.empty() && name.back() == '_') {
    name.pop_back();
  }
  return name;
}

// The inputs that read a function's result or outputs, and the variables that carry those
// values from the function's call to them. A function has no instance whose members could be
// read after its call, so each value read gets a local variable of its own.
class FunctionWires {
public:
  // An input bound to a text forgets the function value it read before.
  void forget(ladder_display::VarDef* input) { reads_.erase(input); }
  void read(ladder_display::VarDef* input, FunctionPin value) { reads_[input] = value; }

  // Names the variables of the values that are read, function box by function box in
  // execution order and, within a box, the result before the outputs in pin order; binds
  // every reading input to its value's variable; and records per box what its call assigns.
  // A function box outside the order is never called, so what reads it passes nothing. taken
  // are the names in use in the unit, in upper case: the names are compared as the language
  // compares identifiers, without regard to case.
  void name(const std::vector<GraphicNodePtr>& order, std::unordered_set<std::string> taken,
            Blocks& blocks) {
    std::set<FunctionPin> isRead;
    for (const auto& [input, value] : reads_) {
      isRead.insert(value);
    }
    std::map<FunctionPin, std::string> variable;
    std::size_t number = 0;
    for (const GraphicNodePtr& node : order) {
      FB_FBD* box = fbdBox(node.get());
      if (!isFunction(box)) {
        continue;
      }
      ++number;
      auto make = [&](std::size_t slot, const std::string& pin, const std::string& type) {
        std::string name = joinedName({box->FBType, std::to_string(number), pin});
        for (std::size_t k = 2; taken.count(upper(name)) != 0; ++k) {
          name = joinedName({box->FBType, std::to_string(number), pin, std::to_string(k)});
        }
        taken.insert(upper(name));
        variable[{box, slot}] = name;
        blocks.functionValues[box].declare.push_back(
            VarList{name, ast::ExprVariableDeclareAST(name, type, "")});
        return name;
      };
      if (box->HasResultPin() && isRead.count({box, kResult}) != 0) {
        blocks.functionValues[box].result = make(kResult, "RESULT", box->Ret->Var.Type);
      }
      for (std::size_t i = 0; i < box->Output.size(); ++i) {
        if (isRead.count({box, i}) == 0) {
          continue;
        }
        ladder_display::VarDef& out = box->Output[i];
        // An output that already passes to the variable its label names is read from there.
        if (connected(out.Var.At)) {
          variable[{box, i}] = out.Var.At;
        } else {
          out.Var.At = make(i, out.Var.Name, out.Var.Type);
        }
      }
    }
    for (const auto& [input, value] : reads_) {
      auto found = variable.find(value);
      input->Var.At = found == variable.end() ? std::string() : found->second;
    }
  }

private:
  std::unordered_map<ladder_display::VarDef*, FunctionPin> reads_;
};

bool isInputPin(const std::string& id) {
  return id.find("_IN") != std::string::npos;
}

} // namespace

void CodeGenerateFBD(GraphicNode& node, std::vector<VarList>& vars, CodeList& code,
                     const std::vector<node_build::TxtNodePtr>& labels, Generation& generation) {
  Blocks(vars, labels, generation).translate(node, code);
}

void CodeGenerateFBD(GraphicNode& node, std::vector<VarList>& vars, CodeList& code,
                     const std::vector<node_build::TxtNodePtr>& labels) {
  Generation generation;
  CodeGenerateFBD(node, vars, code, labels, generation);
}

graph::Graph CodeGenerateFBDBlocks(const GraphicNodePtr& head,
                                   const std::vector<node_build::EdgeInfoPtr>& wires,
                                   const std::vector<node_build::TxtNodePtr>& labels,
                                   std::vector<VarList>& vars, std::vector<CodeList>& codeMap,
                                   Generation& generation,
                                   const std::vector<std::string>& unitNames) {
  graph::Graph given;
  if (head) {
    given.Vertices = chainBlocks(head);
  }
  const std::unordered_set<const GraphicNode*> inChain = [&] {
    std::unordered_set<const GraphicNode*> set;
    for (const GraphicNodePtr& b : given.Vertices) {
      set.insert(b.get());
    }
    return set;
  }();
  Blocks blocks(vars, labels, generation);
  FunctionWires functionWires;
  // Binds the input pin inputId of reader, if it is one, to what leaves the pin sourceId of
  // source.
  auto bind = [&](GraphicNode* reader, const std::string& inputId, const GraphicNode* source,
                  const std::string& sourceId) {
    ladder_display::VarDef* input = inputOf(reader, inputId);
    if (input == nullptr) {
      return;
    }
    functionWires.forget(input);
    if (std::optional<FunctionPin> value = functionPinOf(source, sourceId)) {
      functionWires.read(input, *value);
      input->Var.At.clear();
    } else {
      input->Var.At = sourceOf(source, sourceId, blocks.labels);
    }
  };

  for (const node_build::EdgeInfoPtr& wire : wires) {
    if (!wire) {
      continue;
    }
    auto from = std::dynamic_pointer_cast<node_build::ConnectNode>(wire->From.lock());
    auto to = std::dynamic_pointer_cast<node_build::ConnectNode>(wire->To.lock());
    if (!from || !to) {
      continue;
    }
    const GraphicNodePtr fromBlock = from->GetParent();
    const GraphicNodePtr toBlock = to->GetParent();
    const std::string& fromId = from->Item.ConnectId;
    const std::string& toId = to->Item.ConnectId;
    // The order follows what the wire carries, from the box whose output it reads to the box
    // whose input it feeds, also when it was drawn from the input to the output: otherwise a
    // box would run before the box it reads from.
    const bool drawnBackwards = isInputPin(fromId) && !isInputPin(toId);
    const GraphicNodePtr& source = drawnBackwards ? toBlock : fromBlock;
    const GraphicNodePtr& sink = drawnBackwards ? fromBlock : toBlock;
    if (inChain.count(source.get()) != 0 && inChain.count(sink.get()) != 0) {
      given.Edges[source].push_back(sink);
    }
    if (isInputPin(toId)) {
      bind(toBlock.get(), toId, fromBlock.get(), fromId);
    }
    // A wire drawn from an input to an output.
    if (isInputPin(fromId)) {
      bind(fromBlock.get(), fromId, toBlock.get(), toId);
    }
  }

  graph::Graph order = given.DetectAndBreakCycles();
  order.ExcuteList = order.TopologicalSort();

  // The names the variables of the functions' values must keep clear of: the unit's own
  // variables and the instances of the diagram's other boxes.
  std::unordered_set<std::string> taken;
  for (const std::string& n : unitNames) {
    taken.insert(upper(n));
  }
  for (const VarList& v : vars) {
    taken.insert(upper(v.Var.Name));
  }
  for (const GraphicNodePtr& node : given.Vertices) {
    const FB_FBD* box = fbdBox(node.get());
    if (box != nullptr && !isFunction(box)) {
      taken.insert(upper(blocks.labels(box->FBNameId)));
    }
  }
  functionWires.name(order.ExcuteList, std::move(taken), blocks);

  for (const GraphicNodePtr& node : order.ExcuteList) {
    if (fbdBox(node.get()) != nullptr) {
      CodeList code;
      blocks.translate(*node, code);
      codeMap.push_back(std::move(code));
    }
  }
  return order;
}

} // namespace ladder_code
