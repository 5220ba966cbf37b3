#include "graph/ladder_code/rung_code.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "graph/ladder_FB/library.h"
#include "graph/ladder_code/box_call.h"
#include "graph/ladder_code/label_lookup.h"
#include "graph/node_build/graphic_node.h"

namespace ladder_code {

using ladder_display::FBBox;
using ladder_display::VarDef;
using node_build::GraphicNode;

namespace {

bool isBlockKind(std::string_view k) {
  return k == "FB" || k == "Class" || k == "Function" || k == "Method" || k == "Action";
}

bool isBranchKind(std::string_view k) {
  return k == "BranchFirst" || k == "BranchSecond" || k == "BranchUp" || k == "BranchDown";
}

bool isCoilKind(std::string_view k) {
  return k == "COIL" || k == "COILS" || k == "COILR";
}

bool connected(const std::string& at) {
  return !at.empty() && at != "???";
}

std::string unitName(const ast::ExprAST& node) {
  if (const auto* fb = dynamic_cast<const ast::ExprFunctionBlockAST*>(&node)) {
    return fb->Name;
  }
  if (const auto* cls = dynamic_cast<const ast::ExprClassAST*>(&node)) {
    return cls->Name;
  }
  if (const auto* fn = dynamic_cast<const ast::ExprFunctionImplAST*>(&node)) {
    return fn->Name;
  }
  return {};
}

// The names of the unit's variables, searched by addVarList at every box a path reaches. A few
// searches go through the list; a rung whose paths reach boxes more often indexes it once.
class VarNames {
public:
  explicit VarNames(const std::vector<VarList>& vars) : vars_(vars) {}

  bool contains(const std::string& name) {
    if (!indexed_ && ++searches_ > kListSearches) {
      for (const VarList& v : vars_) {
        index_.insert(v.Var.Name);
      }
      indexed_ = true;
    }
    if (indexed_) {
      return index_.count(name) != 0;
    }
    for (const VarList& v : vars_) {
      if (v.Var.Name == name) {
        return true;
      }
    }
    return false;
  }
  // The list's last variable is new.
  void added() {
    if (indexed_) {
      index_.insert(vars_.back().Var.Name);
    }
  }

private:
  static constexpr std::size_t kListSearches = 8;
  const std::vector<VarList>& vars_;
  std::unordered_set<std::string> index_;
  std::size_t searches_ = 0;
  bool indexed_ = false;
};

bool firstPredecessorIsHead(const GraphicNode& node) {
  if (node.Pre.empty()) {
    return false;
  }
  auto pre = node.Pre.front().lock();
  return pre && pre->Item && pre->Item->GetLadderType() == "Empty";
}

// One walk of a rung. Paths are kept as chains of cells in one table, each cell a token and the
// index of the cell before it, so that a branch takes its own copy of a path by its index alone
// and never sees what another branch appends. The walk keeps its own stack of nodes still to
// visit instead of recursing, so a long rung cannot exhaust the thread's stack, and it visits
// them in the order a depth-first walk through every successor, in list order, would.
class Walk {
public:
  Walk(node_build::BlockNode& rung, std::vector<FBImport>& imports, std::vector<VarList>& vars,
       CodeList& code, Generation& generation)
      : rung_(rung), imports_(imports), vars_(vars), code_(code), gen_(generation), varNames_(vars),
        labels_(rung_.TxtList) {
    and_ = code_.Intern("AND");
    blank_ = code_.Intern("");
    true_ = code_.Intern("TRUE");
    open_ = code_.Intern(" (");
    close_ = code_.Intern(") ");
    notCoil_ = code_.Intern("NOTCOIL");
    codeSize_ = code_.Size();
  }

  platform::Error Run();

private:
  using Path = std::int32_t;
  static constexpr Path kNoPath = -1;
  struct Cell {
    TokenId token;
    Path prev;
  };

  Path append(Path path, TokenId token) {
    cells_.push_back({token, path});
    return static_cast<Path>(cells_.size() - 1);
  }
  std::vector<TokenId> tokens(Path path);

  Path step(GraphicNode& node, const std::string& kind, Path path);
  Path stepBox(GraphicNode& node, const std::string& kind, FBBox& box, Path path);
  void fileEnd(const std::string& kind, Path path);
  void addVarList(const std::string& name, const std::string& kind, const FBBox& box);
  void addImportDef(const std::string& kind, const std::string& blockType);
  std::string addFBCall(FBBox& box, Path path, const std::string& kind, const std::string& name,
                        const std::string& enable);
  void addVar(std::string varId, std::string name, std::string type);
  bool withinLimits();

  node_build::BlockNode& rung_;
  std::vector<FBImport>& imports_;
  std::vector<VarList>& vars_;
  CodeList& code_;
  Generation& gen_;

