// The parse-tree records against definitions files written by the reference encoder, and round
// trips of every node kind through the object stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "ast/parse_tree.h"
#include "objstream/objstream.h"
#include "testutil/fixtures.h"

namespace {

using namespace ast;
using Nodes = std::vector<ExprPtr>;

// A file that cannot be opened gives empty bytes, not an error. Binary mode keeps line-end bytes
// from being translated on Windows.
objstream::Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return objstream::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Lets Census tell a list, whose items it visits one by one, from a record, whose fields it
// visits.
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

// Counts the nodes of each kind in a tree, and the deepest nesting of nodes in nodes.
struct Census {
  // Keyed by the names in kParseTreeKindNames; a kind that does not occur has no entry, not a
  // zero.
  std::map<std::string, int> kinds;
  // The number of nodes open on the current path; visit raises it on entering a node and lowers it
  // on leaving, so it is back at 0 after a whole walk.
  int depth = 0;
  int maxDepth = 0;

  // Called by a record's fields() for each field it lists. The two texts are ignored, since the
  // walk depends on the field's type alone.
  template <class F> void operator()(const char*, const char*, F& field) { visit(field); }

  // Chooses by static type: a node pointer is counted and entered, a vector is visited item by
  // item, a record is walked through its fields(), and anything else is a leaf. Only node pointers
  // add depth, so a node inside a block held by value lies one level below the node that owns the
  // block. An empty pointer adds nothing.
  template <class T> void visit(T& value) {
    if constexpr (std::is_same_v<T, ExprPtr>) {
      if (value) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        dispatch(*value, ParseTreeKinds{});
        --depth;
      }
    } else if constexpr (IsVector<T>::value) {
      for (auto& item : value) {
        visit(item);
      }
    } else if constexpr (requires { value.fields(*this); }) {
      value.fields(*this);
    }
  }

  // Finds the node's dynamic type by trying the listed kinds in order. The null pointers passed to
  // tryKind only carry a type and are not dereferenced. The index i moves on with every kind
  // tried, even after a match, so it stays in step with kParseTreeKindNames; the two lists must
  // have the same order.
  template <class... Kinds> void dispatch(ExprAST& node, KindList<Kinds...>) {
    std::size_t i = 0;
    bool found = false;
    auto tryKind = [&]<class K>(K*) {
      // typeid asks for the exact type, so a node of a derived kind is not counted under its base,
      // and the static_cast below is valid.
      if (!found && typeid(node) == typeid(K)) {
        found = true;
        ++kinds[kParseTreeKindNames[i]];
        static_cast<K&>(node).fields(*this);
      }
      ++i;
    };
    (tryKind(static_cast<Kinds*>(nullptr)), ...);
    // Fails the test for a node whose type is missing from ParseTreeKinds. The assertion leaves
    // only this call, so the walk goes on with the other nodes.
    ASSERT_TRUE(found);
  }
};

// Names a pair of fixtures: "small" stands for small.def, the stream, and small.json, its
// description.
struct DefsCase {
  const char* name;
};

class DefinitionsFile : public ::testing::TestWithParam<DefsCase> {};

// Every node of the reference files reads into its record: the kinds and their numbers and the
// nesting depth are those the description lists.
TEST_P(DefinitionsFile, ReadsEveryNodeOfTheReferenceFile) {
  // Must come before the read, because a node whose name is not registered makes the read fail.
  RegisterParseTreeTypes();
  std::string base = testutil::FixturePath("objstream/defs/") + GetParam().name;
  objstream::Bytes bytes = readFile(base + ".def");
  ASSERT_FALSE(bytes.empty());
  std::ifstream descIn(base + ".json");
  nlohmann::json desc = nlohmann::json::parse(descIn);

  objstream::Reader reader(bytes);
  Nodes nodes;
  ASSERT_FALSE(reader.Read(nodes).Failed());
  EXPECT_EQ(nodes.size(), desc["top_level"].size());

  Census census;
  census.visit(nodes);
  std::map<std::string, int> expected;
  for (const auto& k : desc["kinds_present"]) {
    expected[k["kind"].get<std::string>()] = k["count"].get<int>();
  }
  // Whole maps are compared, so a kind found in only one of them fails just as a wrong count does.
  EXPECT_EQ(census.kinds, expected);
  EXPECT_EQ(census.maxDepth, desc["max_node_depth"].get<int>());
}

