// Reading part of a definitions file: a selection builds the program units with their names,
// pins and members only, yet refuses every file that a full read refuses; values made in an
// arena, and a list read element by element.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "ast/parse_tree.h"
#include "objstream/objstream.h"
#include "testutil/fixtures.h"

namespace {

using namespace ast;
using Nodes = std::vector<ExprPtr>;

objstream::Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return objstream::Bytes(std::istreambuf_iterator<char>(in), {});
}

objstream::Bytes smallDef() {
  return readFile(testutil::FixturePath("objstream/defs/small.def"));
}

// What the library reads of a definitions file.
const objstream::Selection& units() {
  static const objstream::Selection s = [] {
    objstream::Selection sel;
    sel.Keep<ExprFunctionBlockAST>({"Name", "Inputs", "Outputs", "InOuts", "Methods", "Actions"});
    sel.Keep<ExprFunctionImplAST>({"Name", "Inputs", "Outputs", "InOuts", "Ret"});
    sel.Keep<ExprClassAST>({"Name", "Methods", "Actions"});
    sel.Keep<ExprMethodAST>({"Name", "Inputs", "Outputs"});
    sel.Keep<ExprActionAST>({"Name"});
    sel.Keep<ExprInputVariableDeclareBlockAST>({"Exprs"});
    sel.Keep<ExprOutputVariableDeclareBlockAST>({"Exprs"});
    sel.Keep<ExprInOutVariableDeclareBlockAST>({"Exprs"});
    sel.Keep<ExprVariableDeclareAST>({"Name", "Type"});
    return sel;
  }();
  return s;
}

platform::Error readAll(const objstream::Bytes& bytes, Nodes& nodes, bool selective) {
  objstream::Reader reader(bytes);
  if (selective) {
    reader.Select(units());
  }
  return reader.Read(nodes);
}

// The names and pins of a unit's declaration sections, as text.
std::string pins(const Nodes& sections) {
  std::string out;
  for (const ExprPtr& node : sections) {
    const auto* section = dynamic_cast<const DeclareBlockAST*>(node.get());
    if (section == nullptr) {
      out += "? ";
      continue;
    }
    for (const ExprPtr& entry : section->Exprs) {
      const auto* var = dynamic_cast<const ExprVariableDeclareAST*>(entry.get());
      out += var ? var->Name + ":" + var->Type + " " : "? ";
    }
  }
  return out;
}

TEST(SelectiveRead, BuildsTheUnitsWithWhatTheLibraryReadsOnly) {
  RegisterParseTreeTypes();
  Nodes full, part;
  ASSERT_FALSE(readAll(smallDef(), full, false));
  ASSERT_FALSE(readAll(smallDef(), part, true));
  ASSERT_EQ(part.size(), full.size());

  auto* fb = dynamic_cast<ExprFunctionBlockAST*>(part[0].get());
  auto* fbFull = dynamic_cast<ExprFunctionBlockAST*>(full[0].get());
  ASSERT_NE(fb, nullptr);
  ASSERT_NE(fbFull, nullptr);
  EXPECT_EQ(fb->Name, "Debounce");
  EXPECT_EQ(pins(fb->Inputs), pins(fbFull->Inputs));
  EXPECT_EQ(pins(fb->Outputs), pins(fbFull->Outputs));
  EXPECT_EQ(pins(fb->InOuts), "CNT:INT ");
  // What is not kept is read, not built.
  EXPECT_FALSE(fbFull->Tokens.empty());
  EXPECT_TRUE(fb->Tokens.empty());
  EXPECT_EQ(fb->ExprMeta, ExprMeta{});
  EXPECT_TRUE(fb->Locals.empty());
  EXPECT_TRUE(fb->Blocks.empty());
  auto* pin = dynamic_cast<ExprVariableDeclareAST*>(
      dynamic_cast<DeclareBlockAST*>(fb->Inputs[0].get())->Exprs[0].get());
  EXPECT_TRUE(pin->Tokens.empty());
  EXPECT_EQ(pin->InitValue, nullptr);

  auto* scale = dynamic_cast<ExprFunctionImplAST*>(part[2].get());
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->Ret, "REAL");
  auto* motor = dynamic_cast<ExprClassAST*>(part[3].get());
  ASSERT_NE(motor, nullptr);
  ASSERT_EQ(motor->Methods.size(), 2u);
  auto* start = dynamic_cast<ExprMethodAST*>(motor->Methods[0].get());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Name, "Start");
  EXPECT_EQ(pins(start->Inputs), "Speed:INT ");
  EXPECT_TRUE(start->ClassName.empty()); // carried by the file, not kept
  ASSERT_EQ(motor->Actions.size(), 1u);
  EXPECT_NE(dynamic_cast<ExprActionAST*>(motor->Actions[0].get()), nullptr);

  // Nodes of the kinds it does not keep are left absent where they stood.
  Nodes types;
  ASSERT_FALSE(readAll(readFile(testutil::FixturePath("objstream/defs/types.def")), types, true));
  EXPECT_FALSE(types.empty());
  EXPECT_TRUE(std::all_of(types.begin(), types.end(), [](const ExprPtr& n) { return !n; }));
}

