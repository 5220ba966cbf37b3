// The library tables and the palette: reading definitions files, ids, hidden items, adding,
// clearing and refreshing libraries, and the lookups.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "defs_builder.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_FB/library.h"
#include "support/temp_dir.h"
#include "testutil/fixtures.h"

namespace {

using namespace ladder_FB;
using defs_builder::Block;
using defs_builder::Class;
using defs_builder::Function;
using shape::FBCmd;

class Library : public ::testing::Test {
protected:
  void SetUp() override { ResetLibrary(); }
  void TearDown() override { ResetLibrary(); }

  std::string writeDefs(const std::string& name, const std::vector<ast::ExprPtr>& nodes) {
    std::string path = dir.file(name);
    defs_builder::WriteFile(path, defs_builder::Stream(nodes));
    return path;
  }
  // Loads a file as a local library, as a reload does.
  void loadLocal(const std::string& path) { LocalFBRefresh(path); }

  testsupport::TempDir dir;
};

std::vector<std::string> ids(const std::vector<FBCmd>& entries) {
  std::vector<std::string> out;
  for (const FBCmd& e : entries) {
    out.push_back(e.Id);
  }
  return out;
}

template <class Row> std::vector<std::string> rowIds(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& r : rows) {
    out.push_back(r.Id);
  }
  return out;
}

// The palette of the reference file is the one its description derives, for the path it was
// read from.
TEST_F(Library, ReferenceFilePaletteAsDescribed) {
  std::string path = testutil::FixturePath("objstream/defs/small.def");
  std::ifstream in(testutil::FixturePath("objstream/defs/small.json"));
  nlohmann::json desc = nlohmann::json::parse(in);
  auto subst = [&](std::string text) {
    const std::string mark = "<location>";
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), path);
    }
    return text;
  };
  std::vector<FBCmd> expected;
  for (const auto& e : desc["palette"]["entries"]) {
    expected.push_back(FBCmd{subst(e["path"]), subst(e["id"]), e["type"], e["name"]});
  }
  loadLocal(path);
  EXPECT_EQ(FBCmdList, expected);
  EXPECT_EQ(rowIds(FBInfoList), std::vector<std::string>{path + "1"});
  EXPECT_EQ(rowIds(FunctionInfoList), std::vector<std::string>{path + "3"});
  EXPECT_EQ(rowIds(ClassInfoList), std::vector<std::string>{path + "4"});
  EXPECT_EQ(rowIds(MethodInfoList),
            (std::vector<std::string>{path + "4Method0", path + "4Method1"}));
  EXPECT_EQ(rowIds(ActionInfoList), std::vector<std::string>{path + "4Action0"});
  EXPECT_EQ(GetFBTypebyID(path + "4Action0"), "Action");
}

// The counter counts every distinct name met, hidden ones included; the first of a name wins
// across the three kinds; other kinds are skipped without a number.
TEST_F(Library, IdsCountDistinctNamesAndSkipHiddenItems) {
  auto program = std::make_shared<ast::ExprProgramAST>();
  program->Name = "Main";
  std::string p = writeDefs(
      "ids.def", {Block("A", {}, {}), program, Function("__temp__A", {}, "BOOL"), Class("K"),
                  Block("A", {{"X", "BOOL"}}, {}), Function("K", {}, "INT"), Block("__x", {}, {}),
                  Block("_", {}, {}), Block("a__temp__b", {}, {}), Class("__"), Class("_a")});
  auto lists = GetFbAST(true, p);
  ASSERT_TRUE(lists.Ok()) << lists.GetError().Message();
  EXPECT_EQ(rowIds(lists->blocks), (std::vector<std::string>{p + "1", p + "5"}));
  EXPECT_TRUE(lists->functions.empty());
  EXPECT_EQ(rowIds(lists->classes), (std::vector<std::string>{p + "3", p + "8"}));
  EXPECT_EQ(lists->blocks[1].Ast->Name, "_");
  EXPECT_TRUE(lists->blocks[0].Ast->Inputs.empty()); // the first A, not the second
  EXPECT_TRUE(FBInfoList.empty());                   // reading changes no table
}