  std::vector<Cell> cells_;
  VarNames varNames_;
  std::unordered_set<std::string> askedLibrary_;
  LabelLookup labels_;
  TokenId and_, blank_, true_, open_, close_, notCoil_;
  std::size_t codeSize_;
  bool overLimit_ = false;
};

std::vector<TokenId> Walk::tokens(Path path) {
  std::vector<TokenId> out;
  for (Path p = path; p != kNoPath; p = cells_[static_cast<std::size_t>(p)].prev) {
    out.push_back(cells_[static_cast<std::size_t>(p)].token);
  }
  if (!gen_.Work(out.size() + 1)) {
    overLimit_ = true;
  }
  return {out.rbegin(), out.rend()};
}

bool Walk::withinLimits() {
  const std::size_t size = code_.Size();
  const bool stored = gen_.Store(size - codeSize_);
  codeSize_ = size;
  return stored && !overLimit_;
}

platform::Error Walk::Run() {
  if (!rung_.Head || rung_.Head->Next.empty()) {
    return {};
  }
  std::vector<std::pair<GraphicNode*, Path>> pending{{rung_.Head.get(), kNoPath}};
  while (!pending.empty()) {
    auto [node, path] = pending.back();
    pending.pop_back();
    if (!gen_.Visit()) {
      return platform::Error(kRungTooLarge);
    }
    const std::string kind = node->Item ? node->Item->GetLadderType() : std::string();
    if (kind != "Empty") {
      path = step(*node, kind, path);
    }
    const std::size_t before = pending.size();
    for (auto it = node->Next.rbegin(); it != node->Next.rend(); ++it) {
      if (*it) {
        pending.emplace_back(it->get(), path);
      }
    }
    if (pending.size() == before) {
      fileEnd(kind, path);
    }
    if (!withinLimits()) {
      return platform::Error(kRungTooLarge);
    }
  }
  return {};
}

Walk::Path Walk::step(GraphicNode& node, const std::string& kind, Path path) {
  if (isBlockKind(kind)) {
    if (auto* box = dynamic_cast<FBBox*>(node.Item.get())) {
      return stepBox(node, kind, *box, path);
    }
  }
  if (!node.Item || isBranchKind(kind)) {
    return path;
  }
  const std::string& name = labels_(node.Item->GetLadderTextId());
  const TokenId token =
      kind == "LDN" || kind == "ORN" ? code_.Intern("NOT " + name) : code_.Intern(name);
  // Nothing before the element on its path (the left rail, or only wire pieces): no "AND".
  if (firstPredecessorIsHead(node) || path == kNoPath) {
    return append(path, token);
  }
  return append(append(path, and_), token);
}

Walk::Path Walk::stepBox(GraphicNode& node, const std::string& kind, FBBox& box, Path path) {
  const std::string name = labels_(box.GetLadderTextId());
  addVarList(name, kind, box);
  addImportDef(kind, box.FBType);
  const std::string enable = EnableOutputName(kind, name, box.FBType);
  const std::string call = addFBCall(box, path, kind, name, enable);
  code_.FileCall(gen_.InstanceId(box, enable), call);
  // What comes after a box is powered by its enable output alone.
  const Path base = firstPredecessorIsHead(node) ? path : kNoPath;
  return append(append(base, blank_), code_.Intern(enable));
}

std::string Walk::addFBCall(FBBox& box, Path path, const std::string& kind, const std::string& name,
                            const std::string& enable) {
  std::string expr = "(##";
  for (TokenId t : tokens(path)) {
    const std::string& text = code_.Text(t);
    if (text.find("__temp__") == std::string::npos) {
      expr += ' ';
      expr += text;
    }
  }
  expr += " ##)";
  if (expr == "(## ##)") {
    expr = "TRUE";
  }
  if (!box.Input.empty() && box.Input.front().Var.Name == "EN") {
    box.Input.front().Var.At = expr;
  }
  // A function is called through its wrapper. A result nobody reads ("???") is not assigned:
  // "??? :=" is no statement.
  std::string functionHead;
  if (kind == "Function") {
    if (box.Ret && box.Ret->Id != ladder_display::kVoidResult && connected(box.Ret->Var.At)) {
      functionHead = box.Ret->Var.At + " := ";
    }
    functionHead += "__temp__" + box.FBType;
  }
  const std::string call = BoxCall(kind, name, box, enable, functionHead);
  if (!gen_.Work(call.size())) {
    overLimit_ = true;
  }
  return call;
}

void Walk::addVar(std::string varId, std::string name, std::string type) {
  vars_.push_back(
      VarList{std::move(varId), ast::ExprVariableDeclareAST(std::move(name), std::move(type), "")});
  varNames_.added();
}

void Walk::addVarList(const std::string& label, const std::string& kind, const FBBox& box) {
  // An instance is declared with its wrapper's type.
  AddBoxVariables(
      kind, label, box, "__temp__",
      [&](const std::string& name) { return varNames_.contains(name); },
      [&](std::string varId, std::string name, std::string type) {
        addVar(std::move(varId), std::move(name), std::move(type));
      });
}

void Walk::addImportDef(const std::string& kind, const std::string& blockType) {
  // A method or action is imported with its owner.
  const std::string libraryName = IsMemberKind(kind) ? FirstPart(blockType) : blockType;
  if (!askedLibrary_.insert(kind + '\n' + libraryName).second) {
    return;
  }
  auto [node, found] = ladder_FB::GetFBInfobyName(kind, libraryName);
  if (!node) {
    return;
  }
  const ast::ExprAST& item = *node;
  const std::string name = unitName(item);
  for (const FBImport& imp : imports_) {
    if (!imp.FBDef) {
      continue;
    }
    const ast::ExprAST& held = *imp.FBDef;
    if (typeid(held) == typeid(item) && unitName(held) == name) {
      return;
    }
  }
  imports_.push_back(FBImport{found, node});
}

void Walk::fileEnd(const std::string& kind, Path path) {
  const bool coil = isCoilKind(kind);
  std::vector<TokenId> body = tokens(path);
  if (body.empty()) {
    // A rung end that no element stands before: the rail's power reaches it unchanged.
    body.push_back(true_);
  } else if (coil && body.size() == 1) {
    // A coil on the left rail: only its own label is on the path.
    body.insert(body.begin(), {true_, and_});
  }
  std::vector<TokenId> t;
  t.reserve(body.size() + 3);
  t.push_back(open_);
  t.insert(t.end(), body.begin(), body.end());
  t.push_back(coil ? code_.Intern(kind) : notCoil_);
  t.push_back(close_);
  code_.FileEnd(t);
}

constexpr int kRandomDraws = 32;
constexpr std::size_t kNumbers = 1000;

std::mutex& generatorLock() {
  static std::mutex lock;
  return lock;
}

std::mt19937& generator() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

} // namespace

void SeedInstanceIds(std::uint32_t seed) {
  std::lock_guard<std::mutex> hold(generatorLock());
  generator().seed(seed);
}

std::uint32_t DrawInstanceNumber() {
  std::lock_guard<std::mutex> hold(generatorLock());
  return static_cast<std::uint32_t>(generator()() % kNumbers);
}

Generation::Generation() : draw_(DrawInstanceNumber) {}

Generation::Generation(std::function<std::uint32_t()> draw) : draw_(std::move(draw)) {}

bool Generation::claim(FBBox& box, const std::string& prefix, std::size_t n) {
  std::string id = prefix + "_id_" + std::to_string(n);
  if (!owners_.try_emplace(InstanceKey(id), &box).second) {
    return false;
  }
  box.InstID = std::move(id);
  return true;
}

std::string Generation::InstanceId(FBBox& box, const std::string& prefix) {
  if (box.InstID.find("_id_") != std::string::npos) {
    auto [it, inserted] = owners_.try_emplace(InstanceKey(box.InstID), &box);
    if (inserted || it->second == &box) {
      return box.InstID;
    }
  }
  Numbers& numbers = numbers_[prefix];
  // A number below 1000 is tried once per prefix: taken by this box, or its key held already.
  auto tryNumber = [&](std::size_t n) {
    if (numbers.tried[n]) {
      return false;
    }
    numbers.tried[n] = true;
    ++numbers.count;
    return claim(box, prefix, n);
  };
  if (numbers.count < kNumbers) {
    std::size_t n = draw_() % kNumbers;
    for (int i = 0; i < kRandomDraws; ++i) {
      if (tryNumber(n)) {
        return box.InstID;
      }
      n = draw_() % kNumbers;
    }
    for (std::size_t k = 0; k < kNumbers; ++k) {
      if (tryNumber((n + k) % kNumbers)) {
        return box.InstID;
      }
    }
  }
  // Every number below 1000 is taken for the prefix: each further number gives a key of its
  // own, so one of the next owners_.size() + 1 is free.
  for (const std::size_t last = numbers.next + owners_.size(); numbers.next <= last;) {
    if (claim(box, prefix, numbers.next++)) {
      return box.InstID;
    }
  }
  return box.InstID;
}

platform::Error CodeGenerate(node_build::BlockNode& rung, std::vector<FBImport>& imports,
                             std::vector<VarList>& vars, CodeList& code, Generation& generation) {
  return Walk(rung, imports, vars, code, generation).Run();
}

platform::Error CodeGenerate(node_build::BlockNode& rung, std::vector<FBImport>& imports,
                             std::vector<VarList>& vars, CodeList& code) {
  Generation generation;
  return CodeGenerate(rung, imports, vars, code, generation);
}

std::string getTxtbyID(const std::string& id, const std::vector<node_build::TxtNodePtr>& labels) {
  if (id.empty()) {
    return {};
  }
  for (const node_build::TxtNodePtr& t : labels) {
    if (t && t->Item.TextId == id) {
      return t->Item.Text;
    }
  }
  // No label of exactly that id: the first whose id holds it.
  for (const node_build::TxtNodePtr& t : labels) {
    if (t && t->Item.TextId.find(id) != std::string::npos) {
      return t->Item.Text;
    }
  }
  return {};
}

std::string GetInvokeParamStr(const std::vector<VarDef>& inputs, const std::vector<VarDef>& outputs,
                              const std::vector<VarDef>& inOuts) {
  return InvokeParams(inputs, outputs, inOuts, nullptr);
}

} // namespace ladder_code