// The last argument puts the fixture's name into the test's name, which then ends in "/small" or
// "/types" instead of an index.
INSTANTIATE_TEST_SUITE_P(Fixtures, DefinitionsFile,
                         ::testing::Values(DefsCase{"small"}, DefsCase{"types"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseTree, FieldsOfTheProgramUnitsReadAsWritten) {
  RegisterParseTreeTypes();
  objstream::Bytes bytes = readFile(testutil::FixturePath("objstream/defs/small.def"));
  objstream::Reader reader(bytes);
  Nodes nodes;
  ASSERT_FALSE(reader.Read(nodes).Failed());
  // The checks below index up to nodes[3], so a shorter list has to stop the test here.
  ASSERT_GE(nodes.size(), 4u);

  // The cast gives a null pointer for a node of another kind, and the assertion after it stops the
  // test before the pointer is used. The other casts in this test follow the same pattern.
  auto* fb = dynamic_cast<ExprFunctionBlockAST*>(nodes[0].get());
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->Name, "Debounce");
  EXPECT_EQ(fb->ExprMeta.SourcePos.File, "small.st");
  ASSERT_EQ(fb->InOuts.size(), 1u);
  auto* inouts = dynamic_cast<ExprInOutVariableDeclareBlockAST*>(fb->InOuts[0].get());
  ASSERT_NE(inouts, nullptr);
  ASSERT_EQ(inouts->Exprs.size(), 1u);
  auto* cnt = dynamic_cast<ExprVariableDeclareAST*>(inouts->Exprs[0].get());
  ASSERT_NE(cnt, nullptr);
  EXPECT_EQ(cnt->Name, "CNT");
  EXPECT_EQ(cnt->Type, "INT");
  ASSERT_EQ(fb->Tokens.size(), 2u);
  EXPECT_EQ(fb->Tokens[1].Text, "Debounce");
  EXPECT_EQ(fb->Tokens[1].Col, 16);

  auto* scale = dynamic_cast<ExprFunctionImplAST*>(nodes[2].get());
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->Ret, "REAL");

  auto* motor = dynamic_cast<ExprClassAST*>(nodes[3].get());
  ASSERT_NE(motor, nullptr);
  ASSERT_EQ(motor->Methods.size(), 2u);
  auto* start = dynamic_cast<ExprMethodAST*>(motor->Methods[0].get());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Name, "Start");
  EXPECT_EQ(start->ClassName, "Motor");
  EXPECT_EQ(start->ResultType, "void");
  ASSERT_EQ(motor->Actions.size(), 1u);
  EXPECT_NE(dynamic_cast<ExprActionAST*>(motor->Actions[0].get()), nullptr);
}