// Positions in the member lists count even where a record of another kind stands; entries come
// blocks with their members, then functions, then classes with theirs.
TEST_F(Library, MembersByPositionAndEntryOrder) {
  auto fb = Block("Pump", {}, {});
  fb->Methods = {defs_builder::Method("Run", {}, {}), defs_builder::Action("Misplaced"),
                 defs_builder::Method("Halt", {}, {})};
  fb->Actions = {defs_builder::Method("Misplaced", {}, {}), defs_builder::Action("Flush")};
  auto cls = Class("Valve");
  cls->Actions = {defs_builder::Action("Close")};
  std::string p = writeDefs("members.def", {cls, Function("Add", {}, "INT"), fb});
  loadLocal(p);
  const std::string label = "Local:" + p;
  std::vector<FBCmd> expected = {
      {label, p + "3", "FB", "Pump"},
      {label, p + "3Method0", "Method", "Run"},
      {label, p + "3Method2", "Method", "Halt"},
      {label, p + "3Action1", "Action", "Flush"},
      {label, p + "2", "Function", "Add"},
      {label, p + "1", "Class", "Valve"},
      {label, p + "1Action0", "Action", "Close"},
  };
  EXPECT_EQ(FBCmdList, expected);
  EXPECT_EQ(rowIds(MethodInfoList), (std::vector<std::string>{p + "3Method0", p + "3Method2"}));
  EXPECT_EQ(rowIds(ActionInfoList), (std::vector<std::string>{p + "3Action1", p + "1Action0"}));
}

TEST_F(Library, EmptyLibrariesLocalGivesPlaceholderRemoteNothing) {
  std::string types = testutil::FixturePath("objstream/defs/types.def");
  loadLocal(types);
  EXPECT_EQ(FBCmdList, std::vector<FBCmd>{PlaceholderEntry()});
  SetFBList("Remote", FbAST{}, "Remote:http://repo");
  EXPECT_EQ(FBCmdList, std::vector<FBCmd>{PlaceholderEntry()});
  EXPECT_EQ(PlaceholderEntry(), (FBCmd{"Local:empty", "empty", "empty", "empty"}));
}

// Names are not unique across libraries: the lookups go by name in table order.
TEST_F(Library, LookupsGoByNameInTableOrder) {
  std::string a = writeDefs("a.def", {Block("Twin", {}, {}), Class("Owner")});
  std::string b = writeDefs("b.def", {Function("Twin", {}, "INT"), Block("Owner", {}, {})});
  loadLocal(a);
  loadLocal(b);
  EXPECT_EQ(ids(FBCmdList), (std::vector<std::string>{b + "2", b + "1", a + "1", a + "2"}));
  EXPECT_EQ(GetFBTypebyID(b + "1"), "FB"); // the function's entry: blocks are searched first
  EXPECT_EQ(GetFBTypebyID(a + "2"), "FB"); // the class's entry: b's block of that name
  EXPECT_EQ(GetFBTypebyID("nothing"), "");

  auto [node, kind] = GetFBInfobyName("Method", "Owner");
  EXPECT_EQ(kind, "FB");
  EXPECT_EQ(node.get(), FBInfoList[1].Ast.get());
  std::tie(node, kind) = GetFBInfobyName("Action", "Owner");
  EXPECT_EQ(kind, "FB");
  ResetLibrary();
  loadLocal(a);
  std::tie(node, kind) = GetFBInfobyName("Method", "Owner");
  EXPECT_EQ(kind, "Class");
  EXPECT_EQ(node.get(), ClassInfoList[0].Ast.get());
  std::tie(node, kind) = GetFBInfobyName("Function", "Twin");
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(kind, "Function");
  std::tie(node, kind) = GetFBInfobyName("Program", "Twin");
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(kind, "Program");
}

