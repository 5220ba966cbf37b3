#include "graph/ladder_code/fbd_code.h"

#include <string>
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

private:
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
        names_.insert(n);
        vars_.push_back(VarList{std::move(varId),
                                ast::ExprVariableDeclareAST(std::move(n), std::move(type), "")});
      });
  const std::string enable = EnableOutputName(kind, name, box->FBType);
  // Nothing powers an FBD box but the cycle itself.
  if (!box->Input.empty() && box->Input.front().Var.Name == "EN") {
    box->Input.front().Var.At = "TRUE";
  }
  const std::string call = BoxCall(kind, name, *box, enable, box->FBType);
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

// What an input wired to the pin pinId of block reads: the box's output of that id, named by
// the box's instance; the empty text when the pin is no output of an FBD box.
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

void bindInput(GraphicNode* block, const std::string& pinId, std::string text) {
  FB_FBD* box = fbdBox(block);
  if (box == nullptr) {
    return;
  }
  for (ladder_display::VarDef& in : box->Input) {
    if (in.Id == pinId) {
      in.Var.At = std::move(text);
      return;
    }
  }
}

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
                                   Generation& generation) {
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
      bindInput(toBlock.get(), toId, sourceOf(fromBlock.get(), fromId, blocks.labels));
    }
    // A wire drawn from an input to an output.
    if (isInputPin(fromId)) {
      bindInput(fromBlock.get(), fromId, sourceOf(toBlock.get(), toId, blocks.labels));
    }
  }

  graph::Graph order = given.DetectAndBreakCycles();
  order.ExcuteList = order.TopologicalSort();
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