// One node of every kind, the ones that hold nodes holding others, so that every kind is both
// written and read as a node and every field kind is used.
Nodes everyKind() {
  // Each call makes a new node, so identifiers in different places do not share an object.
  auto ident = [](std::string name) {
    auto id = std::make_shared<ExprIdentifierAST>();
    id->Name = std::move(name);
    id->DerefPos = 200;
    id->Edge = -3;
    return id;
  };
  // Returns the block by value, as fields such as IfB and Body hold it; it holds an identifier so
  // that the walk finds a node inside.
  auto block = [&](std::string name) {
    ExprBasicBlockAST b;
    b.Name = std::move(name);
    b.Exprs = {ident("s")};
    return b;
  };
  TokenElement token{7, "IDENT", "x", 3, 4};
  // This one object is placed in every section and also in the top list, and Census counts it once
  // for each place.
  auto var = std::make_shared<ExprVariableDeclareAST>("IN", "BOOL", "");
  var->InitValue = std::make_shared<ExprBooleanAST>();
  var->TypeAST = std::make_shared<NullAST>();
  var->Tokens = {token};
  // The argument is a null pointer that only tells the lambda which section type S to make.
  auto section = [&]<class S>(S*) {
    auto s = std::make_shared<S>();
    s->Exprs = {var};
    s->Tokens = {token};
    return s;
  };

  Nodes all;
  auto fb = std::make_shared<ExprFunctionBlockAST>();
  fb->Name = "FB1";
  fb->ExprMeta.SourcePos = SourcePos{"lib.st", 10, 2};
  fb->Inputs = {section(static_cast<ExprInputVariableDeclareBlockAST*>(nullptr))};
  fb->Outputs = {section(static_cast<ExprOutputVariableDeclareBlockAST*>(nullptr))};
  fb->InOuts = {section(static_cast<ExprInOutVariableDeclareBlockAST*>(nullptr))};
  fb->Locals = {section(static_cast<ExprLocalVariableDeclareBlockAST*>(nullptr))};
  auto method = std::make_shared<ExprMethodAST>();
  method->Name = "M";
  method->OverrideMethod = true;
  fb->Methods = {method};
  auto action = std::make_shared<ExprActionAST>();
  action->Name = "A";
  fb->Actions = {action};
  fb->Tokens = {token};
  all.push_back(fb);

  // EveryKindRoundTrips looks for this node at index 1, so it has to stay the second one added.
  auto bits = std::make_shared<ExprBitArrayAST>();
  bits->Name = "bits";
  // Set to true so that the round trip can show the flag coming back false.
  bits->isOutput = true;
  all.push_back(bits);

  auto st = std::make_shared<ExprTypeStructAST>();
  st->Name = "S";
  st->Fields = {TypeStructField{{}, "f", "INT", std::make_shared<ExprIntAST>(), true, {token}}};
  auto en = std::make_shared<ExprTypeEnumAST>();
  en->Name = "E";
  en->InitVal = ident("e0");
  en->Enums = {TypeNamedValField{{}, "e0", std::make_shared<ExprDintAST>(), 4u, {}}};
  auto arr = std::make_shared<ExprTypeArrayAST>();
  arr->Len = 3;
  // Two index ranges, 0 to 2 and -1 to 1, so that a negative bound is stored as well.
  arr->MinIndex = {0, -1};
  arr->MaxIndex = {2, 1};
  arr->InitVal = {std::make_shared<ExprLintAST>()};
  auto sub = std::make_shared<ExprTypeSubRangeAST>();
  sub->Min = std::make_shared<ExprSintAST>();
  sub->Max = std::make_shared<ExprUSintAST>();
  sub->Value = std::make_shared<ExprUIntAST>();
  auto types = std::make_shared<ExprTypeAST>();
  types->Types = {st, en, arr, sub};
  all.push_back(types);

  // Most of these integers sit at an end of their 8, 16, 32 or 64 bit range, such as -128 or
  // 65535, where a wrong width or sign would change the value.
  auto sint = std::make_shared<ExprSintAST>();
  sint->Value = -128;
  auto i16 = std::make_shared<ExprIntAST>();
  i16->Value = -32768;
  auto i32 = std::make_shared<ExprDintAST>();
  i32->Value = 2147483647;
  auto i64 = std::make_shared<ExprLintAST>();
  // This is -(2^53 + 1), which a double cannot hold: a detour through one would give
  // -9007199254740992.
  i64->Value = -9007199254740993;
  auto u8 = std::make_shared<ExprUSintAST>();
  u8->Value = 255;
  auto u16 = std::make_shared<ExprUIntAST>();
  u16->Value = 65535;
  auto u32 = std::make_shared<ExprUDintAST>();
  u32->Value = 4294967295u;
  auto u64 = std::make_shared<ExprULintAST>();
  u64->Value = 18446744073709551615u;
  auto f32 = std::make_shared<ExprFloatAST>();
  // 0.05 has no exact binary form, so the rounded float and the text it came from are separate
  // fields to carry through.
  f32->Value = 0.05f;
  f32->OriginString = "0.05";
  auto boolean = std::make_shared<ExprBooleanAST>();
  boolean->Value = true;
  all.insert(all.end(), {sint, i16, i32, i64, u8, u16, u32, u64, f32, boolean});

  auto import = std::make_shared<ExprImportAST>();
  import->From = "lib";
  auto ret = std::make_shared<ExprReturnAST>();
  // ExprExitAST here and ExprNegAST below occur nowhere else in this list; without them the count
  // of kinds would fall short.
  ret->Value = std::make_shared<ExprExitAST>();
  auto notE = std::make_shared<ExprNotAST>();
  notE->Expr = std::make_shared<ExprNegAST>();
  notE->IsDone = true;
  all.insert(all.end(), {import, ret, notE, std::make_shared<ExprEmptyAST>(), var});

  auto id = ident("a");
  id->Index = {std::make_shared<ExprDirectParamAST>()};
  id->SubIdentifer = ident("b");
  all.push_back(id);

  auto globals = section(static_cast<ExprGlobalVariableDeclareBlockAST*>(nullptr));
  auto external = section(static_cast<ExprExternalVariableDeclareBlockAST*>(nullptr));
  auto access = section(static_cast<ExprAccessVariableDeclareBlockAST*>(nullptr));
  auto config = section(static_cast<ExprConfigVariableDeclareBlockAST*>(nullptr));
  all.insert(all.end(), {globals, external, access, config});

  // The elsif, the case label and the sub-case below are held by value inside their parents, so
  // Census walks through them without counting them as nodes.
  auto branch = std::make_shared<ExprBranchAST>();
  branch->CondE = ident("c");
  branch->IfB = block("if");
  ExprElseIfAST elsif;
  elsif.CondE = ident("d");
  elsif.ElseIf = block("elsif");
  branch->ElseIfArr = {elsif};
  auto label = ExprCaseLabelAST{};
  label.IsRange = true;
  label.Start = std::make_shared<ExprIntAST>();
  label.End = std::make_shared<ExprIntAST>();
  auto caseE = std::make_shared<ExprCaseAST>();
  caseE->Selector = ident("sel");
  ExprSubCaseAST subCase;
  subCase.Labels = {label};
  subCase.CaseB = block("case");
  caseE->SubCaseArr = {subCase};
  auto loop = std::make_shared<ExprLoopAST>();
  loop->Body = block("while");
  auto forE = std::make_shared<ExprForAST>();
  forE->Index = "i";
  forE->Step = std::make_shared<ExprIntAST>();
  forE->Body = block("for");
  auto repeat = std::make_shared<ExprRepeatAST>();
  repeat->Body = block("repeat");
  auto binop = std::make_shared<ExprBinOpAST>();
  binop->Op = ":=";
  binop->Lhs = ident("x");
  binop->Rhs = std::make_shared<ExprFunctionBlockInvokeAST>();
  auto program = std::make_shared<ExprProgramAST>();
  program->Name = "Main";
  program->Blocks = {branch, caseE, loop, forE, repeat, binop};
  // Puts the four kinds that are held by value elsewhere behind node pointers, so that each is
  // also written under its own name and counted.
  auto macro = std::make_shared<ExprMacroAST>();
  macro->Macro = {std::make_shared<ExprSubCaseAST>(), std::make_shared<ExprElseIfAST>(),
                  std::make_shared<ExprCaseLabelAST>(),
                  std::make_shared<ExprBasicBlockAST>(block("node"))};
  all.insert(all.end(), {program, macro});

  auto task = std::make_shared<ExprTaskConfAST>();
  task->Interval = 1000000;
  task->Priority = -1;
  auto prog = std::make_shared<ExprProgConfAST>();
  prog->Task = "T";
  auto klass = std::make_shared<ExprClassAST>();
  klass->Name = "K";
  klass->Interface = {"I1", "I2"};
  klass->Methods = {method};
  klass->Actions = {action};
  auto fn = std::make_shared<ExprFunctionImplAST>();
  fn->Name = "F";
  fn->Ret = "REAL";
  auto invoke = std::make_shared<ExprFunctionBlockInvokeAST>();
  auto param = std::make_shared<ExprFunctionParamAST>();
  param->Param = ident("p");
  param->IsInput = true;
  invoke->Params = {param};
  auto iface = std::make_shared<ExprInterfaceAST>();
  // The same method object also belongs to the function block and the class, so Census counts it
  // in three places.
  iface->Methods = {method};
  auto resource = std::make_shared<ExprResourceAST>();
  resource->Config.Name = "cfg";
  // Config is held by value, and this list is the only way by which task and prog enter the tree.
  resource->Config.Exprs = {task, prog};
  all.insert(all.end(), {klass, fn, invoke, iface, resource});

  auto array = std::make_shared<ExprArrayAST>();
  array->Arrays = {std::make_shared<ExprStringAST>()};
  auto str = std::make_shared<ExprStringAST>();
  str->Expr = "'text'";
  str->Len = 6;
  str->Type = 1;
  auto init = std::make_shared<ExprStructInitAST>();
  init->Fields = {TypeNamedValField{{}, "k", std::make_shared<ExprRepetitionAST>(), 0u, {}}};
  auto selector = std::make_shared<ExprSelectorAST>();
  selector->SubNumber = std::make_shared<ExprIntAST>();
  auto refTo = std::make_shared<ExprRefToAST>();
  refTo->InitVal = ident("r");
  // A NullAST is a real node with fields of its own, unlike an empty ExprPtr, which Census passes
  // over.
  auto null = std::make_shared<NullAST>();
  null->Type = "ANY";
  auto comment = std::make_shared<ExprCommentAST>();
  comment->Comment = "(* c *)";
  comment->TokenComments = {token};
  all.insert(all.end(), {array, str, init, selector, refTo, null, comment});
  return all;
}