// A reload replaces exactly its own library: its rows move to the ends of the tables and its
// entries to the front; a library whose path begins with the reloaded one, and one whose path
// holds the text "empty", keep theirs.
TEST_F(Library, RefreshReplacesExactlyItsOwnLibrary) {
  std::string p = writeDefs("lib.def", {Block("One", {}, {})});
  std::string longer = writeDefs("lib.def2", {Block("Two", {}, {})});
  std::string empty = writeDefs("empty.def", {Block("Three", {}, {})});
  loadLocal(p);
  loadLocal(longer);
  loadLocal(empty);
  ASSERT_EQ(ids(FBCmdList), (std::vector<std::string>{empty + "1", longer + "1", p + "1"}));

  loadLocal(p);
  EXPECT_EQ(ids(FBCmdList), (std::vector<std::string>{p + "1", empty + "1", longer + "1"}));
  EXPECT_EQ(rowIds(FBInfoList), (std::vector<std::string>{longer + "1", empty + "1", p + "1"}));

  // The same through the clearing alone.
  FBLibClearLocal(longer);
  EXPECT_EQ(ids(FBCmdList), (std::vector<std::string>{p + "1", empty + "1"}));
  EXPECT_EQ(rowIds(FBInfoList), (std::vector<std::string>{empty + "1", p + "1"}));
}

// A reload lets the records of the library it replaces go (all of them together), while a
// record that code generation still holds stays whole until it is let go too.
TEST_F(Library, RefreshLetsTheOldRecordsGo) {
  auto fb = Block("Held", {{"IN", "BOOL"}}, {{"Q", "BOOL"}});
  fb->Methods = {defs_builder::Method("M", {{"X", "INT"}}, {})};
  std::string p = writeDefs("held.def", {fb, Block("Other", {}, {})});
  loadLocal(p);
  ASSERT_EQ(FBInfoList.size(), 2u);
  std::weak_ptr<const ast::ExprFunctionBlockAST> other = FBInfoList[1].Ast;
  std::shared_ptr<const ast::ExprAST> held = GetFBInfobyName("FB", "Held").first;
  ASSERT_NE(held, nullptr);

  loadLocal(p);
  ASSERT_EQ(FBInfoList.size(), 2u);
  EXPECT_NE(FBInfoList[0].Ast, held);
  // Nothing holds the old "Other" any more; the old "Held" is still whole where it is held.
  EXPECT_TRUE(other.expired());
  const auto& old = dynamic_cast<const ast::ExprFunctionBlockAST&>(*held);
  EXPECT_EQ(old.Name, "Held");
  ASSERT_EQ(old.Methods.size(), 1u);
  EXPECT_EQ(dynamic_cast<const ast::ExprMethodAST&>(*old.Methods[0]).Name, "M");
  EXPECT_EQ(GetFBInfo(false, p + "1Method0").FBType, "Held.M");
  held.reset();
}

TEST_F(Library, FailedRefreshLeavesOnePlaceholderInFront) {
  std::string p = writeDefs("gone.def", {Block("One", {}, {})});
  loadLocal(testutil::FixturePath("objstream/defs/types.def")); // placeholder
  loadLocal(p);
  ASSERT_EQ(ids(FBCmdList), std::vector<std::string>{p + "1"});
  std::filesystem::remove(p);
  testing::internal::CaptureStderr();
  loadLocal(p);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(FBCmdList, std::vector<FBCmd>{PlaceholderEntry()});
  EXPECT_TRUE(FBInfoList.empty());
  EXPECT_NE(log.find("FBList Refresh:get local fb lib err: open " + p + ": "), std::string::npos)
      << log;
  loadLocal(p);
  EXPECT_EQ(FBCmdList, std::vector<FBCmd>{PlaceholderEntry()});
  LocalFBRefresh(""); // does nothing
  EXPECT_EQ(FBCmdList, std::vector<FBCmd>{PlaceholderEntry()});
}