// Replaces a name in a stream by another of the same length, so that every count stays right.
objstream::Bytes renamed(objstream::Bytes bytes, const std::string& from, const std::string& to) {
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  EXPECT_NE(at, bytes.end()) << from;
  std::copy(to.begin(), to.end(), at);
  return bytes;
}

// Streams that a full read refuses for something inside a block's body, which a selective read
// does not keep: it must refuse them all the same.
TEST(SelectiveRead, RefusesWhatAFullReadRefusesInsideWhatItDoesNotKeep) {
  RegisterParseTreeTypes();
  auto bodyOf = [](ExprPtr statement) {
    auto fb = std::make_shared<ExprFunctionBlockAST>();
    fb->Name = "FB";
    auto binop = std::make_shared<ExprBinOpAST>();
    binop->Op = ":=";
    binop->Rhs = std::move(statement);
    fb->Blocks = {binop};
    objstream::Writer w;
    EXPECT_FALSE(w.Write(Nodes{fb}));
    return w.Take();
  };
  auto lint = std::make_shared<ExprLintAST>();
  lint->Value = 300;
  auto udint = std::make_shared<ExprUDintAST>();
  udint->Value = 5;
  struct Case {
    const char* what;
    objstream::Bytes stream;
  } cases[] = {
      {"a name nobody registered",
       renamed(bodyOf(std::make_shared<ExprExitAST>()), "ExprExitAST", "ExprQuitAST")},
      {"an integer out of the receiving range (300 for 8 bits)",
       renamed(bodyOf(lint), "ExprLintAST", "ExprSintAST")},
      {"a kind that does not fit (an unsigned integer for a float)",
       renamed(bodyOf(udint), "ExprUDintAST", "ExprFloatAST")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Nodes full, part;
    EXPECT_TRUE(readAll(c.stream, full, false).Failed());
    EXPECT_TRUE(readAll(c.stream, part, true).Failed());
  }
  // The same body, undamaged, reads both ways.
  Nodes full, part;
  EXPECT_FALSE(readAll(bodyOf(lint), full, false));
  EXPECT_FALSE(readAll(bodyOf(lint), part, true));
}

TEST(ArenaRead, ValuesMadeInAnArenaOutliveTheReaderAndKeepItAlive) {
  RegisterParseTreeTypes();
  objstream::Bytes bytes = smallDef();
  Nodes nodes;
  std::weak_ptr<objstream::Arena> watch;
  {
    auto arena = std::make_shared<objstream::Arena>();
    watch = arena;
    objstream::Reader reader(bytes);
    reader.UseArena(arena);
    ASSERT_FALSE(reader.Read(nodes));
    EXPECT_GT(arena->Used(), 0u);
  }
  EXPECT_FALSE(watch.expired()); // the nodes hold it
  // What was read in the arena writes the same stream as what was read on the heap.
  Nodes heap;
  ASSERT_FALSE(readAll(bytes, heap, false));
  objstream::Writer a, b;
  ASSERT_FALSE(a.Write(nodes));
  ASSERT_FALSE(b.Write(heap));
  EXPECT_EQ(a.Data(), b.Data());
  // One node taken out lives on alone.
  ExprPtr first = nodes[0];
  nodes.clear();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(dynamic_cast<ExprFunctionBlockAST&>(*first).Name, "Debounce");
  first.reset();
  EXPECT_TRUE(watch.expired());
}

struct Texts {
  std::pmr::vector<std::pmr::string> Words;
  std::string_view View;
  template <class V> void fields(V& v) {
    v("Words", "", Words);
    v("View", "", View);
  }
};

struct Plain {
  std::vector<std::string> Words;
  std::string View;
  template <class V> void fields(V& v) {
    v("Words", "", Words);
    v("View", "", View);
  }
};

TEST(ArenaRead, PolymorphicContainersTakeTheArenaAndViewsPointIntoTheStream) {
  objstream::Writer w;
  ASSERT_FALSE(w.Write(Plain{{"a long word that is not short", "b"}, "seen"}));
  const objstream::Bytes& bytes = w.Data();
  auto arena = std::make_shared<objstream::Arena>();
  objstream::Reader reader(bytes);
  reader.UseArena(arena);
  Texts t;
  ASSERT_FALSE(reader.Read(t));
  ASSERT_EQ(t.Words.size(), 2u);
  EXPECT_EQ(t.Words[0], "a long word that is not short");
  EXPECT_EQ(t.Words.get_allocator().resource(), arena.get());
  EXPECT_EQ(t.Words[0].get_allocator().resource(), arena.get());
  EXPECT_EQ(t.View, "seen");
  EXPECT_GE(reinterpret_cast<const uint8_t*>(t.View.data()), bytes.data());
  EXPECT_LT(reinterpret_cast<const uint8_t*>(t.View.data()), bytes.data() + bytes.size());
}

TEST(ReadEach, HandsOverEachElementAndGivesBackWhatIsDropped) {
  RegisterParseTreeTypes();
  Nodes many;
  for (int i = 0; i < 200; ++i) {
    auto var = std::make_shared<ExprVariableDeclareAST>("v" + std::to_string(i), "INT", "");
    var->AccessPath = std::string(100, 'p');
    many.push_back(var);
  }
  objstream::Writer w;
  ASSERT_FALSE(w.Write(many));

  auto readKeeping = [&](int every, std::vector<std::string>& names) {
    auto arena = std::make_shared<objstream::Arena>();
    objstream::Reader reader(w.Data());
    reader.UseArena(arena);
    Nodes kept;
    int i = 0;
    EXPECT_FALSE(reader.ReadEach<ExprPtr>([&](ExprPtr&& node) {
      names.push_back(dynamic_cast<ExprVariableDeclareAST&>(*node).Name);
      if (i++ % every != 0) {
        return false;
      }
      kept.push_back(std::move(node));
      return true;
    }));
    EXPECT_EQ(kept.size(), std::size_t(200 / every));
    return arena->Used();
  };
  std::vector<std::string> all, some;
  std::size_t everything = readKeeping(1, all);
  std::size_t tenth = readKeeping(10, some);
  EXPECT_EQ(all.size(), 200u);
  EXPECT_EQ(all, some);
  EXPECT_EQ(all[199], "v199");
  EXPECT_LT(tenth * 5, everything);

  // Anything but a list at the top is refused.
  objstream::Writer one;
  ASSERT_FALSE(one.Write(std::string("not a list")));
  objstream::Reader reader(one.Data());
  EXPECT_TRUE(reader.ReadEach<ExprPtr>([](ExprPtr&&) {}).Failed());
}

} // namespace
