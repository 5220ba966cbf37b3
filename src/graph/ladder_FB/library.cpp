#include "graph/ladder_FB/library.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_set>

#include "objstream/objstream.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/logger.h"

namespace ladder_FB {

std::vector<FBInfo> FBInfoList;
std::vector<FunctionInfo> FunctionInfoList;
std::vector<ClassInfo> ClassInfoList;
std::vector<MethodInfo> MethodInfoList;
std::vector<ActionInfo> ActionInfoList;
std::vector<shape::FBCmd> FBCmdList;

namespace {

constexpr const char* kRemoteLogLine = "get remote fb lib err:";
constexpr const char* kInitLocalLogLine = "FBList init: get local fb lib err:";
constexpr const char* kRefreshLogLine = "FBList Refresh:get local fb lib err:";
constexpr std::string_view kDefsPath = "/__DEFS";

// Names the page never sees: the compiler's helper units.
bool hidden(const std::string& name) {
  return name.find("__temp__") != std::string::npos ||
         (name.size() >= 2 && name[0] == '_' && name[1] == '_');
}

void putInFront(std::vector<shape::FBCmd> entries) {
  entries.insert(entries.end(), FBCmdList.begin(), FBCmdList.end());
  FBCmdList = std::move(entries);
}

// The method and action rows and entries of one block or class, by their positions in its lists
// (a position holding another kind still counts).
template <class Owner>
void addMembers(const Owner& owner, const std::string& id, const std::string& label,
                std::vector<shape::FBCmd>& entries) {
  for (std::size_t k = 0; k < owner.Methods.size(); ++k) {
    auto method = std::dynamic_pointer_cast<const ast::ExprMethodAST>(owner.Methods[k]);
    if (method) {
      std::string memberId = id + "Method" + std::to_string(k);
      MethodInfoList.push_back(MethodInfo{memberId, method, label});
      entries.push_back(shape::FBCmd{label, memberId, "Method", method->Name});
    }
  }
  for (std::size_t k = 0; k < owner.Actions.size(); ++k) {
    auto action = std::dynamic_pointer_cast<const ast::ExprActionAST>(owner.Actions[k]);
    if (action) {
      std::string memberId = id + "Action" + std::to_string(k);
      ActionInfoList.push_back(ActionInfo{memberId, action, label});
      entries.push_back(shape::FBCmd{label, memberId, "Action", action->Name});
    }
  }
}

template <class Row> void removeLibrary(std::vector<Row>& rows, const std::string& label) {
  std::erase_if(rows, [&](const Row& row) { return row.Path == label; });
}

// What the service reads of a definitions file: the names, pins and members of the blocks,
// functions and classes at its top, and a function's result type (the palette, the block
// descriptions, the wrapper units and code generation read nothing else). Everything else is
// still read and checked as a full read would (kinds, ranges, registered names), so a file that
// a full read refuses is refused just the same; only nothing of it is built.
const objstream::Selection& libraryFields() {
  static const objstream::Selection selection = [] {
    objstream::Selection s;
    s.Keep<ast::ExprFunctionBlockAST>(
        {"Name", "Inputs", "Outputs", "InOuts", "Methods", "Actions"});
    s.Keep<ast::ExprFunctionImplAST>({"Name", "Inputs", "Outputs", "InOuts", "Ret"});
    s.Keep<ast::ExprClassAST>({"Name", "Methods", "Actions"});
    s.Keep<ast::ExprMethodAST>({"Name", "Inputs", "Outputs"});
    s.Keep<ast::ExprActionAST>({"Name"});
    s.Keep<ast::ExprInputVariableDeclareBlockAST>({"Exprs"});
    s.Keep<ast::ExprOutputVariableDeclareBlockAST>({"Exprs"});
    s.Keep<ast::ExprInOutVariableDeclareBlockAST>({"Exprs"});
    s.Keep<ast::ExprVariableDeclareAST>({"Name", "Type"});
    return s;
  }();
  return selection;
}

// The bytes of a file read so far are let go in steps of this size while the rest is read.
constexpr std::size_t kDropStep = std::size_t(2) << 20;

// Reads the one list of nodes a definitions stream holds (anything after it is not read) and
// makes the rows of its visible top-level items, the first of each name; ids are location and
// a counter of the distinct names met.
//
// The rows' records are made in one arena, which goes back to the system at once when the last
// of them is let go (a reload of the file drops them all). A node that makes no row gives its
// memory back as soon as it is read, and so do the bytes of a file (when given) that the reader
// has passed: the rows hold copies of what they need, so the file and the rows are never all in
// memory at once.
platform::Result<FbAST> readRows(std::span<const std::uint8_t> bytes, const std::string& location,
                                 platform::FileBytes* file) {
  objstream::Reader reader(bytes);
  reader.Select(libraryFields());
  reader.UseArena(std::make_shared<objstream::Arena>());
  FbAST lists;
  // Names of the rows live in the rows; those of hidden items here.
  std::unordered_set<std::string_view> seen;
  std::deque<std::string> hiddenNames;
  std::size_t m = 0;
  std::size_t dropped = 0;
  platform::Error err = reader.ReadEach<ast::ExprPtr>([&](ast::ExprPtr&& node) {
    if (file && reader.Position() >= dropped + kDropStep) {
      dropped = reader.Position();
      file->DropBefore(dropped);
    }
    auto fb = std::dynamic_pointer_cast<const ast::ExprFunctionBlockAST>(node);
    auto fn = fb ? nullptr : std::dynamic_pointer_cast<const ast::ExprFunctionImplAST>(node);
    auto cls = fb || fn ? nullptr : std::dynamic_pointer_cast<const ast::ExprClassAST>(node);
    const std::string* name = fb ? &fb->Name : fn ? &fn->Name : cls ? &cls->Name : nullptr;
    if (name == nullptr || seen.count(*name) > 0) {
      return false;
    }
    ++m;
    if (hidden(*name)) {
      seen.insert(hiddenNames.emplace_back(*name));
      return false;
    }
    seen.insert(*name);
    std::string id = location + std::to_string(m);
    if (fb) {
      lists.blocks.push_back(FBInfo{std::move(id), std::move(fb), ""});
    } else if (fn) {
      lists.functions.push_back(FunctionInfo{std::move(id), std::move(fn), ""});
    } else {
      lists.classes.push_back(ClassInfo{std::move(id), std::move(cls), ""});
    }
    return true;
  });
  if (objstream::IsEndOfStream(err)) {
    return platform::Error("no definitions in it: the stream is empty");
  }
  if (err) {
    return platform::Error("not a definitions list: " + err.Message());
  }
  return lists;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

platform::Result<FbAST> readLocation(bool local, const std::string& location) {
  if (local) {
    auto file = platform::ReadFileBytes(location, kMaxDefinitionsBytes);
    if (!file) {
      return file.TakeError();
    }
    auto rows = readRows(file->Bytes(), location, &*file);
    if (!rows) {
      return platform::Error(location + ": " + rows.GetError().Message());
    }
    return rows;
  }
  platform::HttpGetLimits limits;
  limits.maxBodyBytes = kMaxDefinitionsBytes;
  auto response = platform::HttpGet(location, limits);
  std::string where = LoggableAddress(location);
  if (!response) {
    return platform::Error(where + ": " + response.GetError().Message());
  }
  // Whatever the status, the body is what the repository sent; only when it is no definitions
  // list does the status help to say why.
  auto rows = readRows(bytesOf(response->body), location, nullptr);
  if (!rows) {
    std::string status;
    if (response->status < 200 || response->status > 299) {
      status = "status " + std::to_string(response->status) + ", ";
    }
    return platform::Error(where + ": " + status + rows.GetError().Message());
  }
  return rows;
}

// A downloaded error text never shows the signed part of the request address.
std::string withoutSecret(std::string text, const std::string& secret) {
  if (secret.empty()) {
    return text;
  }
  constexpr std::string_view mark = "...";
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + mark.size())) {
    text.replace(at, secret.size(), mark);
  }
  return text;
}

bool plainHttp(const std::string& address) {
  constexpr std::string_view scheme = "http://";
  if (address.size() < scheme.size()) {
    return false;
  }
  return std::equal(scheme.begin(), scheme.end(), address.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

} // namespace

std::string PaletteName(const std::string& id) {
  for (const shape::FBCmd& entry : FBCmdList) {
    if (entry.Id == id) {
      return entry.Name;
    }
  }
  return "";
}

shape::FBCmd PlaceholderEntry() {
  return shape::FBCmd{"Local:empty", "empty", "empty", "empty"};
}

void ResetLibrary() {
  FBInfoList.clear();
  FunctionInfoList.clear();
  ClassInfoList.clear();
  MethodInfoList.clear();
  ActionInfoList.clear();
  FBCmdList.clear();
}

std::string LoggableAddress(const std::string& location) {
  std::size_t at = location.find(kDefsPath);
  if (at == std::string::npos) {
    return location;
  }
  return location.substr(0, at + kDefsPath.size());
}

platform::Result<FbAST> GetFbAST(bool local, const std::string& location) {
  ast::RegisterParseTreeTypes();
  return readLocation(local, location);
}

void SetFBList(const std::string& source, FbAST lists, const std::string& label) {
  std::vector<shape::FBCmd> entries;
  for (FBInfo& row : lists.blocks) {
    row.Path = label;
    FBInfoList.push_back(row);
    entries.push_back(shape::FBCmd{label, row.Id, "FB", row.Ast->Name});
    addMembers(*row.Ast, row.Id, label, entries);
  }
  for (FunctionInfo& row : lists.functions) {
    row.Path = label;
    FunctionInfoList.push_back(row);
    entries.push_back(shape::FBCmd{label, row.Id, "Function", row.Ast->Name});
  }
  for (ClassInfo& row : lists.classes) {
    row.Path = label;
    ClassInfoList.push_back(row);
    entries.push_back(shape::FBCmd{label, row.Id, "Class", row.Ast->Name});
    addMembers(*row.Ast, row.Id, label, entries);
  }
  if (!entries.empty()) {
    putInFront(std::move(entries));
  } else if (source == "Local") {
    putInFront({PlaceholderEntry()});
  }
}

// Exactly the library read from path (its rows and entries carry its label) and the
// placeholder: matching ids by substring would also take every library whose location merely
// contains path, or the text "empty".
void FBLibClearLocal(const std::string& path) {
  const std::string label = "Local:" + path;
  removeLibrary(FBInfoList, label);
  removeLibrary(FunctionInfoList, label);
  removeLibrary(ClassInfoList, label);
  removeLibrary(MethodInfoList, label);
  removeLibrary(ActionInfoList, label);
  const shape::FBCmd placeholder = PlaceholderEntry();
  std::erase_if(FBCmdList, [&](const shape::FBCmd& entry) {
    return entry.Path == label || entry == placeholder;
  });
}

void LocalFBRefresh(const std::string& path) {
  if (path.empty()) {
    return;
  }
  // The old rows go before the file is read again (reading changes no table, so the outcome is
  // the same), so that the old library's memory is given back before the new one is made.
  FBLibClearLocal(path);
  auto lists = GetFbAST(true, path);
  if (!lists) {
    platform::Log(kRefreshLogLine, lists.GetError().Message());
    putInFront({PlaceholderEntry()});
    return;
  }
  SetFBList("Local", std::move(*lists), "Local:" + path);
}

std::string GetFBTypebyID(const std::string& id) {
  std::string name = PaletteName(id);
  if (FirstNamed(FBInfoList, name)) {
    return "FB";
  }
  if (FirstNamed(FunctionInfoList, name)) {
    return "Function";
  }
  if (FirstNamed(ClassInfoList, name)) {
    return "Class";
  }
  if (FirstNamed(MethodInfoList, name)) {
    return "Method";
  }
  if (FirstNamed(ActionInfoList, name)) {
    return "Action";
  }
  return "";
}

std::pair<std::shared_ptr<const ast::ExprAST>, std::string>
GetFBInfobyName(const std::string& kind, const std::string& name) {
  if (kind == "FB") {
    if (const FBInfo* row = FirstNamed(FBInfoList, name)) {
      return {row->Ast, "FB"};
    }
  } else if (kind == "Class") {
    if (const ClassInfo* row = FirstNamed(ClassInfoList, name)) {
      return {row->Ast, "Class"};
    }
  } else if (kind == "Function") {
    if (const FunctionInfo* row = FirstNamed(FunctionInfoList, name)) {
      return {row->Ast, "Function"};
    }
  } else if (kind == "Method" || kind == "Action") {
    if (const FBInfo* row = FirstNamed(FBInfoList, name)) {
      return {row->Ast, "FB"};
    }
    if (const ClassInfo* row = FirstNamed(ClassInfoList, name)) {
      return {row->Ast, "Class"};
    }
  }
  return {nullptr, kind};
}

void LoadLibrary(const std::vector<std::string>& repos, const std::string& signeddefs,
                 const std::string& localFile) {
  platform::HttpClientInit();
  ResetLibrary();
  for (const std::string& address : repos) {
    if (plainHttp(address)) {
      platform::Log("Warning: repository", address,
                    "is plain http: its definitions travel unprotected");
    }
    std::string location = address + std::string(kDefsPath) + signeddefs;
    auto lists = GetFbAST(false, location);
    if (!lists) {
      platform::Log(kRemoteLogLine, withoutSecret(lists.GetError().Message(), signeddefs));
      continue;
    }
    SetFBList("Remote", std::move(*lists), "Remote:" + address);
  }
  auto lists = GetFbAST(true, localFile);
  if (!lists) {
    platform::Log(kInitLocalLogLine, lists.GetError().Message());
    putInFront({PlaceholderEntry()});
    return;
  }
  SetFBList("Local", std::move(*lists), "Local:" + localFile);
}

} // namespace ladder_FB