// What cannot be read as one list of nodes gives an error and no rows, and never blocks.
TEST_F(Library, UnreadableFilesAreErrors) {
  objstream::Bytes good = defs_builder::Stream({Block("One", {{"IN", "BOOL"}}, {})});
  objstream::Writer intWriter;
  ASSERT_FALSE(intWriter.Write(std::int64_t{5}).Failed());
  std::vector<std::pair<std::string, objstream::Bytes>> cases = {
      {"empty.def", {}},
      {"truncated.def", objstream::Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"garbage.def", objstream::Bytes(300, 0xfe)},
      {"int.def", intWriter.Take()},
  };
  for (const auto& [name, bytes] : cases) {
    std::string path = dir.file(name);
    defs_builder::WriteFile(path, bytes);
    auto lists = GetFbAST(true, path);
    ASSERT_FALSE(lists.Ok()) << name;
    EXPECT_EQ(lists.GetError().Message().rfind(path + ": ", 0), 0u) << lists.GetError().Message();
  }
  EXPECT_FALSE(GetFbAST(true, dir.file("")).Ok()); // a folder
#ifndef _WIN32
  // A named pipe never ends: it is refused rather than read (Windows has none in its folders).
  std::string fifo = dir.file("pipe.def");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(GetFbAST(true, fifo).Ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
#endif
  EXPECT_EQ(LoggableAddress("http://h:1/x/__DEFS?sig=secret"), "http://h:1/x/__DEFS");
  EXPECT_EQ(LoggableAddress("http://h:1"), "http://h:1");
}

// Damaged copies of the reference file (cut short anywhere, or with a byte changed) either read
// or fail, and whatever they read can be previewed.
TEST_F(Library, DamagedFilesNeverBreakTheLibrary) {
  std::ifstream in(testutil::FixturePath("objstream/defs/small.def"), std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(good.size(), 1000u);
  std::vector<std::string> damaged;
  for (std::size_t cut = 0; cut < good.size(); cut += 13) {
    damaged.push_back(good.substr(0, cut));
  }
  for (std::size_t at = 0; at < good.size(); at += 11) {
    for (unsigned char b : {0x00, 0x81, 0xff}) {
      std::string copy = good;
      copy[at] = static_cast<char>(b);
      damaged.push_back(copy);
    }
  }
  std::string path = dir.file("damaged.def");
  int read = 0;
  for (const std::string& bytes : damaged) {
    defs_builder::WriteFile(path, objstream::Bytes(bytes.begin(), bytes.end()));
    LocalFBRefresh(path);
    ASSERT_FALSE(FBCmdList.empty());
    if (FBCmdList[0] != PlaceholderEntry()) {
      ++read;
    }
    for (const FBCmd& entry : std::vector<FBCmd>(FBCmdList)) {
      (void)GetFBTypebyID(entry.Id);
      EXPECT_FALSE(GetFbThumbnail(entry.Id).GetData().empty());
      EXPECT_FALSE(GetFbDoc(entry.Id).empty());
    }
  }
  EXPECT_GT(read, 0);
}

// A block whose body nests expressions as deeply as the stream allows reads, and is let go,
// on a connection's thread.
TEST_F(Library, DeepNestingOnAConnectionThread) {
  auto fb = Block("Deep", {}, {});
  ast::ExprPtr inner = std::make_shared<ast::ExprEmptyAST>();
  for (int i = 0; i < 400; ++i) {
    auto n = std::make_shared<ast::ExprNotAST>();
    n->Expr = inner;
    inner = n;
  }
  fb->Blocks = {inner};
  std::string path = writeDefs("deep.def", {fb});
  std::thread reader([&] {
    loadLocal(path);
    EXPECT_EQ(ids(FBCmdList), std::vector<std::string>{path + "1"});
    ResetLibrary();
  });
  reader.join();
}

// Start-up: a local file that cannot be read is logged and leaves the placeholder.
TEST_F(Library, StartupWithoutAnything) {
  FBCmdList.push_back(FBCmd{"x", "y", "z", "w"}); // emptied first
  testing::internal::CaptureStderr();
  LoadLibrary({}, "", dir.file("tarvoos-fw.def"));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(FBCmdList, std::vector<FBCmd>{PlaceholderEntry()});
  EXPECT_NE(log.find("FBList init: get local fb lib err: open "), std::string::npos) << log;
}

} // namespace
