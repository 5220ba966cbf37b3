// The function-block library: five tables of items read from definitions files, and the palette
// the page shows.
//
// The tables and the palette are process-wide. At start-up they are filled before the server
// listens; afterwards every operation here, and every reading of the tables or of FBCmdList,
// runs under platform::diagramStateLock, which the caller holds for its whole request. Nothing
// here takes a lock. Rows are only added and removed, never changed, so the records they share
// stay valid after the lock is released.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ast/parse_tree.h"
#include "graph/shape/shape.h"
#include "platform/error.h"

namespace ladder_FB {

// One library item: its palette id, its parse-tree record, and the label of the library it came
// from ("Local:" and the file path, or "Remote:" and the repository address), which says exactly
// which rows a reload of that library replaces.
template <class Record> struct LibraryRow {
  std::string Id;
  std::shared_ptr<const Record> Ast;
  std::string Path;
};

using FBInfo = LibraryRow<ast::ExprFunctionBlockAST>;
using FunctionInfo = LibraryRow<ast::ExprFunctionImplAST>;
using ClassInfo = LibraryRow<ast::ExprClassAST>;
using MethodInfo = LibraryRow<ast::ExprMethodAST>;
using ActionInfo = LibraryRow<ast::ExprActionAST>;

// The tables, each in the order rows were added; guarded by platform::diagramStateLock.
extern std::vector<FBInfo> FBInfoList;
extern std::vector<FunctionInfo> FunctionInfoList;
extern std::vector<ClassInfo> ClassInfoList;
extern std::vector<MethodInfo> MethodInfoList;
extern std::vector<ActionInfo> ActionInfoList;
// The palette, newest library first; guarded by platform::diagramStateLock.
extern std::vector<shape::FBCmd> FBCmdList;

// The entry that stands in the palette when the local library gave none.
shape::FBCmd PlaceholderEntry();

// Empties the five tables and the palette.
void ResetLibrary();

// The visible blocks, functions and classes of one definitions file, with their ids.
struct FbAST {
  std::vector<FBInfo> blocks;
  std::vector<FunctionInfo> functions;
  std::vector<ClassInfo> classes;
};

// A definitions file larger than this is refused, local or downloaded.
inline constexpr std::size_t kMaxDefinitionsBytes = std::size_t(64) << 20;

// Reads one definitions file, from the local path or the repository request address location,
// and makes the rows of its visible top-level items (the first of each name); ids are location
// and a counter of the distinct names met. Changes no table.
platform::Result<FbAST> GetFbAST(bool local, const std::string& location);

// Adds the rows to the tables and puts their palette entries, under the entries' path label, in
// front of the palette; source is "Local" or "Remote". A local library without entries puts the
// placeholder in front instead.
void SetFBList(const std::string& source, FbAST lists, const std::string& label);

// Removes the rows and palette entries of the local library read from path, and the placeholder.
void FBLibClearLocal(const std::string& path);

// Reads the local definitions file at path again, replacing its rows and entries; a file that
// cannot be read is logged and leaves the placeholder in front of the palette.
void LocalFBRefresh(const std::string& path);

// The Name of the first palette entry whose Id is id; empty when there is none.
std::string PaletteName(const std::string& id);

// The first row of a table whose record has the name; null when there is none. Names are not
// unique across libraries: the table order decides.
template <class Row> const Row* FirstNamed(const std::vector<Row>& rows, const std::string& name) {
  for (const Row& row : rows) {
    if (row.Ast->Name == name) {
      return &row;
    }
  }
  return nullptr;
}

// The kind ("FB", "Function", "Class", "Method", "Action") of the first loaded item whose name is
// the name of the palette entry id; empty when there is none.
std::string GetFBTypebyID(const std::string& id);

// A library item by kind and name; for "Method" and "Action" the name is the owner's, and the
// owner block or class is answered. No record, and the kind asked for, when nothing matches.
std::pair<std::shared_ptr<const ast::ExprAST>, std::string>
GetFBInfobyName(const std::string& kind, const std::string& name);

// The start-up load: empties the library, reads every repository (address + "/__DEFS" +
// signeddefs) in the order given, then the local file; failures are logged and skipped.
void LoadLibrary(const std::vector<std::string>& repos, const std::string& signeddefs,
                 const std::string& localFile);

// A repository request address as a log line may show it: without what follows "/__DEFS".
std::string LoggableAddress(const std::string& location);

} // namespace ladder_FB