// Every kind is written under its registered name and reads back field for field: writing what
// was read gives the same bytes again.
TEST(ParseTree, EveryKindRoundTrips) {
  RegisterParseTreeTypes();
  Nodes all = everyKind();
  Census written;
  written.visit(all);
  // Census records only names from the list of kinds, so equal sizes mean that none is absent. A
  // kind added to ParseTreeKinds but not to everyKind fails here.
  EXPECT_EQ(written.kinds.size(), ParseTreeKinds::size);

  objstream::Writer w;
  ASSERT_FALSE(w.Write(all).Failed());
  objstream::Bytes first = w.Take();
  auto dump = objstream::DumpStream(first);
  ASSERT_TRUE(dump.Ok());
  for (const char* name : kParseTreeKindNames) {
    // The closing quote in the pattern keeps a name from being found as the mere beginning of a
    // longer one.
    EXPECT_NE(dump->find("\"compiler/exprDefs." + std::string(name) + "\""), std::string::npos)
        << name;
  }

  objstream::Reader reader(first);
  Nodes back;
  ASSERT_FALSE(reader.Read(back).Failed());
  Census read;
  read.visit(back);
  // Compares kinds and counts before the bytes, so a lost or changed node shows up by name.
  EXPECT_EQ(read.kinds, written.kinds);

  objstream::Writer again;
  ASSERT_FALSE(again.Write(back).Failed());
  // Equal bytes cover the fields that reach the stream; a member outside it needs its own check,
  // as for the bit array below.
  EXPECT_EQ(again.Data(), first);

  // The in-memory flag of a bit array is not a stream field.
  auto* bits = dynamic_cast<ExprBitArrayAST*>(back[1].get());
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits->Name, "bits");
  EXPECT_FALSE(bits->isOutput);
}

