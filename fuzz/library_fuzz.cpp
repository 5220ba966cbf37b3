// Fuzzes the library load: each input is a local definitions file, read as start-up and a
// reload read it (only what the service uses is built) and compared with a full read of the same
// stream into parse-tree records: the load succeeds exactly when the full read does (unless the
// full read alone runs out of its memory budget) and makes the rows the full read's nodes make.
// A loaded library is then put in the palette, looked up and previewed, and let go.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "ast/parse_tree.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_FB/library.h"
#include "objstream/objstream.h"

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "library fuzz: %s: %s\n", what, detail.c_str());
  __builtin_trap();
}

// The input as a file the library can open by path, kept in memory.
int file = -1;
std::string path;

void putInFile(const uint8_t* data, std::size_t size) {
  if (file < 0) {
    file = ::memfd_create("definitions", MFD_CLOEXEC);
    if (file < 0) {
      finding("no memory file", "memfd_create");
    }
    path = "/proc/self/fd/" + std::to_string(file);
  }
  if (::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != ssize_t(size)) {
    finding("the memory file cannot be written", path);
  }
}

bool hidden(const std::string& name) {
  return name.find("__temp__") != std::string::npos ||
         (name.size() >= 2 && name.rfind("__", 0) == 0);
}

// A section of a kind whose pins the service reads (inputs, outputs, in-outs); the others, say a
// local section where a unit's inputs stand, give no pins, so the load builds nothing of them.
const ast::DeclareBlockAST* pinSection(const ast::ExprAST* node) {
  if (dynamic_cast<const ast::ExprInputVariableDeclareBlockAST*>(node) ||
      dynamic_cast<const ast::ExprOutputVariableDeclareBlockAST*>(node) ||
      dynamic_cast<const ast::ExprInOutVariableDeclareBlockAST*>(node)) {
    return static_cast<const ast::DeclareBlockAST*>(node);
  }
  return nullptr;
}

// The names and pins of a declaration section list, as text.
std::string pins(const std::vector<ast::ExprPtr>& sections) {
  std::string out;
  for (const ast::ExprPtr& node : sections) {
    const ast::DeclareBlockAST* section = pinSection(node.get());
    if (section == nullptr) {
      out += "-;";
      continue;
    }
    for (const ast::ExprPtr& entry : section->Exprs) {
      const auto* var = dynamic_cast<const ast::ExprVariableDeclareAST*>(entry.get());
      out += var ? var->Name + ":" + var->Type + ";" : "-;";
    }
  }
  return out;
}

template <class Owner> std::string members(const Owner& owner) {
  std::string out;
  for (const ast::ExprPtr& m : owner.Methods) {
    const auto* method = dynamic_cast<const ast::ExprMethodAST*>(m.get());
    out += method ? "M " + method->Name + "(" + pins(method->Inputs) + pins(method->Outputs) + ")"
                  : "-";
  }
  for (const ast::ExprPtr& a : owner.Actions) {
    const auto* action = dynamic_cast<const ast::ExprActionAST*>(a.get());
    out += action ? "A " + action->Name : "-";
  }
  return out;
}

// What a row shows of its record: everything the service reads.
std::string describe(const ast::ExprAST& node) {
  if (const auto* fb = dynamic_cast<const ast::ExprFunctionBlockAST*>(&node)) {
    return "FB " + fb->Name + " " + pins(fb->Inputs) + "|" + pins(fb->Outputs) + "|" +
           pins(fb->InOuts) + "|" + members(*fb);
  }
  if (const auto* fn = dynamic_cast<const ast::ExprFunctionImplAST*>(&node)) {
    return "Function " + fn->Name + " " + pins(fn->Inputs) + "|" + pins(fn->Outputs) + "|" +
           pins(fn->InOuts) + "|" + fn->Ret;
  }
  if (const auto* cls = dynamic_cast<const ast::ExprClassAST*>(&node)) {
    return "Class " + cls->Name + " " + members(*cls);
  }
  return "?";
}

// The rows a full read's nodes make, by the library's rules.
std::vector<std::string> expectedRows(const std::vector<ast::ExprPtr>& nodes) {
  std::vector<std::string> rows;
  std::unordered_set<std::string> seen;
  std::size_t m = 0;
  for (const ast::ExprPtr& node : nodes) {
    std::string name;
    if (const auto* fb = dynamic_cast<const ast::ExprFunctionBlockAST*>(node.get())) {
      name = fb->Name;
    } else if (const auto* fn = dynamic_cast<const ast::ExprFunctionImplAST*>(node.get())) {
      name = fn->Name;
    } else if (const auto* cls = dynamic_cast<const ast::ExprClassAST*>(node.get())) {
      name = cls->Name;
    } else {
      continue;
    }
    if (!seen.insert(name).second) {
      continue;
    }
    ++m;
    if (!hidden(name)) {
      rows.push_back(path + std::to_string(m) + " " + describe(*node));
    }
  }
  return rows;
}

std::vector<std::string> loadedRows(const ladder_FB::FbAST& lists) {
  // Rows come by kind in the library's lists; the full read's order is restored by id number.
  std::vector<std::pair<std::size_t, std::string>> numbered;
  auto add = [&](const auto& rows) {
    for (const auto& row : rows) {
      numbered.emplace_back(std::stoul(row.Id.substr(path.size())),
                            row.Id + " " + describe(*row.Ast));
    }
  };
  add(lists.blocks);
  add(lists.functions);
  add(lists.classes);
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> rows;
  for (auto& [number, text] : numbered) {
    rows.push_back(std::move(text));
  }
  return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ast::RegisterParseTreeTypes();
  putInFile(data, size);

  std::vector<ast::ExprPtr> nodes;
  platform::Error full = objstream::Reader(std::span<const uint8_t>(data, size)).Read(nodes);
  auto lists = ladder_FB::GetFbAST(true, path);
  bool fullOutOfBudget = full.Message().find("more objects than its size") != std::string::npos;
  if (!fullOutOfBudget) {
    if (full.Failed() != !lists.Ok()) {
      finding("the load and a full read disagree",
              full.Failed() ? full.Message() : lists.GetError().Message());
    }
    if (lists && loadedRows(*lists) != expectedRows(nodes)) {
      finding("the load makes other rows than a full read's nodes", path);
    }
  }
  nodes.clear();
  if (!lists) {
    return 0;
  }

  ladder_FB::ResetLibrary();
  ladder_FB::SetFBList("Local", std::move(*lists), "Local:" + path);
  for (const shape::FBCmd& entry : std::vector<shape::FBCmd>(ladder_FB::FBCmdList)) {
    (void)ladder_FB::GetFBTypebyID(entry.Id);
    (void)ladder_FB::GetFbThumbnail(entry.Id);
    (void)ladder_FB::GetFbDoc(entry.Id);
    (void)ladder_FB::GetFBInfobyName(entry.Type, entry.Name);
  }
  ladder_FB::ResetLibrary();
  return 0;
}