// A variable of the service's own making stores its three texts alone and reads back with every
// other field zero.
TEST(ParseTree, ServiceVariableStoresThreeTexts) {
  RegisterParseTreeTypes();
  Nodes one = {std::make_shared<ExprVariableDeclareAST>("Speed", "INT", "???")};
  objstream::Writer w;
  ASSERT_FALSE(w.Write(one).Failed());
  auto dump = objstream::DumpStream(w.Data());
  ASSERT_TRUE(dump.Ok());
  // Both node pointers are empty, and an empty field must be left out altogether, so not even its
  // name may appear in the dump.
  EXPECT_EQ(dump->find("InitValue:"), std::string::npos) << *dump;
  EXPECT_EQ(dump->find("TypeAST:"), std::string::npos) << *dump;

  objstream::Reader reader(w.Data());
  Nodes back;
  ASSERT_FALSE(reader.Read(back).Failed());
  ASSERT_EQ(back.size(), 1u);
  auto* var = dynamic_cast<ExprVariableDeclareAST*>(back[0].get());
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(*var, ExprVariableDeclareAST("Speed", "INT", "???"));
}

// The tests here each call RegisterParseTreeTypes themselves and may share one process, so a
// repeated call must add no names.
TEST(ParseTree, RegisteringTwiceChangesNothing) {
  RegisterParseTreeTypes();
  std::vector<std::string> once = objstream::RegisteredNames();
  RegisterParseTreeTypes();
  EXPECT_EQ(objstream::RegisteredNames(), once);
  // Counts only names under the parse tree's prefix, since the registry may hold others. The added
  // "." keeps out names whose prefix merely starts the same way.
  auto prefixed = std::count_if(once.begin(), once.end(), [](const std::string& n) {
    return n.starts_with(std::string(parseTreeTypePrefix) + ".");
  });
  EXPECT_EQ(prefixed, static_cast<long>(ParseTreeKinds::size));
}

// A node under a name nobody registered makes the whole read fail.
TEST(ParseTree, UnregisteredNodeNameFailsTheRead) {
  RegisterParseTreeTypes();
  // The first node is of a registered kind and only the second gets an unknown name, so one bad
  // element must fail the whole list.
  Nodes nodes = {std::make_shared<ExprEmptyAST>(), std::make_shared<ExprExitAST>()};
  objstream::Writer w;
  ASSERT_FALSE(w.Write(nodes).Failed());
  objstream::Bytes bytes = w.Take();
  // Same length, so every count in the stream stays right.
  const std::string from = "compiler/exprDefs.ExprExitAST";
  const std::string to = "compiler/exprDefs.ExprQuitAST";
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  // Without a match the copy below would write past the end of the buffer.
  ASSERT_NE(at, bytes.end());
  std::copy(to.begin(), to.end(), at);

  objstream::Reader reader(bytes);
  Nodes back;
  EXPECT_TRUE(reader.Read(back).Failed());
}

} // namespace
