// FBD translation: diagrams built from node and element records as the FBD editor makes them,
// translated block by block in execution order, their Structured Text checked byte for byte
// against texts worked out by hand, with the variables the calls add.
#include "graph/ladder_code/fbd_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graph/ladder_code/fbd_fixtures.h"

namespace {

using fbdtest::Diagram;
using ladder_code::CodeList;
using ladder_code::Generation;
using ladder_code::VarList;
using node_build::GraphicNodePtr;

VarList var(std::string id, std::string name, std::string type) {
  return {std::move(id), ast::ExprVariableDeclareAST(std::move(name), std::move(type), "")};
}

class TranslateFBD : public ::testing::Test {
protected:
  // The whole diagram's statements, one CodeList per box, printed in order.
  std::string print(Diagram& d) {
    codeMap.clear();
    order = ladder_code::CodeGenerateFBDBlocks(d.head, d.wires, d.labels, vars, codeMap, gen,
                                               unitNames);
    std::string out;
    for (const CodeList& code : codeMap) {
      out += *code.CodePrint();
    }
    return out;
  }

  // One block's statement, translated on its own.
  std::string printBlock(Diagram& d, const GraphicNodePtr& node) {
    CodeList code;
    ladder_code::CodeGenerateFBD(*node, vars, code, d.labels, gen);
    return *code.CodePrint();
  }

  // A timer TON with its pins.
  GraphicNodePtr timer(Diagram& d, const std::string& name) {
    return d.box("FB", "TON", name, {"IN", "PT"}, {"Q", "ET"});
  }

  Generation gen{[] { return 42u; }};
  // The unit's inputs, outputs and in-outs.
  std::vector<std::string> unitNames;
  std::vector<VarList> vars;
  std::vector<CodeList> codeMap;
  graph::Graph order;
};

TEST_F(TranslateFBD, TimerWithLabelledInputs) {
  Diagram d;
  auto ton = timer(d, "TON_1");
  d.text(ton, "IN", "start");
  d.text(ton, "PT", "t1");
  EXPECT_EQ(printBlock(d, ton), "\n  TON_1( IN := start, PT := t1 );  ");
  EXPECT_EQ(vars, std::vector<VarList>{var("TON_1", "TON_1", "TON")});
  EXPECT_EQ(Diagram::record(ton).InstID, "TON_1.ENO_id_42");
}

// A function is called by its library name, its enable output bound to one variable for every
// box of that function, and its result not assigned.
TEST_F(TranslateFBD, FunctionWithEnableOutput) {
  Diagram d;
  auto ton = timer(d, "TON_1");
  auto add = d.box("Function", "ADD", "", {"IN1", "IN2"}, {});
  auto again = d.box("Function", "ADD", "", {"IN1", "IN2"}, {});
  d.wire(ton, "ET", add, "IN1");
  d.text(add, "IN2", "5");
  d.text(add, "ADD", "sum");
  // The second ADD reads nothing, so it is free to run before the first.
  EXPECT_EQ(print(d), "\n  TON_1(  );  "
                      "\n  ADD( ENO => ADD__ENO );  "
                      "\n  ADD( IN1 := TON_1.ET, IN2 := 5, ENO => ADD__ENO );  ");
  EXPECT_EQ(vars, (std::vector<VarList>{var("TON_1", "TON_1", "TON"),
                                        var("ADD__ENOeno", "ADD__ENO", "BOOL")}));
  // Each box its own statement key, though the generator drew the same number for both.
  EXPECT_EQ(codeMap[1].Keys(), std::vector<std::string>{"ADD__ENO__42__INST"});
  EXPECT_EQ(codeMap[2].Keys(), std::vector<std::string>{"ADD__ENO__43__INST"});
  EXPECT_EQ(Diagram::record(again).InstID, "ADD__ENO_id_42");
  EXPECT_EQ(Diagram::record(add).InstID, "ADD__ENO_id_43");
}

TEST_F(TranslateFBD, MethodBox) {
  Diagram d;
  auto m = d.box("Method", "MOTOR.Start", "m1", {"Speed"}, {});
  d.text(m, "Speed", "v");
  EXPECT_EQ(print(d), "\n  m1.Start( Speed := v, ENO => m1__Start__ENO );  ");
  EXPECT_EQ(vars, (std::vector<VarList>{var("m1", "m1", "MOTOR"),
                                        var("m1eno", "m1__Start__ENO", "BOOL")}));
}

TEST_F(TranslateFBD, KindsWithNothingConnected) {
  struct Case {
    const char* kind;
    const char* fbType;
    const char* text;
  } cases[] = {
      {"FB", "TON", "\n  TON_1(  );  "},
      {"Class", "MOTOR", "\n  TON_1(  );  "},
      {"Function", "ADD", "\n  ADD( ENO => ADD__ENO );  "},
      {"Action", "MOTOR.Stop", "\n  TON_1.Stop( ENO => TON_1__Stop__ENO );  "},
  };
  for (const Case& c : cases) {
    Diagram d;
    d.box(c.kind, c.fbType, "TON_1", {"IN", "PT"}, {"Q"}, {"CNT"});
    EXPECT_EQ(print(d), c.text) << c.kind;
  }
}

// Two boxes of one type are two instances, two calls, each in a CodeList of its own.
TEST_F(TranslateFBD, TwoBoxesOfOneType) {
  Diagram d;
  auto first = timer(d, "TON_1");
  auto second = timer(d, "TON_2");
  d.text(first, "IN", "a");
  d.text(second, "IN", "b");
  EXPECT_EQ(print(d), "\n  TON_1( IN := a );  \n  TON_2( IN := b );  ");
  ASSERT_EQ(codeMap.size(), 2u);
  EXPECT_EQ(codeMap[0].Keys(), std::vector<std::string>{"TON_1__42__INST"});
  EXPECT_EQ(codeMap[1].Keys(), std::vector<std::string>{"TON_2__42__INST"});
  EXPECT_EQ(vars,
            (std::vector<VarList>{var("TON_1", "TON_1", "TON"), var("TON_2", "TON_2", "TON")}));
}

// Output Q of TON_1 wired to input IN of TP_2: the binding and the order are the same whichever
// way the wire was drawn and whichever box was inserted first.
TEST_F(TranslateFBD, WireBindsWhicheverWayDrawn) {
  for (bool sourceFirst : {true, false}) {
    for (bool fromOutput : {true, false}) {
      Diagram d;
      GraphicNodePtr ton, tp;
      if (sourceFirst) {
        ton = timer(d, "TON_1");
        tp = d.box("FB", "TP", "TP_2", {"IN", "PT"}, {"Q"});
      } else {
        tp = d.box("FB", "TP", "TP_2", {"IN", "PT"}, {"Q"});
        ton = timer(d, "TON_1");
      }
      d.text(ton, "IN", "start");
      d.text(ton, "Q", "done");
      d.text(tp, "IN", "ignored");
      d.text(tp, "PT", "t2");
      if (fromOutput) {
        d.wire(ton, "Q", tp, "IN");
      } else {
        d.wire(tp, "IN", ton, "Q");
      }
      vars.clear();
      EXPECT_EQ(print(d), "\n  TON_1( IN := start, Q => done );  "
                          "\n  TP_2( IN := TON_1.Q, PT := t2 );  ")
          << sourceFirst << fromOutput;
      EXPECT_TRUE(order.Latches.empty());
      EXPECT_EQ(order.ExcuteList, (std::vector<GraphicNodePtr>{ton, tp}));
      const std::vector<GraphicNodePtr>* fed = order.Edges.Find(ton.get());
      ASSERT_NE(fed, nullptr);
      EXPECT_EQ(*fed, std::vector<GraphicNodePtr>{tp});
      EXPECT_EQ(order.Edges.size(), 1u);
    }
  }
}

// Two boxes feeding each other: the wire that closes the loop becomes a latch, and the box at
// the loop's start reads the other's output of the previous cycle.
TEST_F(TranslateFBD, LoopGivesItsLatch) {
  Diagram d;
  auto a = timer(d, "TON_1");
  auto b = timer(d, "TON_2");
  d.wire(a, "Q", b, "IN");
  d.wire(b, "Q", a, "IN");
  EXPECT_EQ(print(d), "\n  TON_1( IN := TON_2.Q );  \n  TON_2( IN := TON_1.Q );  ");
  ASSERT_EQ(order.Latches.size(), 1u);
  EXPECT_EQ(order.Latches[0], (graph::CycleLatch{b, a}));
  EXPECT_EQ(order.ExcuteList, (std::vector<GraphicNodePtr>{a, b}));

  // A box wired to itself.
  Diagram self;
  auto c = timer(self, "TON_1");
  self.wire(c, "Q", c, "IN");
  vars.clear();
  EXPECT_EQ(print(self), "\n  TON_1( IN := TON_1.Q );  ");
  EXPECT_EQ(order.Latches, (std::vector<graph::CycleLatch>{{c, c}}));
}

// The order follows the wires, not the chain: a box inserted first that reads from one inserted
// later comes after it.
TEST_F(TranslateFBD, StatementsInExecutionOrder) {
  Diagram d;
  auto last = d.box("FB", "SR", "SR_1", {"S1", "R"}, {"Q1"});
  auto middle = timer(d, "TON_2");
  auto free = timer(d, "TON_3");
  auto first = d.box("FB", "R_TRIG", "R_TRIG_4", {"CLK"}, {"Q"});
  d.wire(middle, "Q", last, "S1");
  d.wire(first, "Q", middle, "IN");
  EXPECT_EQ(print(d), "\n  TON_3(  );  "
                      "\n  R_TRIG_4(  );  "
                      "\n  TON_2( IN := R_TRIG_4.Q );  "
                      "\n  SR_1( S1 := TON_2.Q );  ");
  EXPECT_EQ(order.Vertices, (std::vector<GraphicNodePtr>{last, middle, free, first}));
  EXPECT_EQ(order.ExcuteList, (std::vector<GraphicNodePtr>{free, first, middle, last}));
}

// What an input passes: its label's text while no wire ends there ("???" passes nothing), the
// empty text when the wire joins no box output to it, the last wire's output when several do.
TEST_F(TranslateFBD, InputBindings) {
  Diagram d;
  auto src = d.box("FB", "CTU", "CTU_1", {"CU", "PV"}, {"Q", "CV"}, {"REG"});
  auto add = d.box("Function", "ADD", "", {"IN1", "IN2"}, {"OVF"});
  auto dst = d.box("FB", "MUX", "MUX_3", {"A", "B", "C", "D", "E"}, {"Y"}, {"IO"});
  for (const char* pin : {"A", "B", "C", "D", "E"}) {
    d.text(dst, pin, std::string("lbl") + pin);
  }
  d.text(dst, "IO", "shared");
  d.text(src, "REG", "reg");
  d.wire(src, "CV", dst, "B");
  d.wire(add, "ADD", dst, "C"); // a function's result, through a variable
  d.wire(src, "CU", dst, "D");  // input to input: both pass nothing
  d.wire(src, "Q", dst, "E");
  d.wire(src, "CV", dst, "E");   // the later wire wins
  d.wire(src, "REG", dst, "IO"); // in-out pins keep their labels
  d.text(dst, "A", "???");
  EXPECT_EQ(print(d),
            "\n  CTU_1( REG := reg );  "
            "\n  ADD_1_RESULT := ADD( ENO => ADD__ENO );  "
            "\n  MUX_3( B := CTU_1.CV, C := ADD_1_RESULT, E := CTU_1.CV, IO := shared );  ");
}

// What other boxes read of a function goes through variables of the unit, named after the
// function, its place among the function boxes in execution order and the pin: here the SPLIT
// that runs second, though it was inserted first. Two inputs reading one value share its
// variable; an output whose label names a variable is read from there; the wire drawn from the
// input to the output binds the same way.
TEST_F(TranslateFBD, FunctionValuesReachTheirReaders) {
  Diagram d;
  auto hold = d.box("FB", "HOLD", "HOLD_1", {"A", "B", "C", "D", "E"}, {"Q"});
  auto split = d.box("Function", "SPLIT", "", {"X"}, {"Lo:INT", "Hi:INT", "Valid:BOOL"});
  auto unread = d.box("Function", "SPLIT", "", {"X"}, {"Lo:INT", "Hi:INT", "Valid:BOOL"});
  auto ton = timer(d, "TON_4");
  d.text(split, "Hi", "hi");
  d.text(unread, "X", "raw");
  d.wire(ton, "Q", split, "X");
  d.wire(split, "SPLIT", hold, "A");
  d.wire(hold, "B", split, "Lo");
  d.wire(split, "Valid", hold, "C");
  d.wire(split, "Valid", hold, "D");
  d.wire(split, "Hi", hold, "E");
  EXPECT_EQ(print(d), "\n  SPLIT( X := raw, ENO => SPLIT__ENO );  "
                      "\n  TON_4(  );  "
                      "\n  SPLIT_2_RESULT := SPLIT( X := TON_4.Q, Lo => SPLIT_2_Lo, Hi => hi, "
                      "Valid => SPLIT_2_Valid, ENO => SPLIT__ENO );  "
                      "\n  HOLD_1( A := SPLIT_2_RESULT, B := SPLIT_2_Lo, C := SPLIT_2_Valid, "
                      "D := SPLIT_2_Valid, E := hi );  ");
  EXPECT_EQ(order.ExcuteList, (std::vector<GraphicNodePtr>{unread, ton, split, hold}));
  EXPECT_EQ(vars, (std::vector<VarList>{
                      var("SPLIT__ENOeno", "SPLIT__ENO", "BOOL"),
                      var("TON_4", "TON_4", "TON"),
                      var("SPLIT_2_RESULT", "SPLIT_2_RESULT", "REAL"),
                      var("SPLIT_2_Lo", "SPLIT_2_Lo", "INT"),
                      var("SPLIT_2_Valid", "SPLIT_2_Valid", "BOOL"),
                      var("HOLD_1", "HOLD_1", "HOLD"),
                  }));
}

// The variables keep clear of every name the unit has, compared as identifiers are, without
// regard to case: its inputs, outputs and in-outs, its locals, the other boxes' instances and
// the variables made before them. A run of underscores where the parts meet stands as one. The
// same diagram gives the same text, whatever the addresses of its records.
TEST_F(TranslateFBD, FunctionValueNamesKeepClear) {
  auto build = [this](Diagram& d) {
    auto hold = d.box("FB", "HOLD", "Split_1_lo", {"A", "B", "C", "D", "E"}, {});
    auto split = d.box("Function", "SPLIT", "", {}, {"Lo", "_Hi", "Valid", "RESULT"});
    d.wire(split, "SPLIT", hold, "A");
    d.wire(split, "Lo", hold, "B");
    d.wire(split, "_Hi", hold, "C");
    d.wire(split, "Valid", hold, "D");
    d.wire(split, "RESULT", hold, "E");
    unitNames = {"split_1_result"};
    vars = {var("local#0", "SPLIT_1_Valid", "INT"), var("local#1", "SPLIT_1_VALID_2", "INT")};
    return print(d);
  };
  Diagram d;
  const std::string text = build(d);
  EXPECT_EQ(text, "\n  SPLIT_1_RESULT_2 := SPLIT( Lo => SPLIT_1_Lo_2, _Hi => SPLIT_1_Hi, "
                  "Valid => SPLIT_1_Valid_3, RESULT => SPLIT_1_RESULT_3, ENO => SPLIT__ENO );  "
                  "\n  Split_1_lo( A := SPLIT_1_RESULT_2, B := SPLIT_1_Lo_2, C := SPLIT_1_Hi, "
                  "D := SPLIT_1_Valid_3, E := SPLIT_1_RESULT_3 );  ");
  EXPECT_EQ(vars, (std::vector<VarList>{
                      var("local#0", "SPLIT_1_Valid", "INT"),
                      var("local#1", "SPLIT_1_VALID_2", "INT"),
                      var("SPLIT__ENOeno", "SPLIT__ENO", "BOOL"),
                      var("SPLIT_1_RESULT_2", "SPLIT_1_RESULT_2", "REAL"),
                      var("SPLIT_1_Lo_2", "SPLIT_1_Lo_2", "ANY"),
                      var("SPLIT_1_Hi", "SPLIT_1_Hi", "ANY"),
                      var("SPLIT_1_Valid_3", "SPLIT_1_Valid_3", "ANY"),
                      var("SPLIT_1_RESULT_3", "SPLIT_1_RESULT_3", "ANY"),
                      var("Split_1_lo", "Split_1_lo", "HOLD"),
                  }));
  Diagram again;
  EXPECT_EQ(build(again), text);
}

// A function value that nothing reads in the end makes no variable: a later wire into the same
// input, or an in-out pin, which keeps its label. A function box outside the chain is never
// called, so what reads it passes nothing. In a loop the box that runs first reads the
// function's result of the cycle before, as it reads a block's output.
TEST_F(TranslateFBD, FunctionValuesNotCarried) {
  Diagram d;
  auto add = d.box("Function", "ADD", "", {"IN1"}, {"OVF"});
  auto mux = d.box("FB", "MUX", "MUX_2", {"A"}, {"Y"}, {"IO"});
  d.text(mux, "IO", "shared");
  d.wire(add, "ADD", mux, "A");
  d.wire(mux, "Y", mux, "A");
  d.wire(add, "OVF", mux, "IO");
  EXPECT_EQ(print(d), "\n  ADD( ENO => ADD__ENO );  \n  MUX_2( A := MUX_2.Y, IO := shared );  ");
  EXPECT_EQ(vars, (std::vector<VarList>{var("ADD__ENOeno", "ADD__ENO", "BOOL"),
                                        var("MUX_2", "MUX_2", "MUX")}));

  Diagram outside;
  auto inside = timer(outside, "TON_1");
  auto lost = outside.box("Function", "ADD", "", {"IN1"}, {});
  inside->Next.clear(); // the function box is in no chain
  outside.wire(lost, "ADD", inside, "PT");
  vars.clear();
  EXPECT_EQ(print(outside), "\n  TON_1(  );  ");
  EXPECT_EQ(vars, std::vector<VarList>{var("TON_1", "TON_1", "TON")});

  Diagram loop;
  auto ton = timer(loop, "TON_1");
  auto inc = loop.box("Function", "ADD", "", {"IN1"}, {});
  loop.wire(ton, "Q", inc, "IN1");
  loop.wire(inc, "ADD", ton, "IN");
  vars.clear();
  EXPECT_EQ(print(loop), "\n  TON_1( IN := ADD_1_RESULT );  "
                         "\n  ADD_1_RESULT := ADD( IN1 := TON_1.Q, ENO => ADD__ENO );  ");
  EXPECT_EQ(order.Latches, (std::vector<graph::CycleLatch>{{inc, ton}}));
  EXPECT_EQ(vars, (std::vector<VarList>{var("TON_1", "TON_1", "TON"),
                                        var("ADD__ENOeno", "ADD__ENO", "BOOL"),
                                        var("ADD_1_RESULT", "ADD_1_RESULT", "REAL")}));
}

TEST_F(TranslateFBD, ExtraCases) {
  // A library block that declares EN as its first input is enabled by "TRUE".
  Diagram en;
  en.box("FB", "GATE", "GATE_1", {"EN", "X"}, {"ENO"});
  EXPECT_EQ(print(en), "\n  GATE_1( EN := TRUE );  ");

  // A local of the instance's name is the instance: not declared again.
  vars = {var("local#0", "TON_1", "TON")};
  Diagram local;
  timer(local, "TON_1");
  EXPECT_EQ(print(local), "\n  TON_1(  );  ");
  EXPECT_EQ(vars, std::vector<VarList>{var("local#0", "TON_1", "TON")});

  // A box not named yet declares nothing; one whose name label is empty calls its parameters.
  vars.clear();
  Diagram unnamed;
  timer(unnamed, "!!!");
  timer(unnamed, "");
  EXPECT_EQ(print(unnamed), "\n  !!!(  );  \n  (  );  ");
  EXPECT_EQ(vars, std::vector<VarList>{var("", "", "TON")});
}

// Names are found by the exact text id first: box FB_NAME#0#1 must not take the name of
// FB_NAME#0#10 standing before it in the label list, neither in its call nor where it is read.
TEST_F(TranslateFBD, NamesByExactId) {
  Diagram d;
  d.box("FB", "R_TRIG", "R_0", {}, {});
  auto reader = timer(d, "TON_9"); // FB_NAME#0#1, its pins 2 to 5
  for (const char* name : {"R_6", "R_7", "R_8", "R_9"}) {
    d.box("FB", "R_TRIG", name, {}, {});
  }
  auto ten = timer(d, "TON_10");
  ASSERT_EQ(Diagram::record(ten).FBNameId, "FB_NAME#0#10");
  d.wire(reader, "Q", ten, "IN");
  std::reverse(d.labels.begin(), d.labels.end());
  d.text(reader, "IN", "start");
  EXPECT_EQ(print(d), "\n  R_0(  );  \n  TON_9( IN := start );  "
                      "\n  R_6(  );  \n  R_7(  );  \n  R_8(  );  \n  R_9(  );  "
                      "\n  TON_10( IN := TON_9.Q );  ");
}

// The chain's head, and a node of any other kind, give nothing.
TEST_F(TranslateFBD, OnlyBoxesGiveStatements) {
  Diagram d;
  auto ladderBox = std::make_shared<ladder_display::FB>();
  ladderBox->Type = "FB";
  ladderBox->FBType = "TON";
  auto node = std::make_shared<node_build::GraphicNode>(ladderBox);
  for (const GraphicNodePtr& n : {d.head, node}) {
    CodeList code;
    ladder_code::CodeGenerateFBD(*n, vars, code, d.labels);
    EXPECT_TRUE(code.empty());
  }
  EXPECT_TRUE(vars.empty());
  EXPECT_EQ(print(d), "");
  EXPECT_TRUE(order.Vertices.empty());
}

// Wires whose ends are not both pins of the chain's boxes bind what they can and order nothing;
// a chain built to come back on itself ends where it does.
TEST_F(TranslateFBD, DamagedDiagrams) {
  Diagram d;
  auto a = timer(d, "TON_1");
  auto b = timer(d, "TON_2");
  auto outside = std::make_shared<node_build::GraphicNode>(
      std::make_shared<ladder_display::FB_FBD>(Diagram::record(a)));
  d.wire(a, "Q", b, "IN");
  // A wire without a From pin, one from a pin whose box is gone, one to a box not in the chain.
  auto noFrom = std::make_shared<node_build::EdgeInfo>();
  noFrom->To = d.connectPoint(Diagram::pinId(b, "PT"));
  d.wires.push_back(noFrom);
  auto orphan = std::make_shared<node_build::ConnectNode>(
      ladder_display::ConnectPoint("FB_OUT#0#99", {}), nullptr);
  auto fromOrphan = std::make_shared<node_build::EdgeInfo>();
  fromOrphan->From = orphan;
  fromOrphan->To = d.connectPoint(Diagram::pinId(a, "IN"));
  d.wires.push_back(fromOrphan);
  d.wires.push_back(nullptr);
  auto toOutside = std::make_shared<node_build::ConnectNode>(
      ladder_display::ConnectPoint(Diagram::pinId(a, "PT"), {}), outside);
  auto intoOutside = std::make_shared<node_build::EdgeInfo>();
  intoOutside->From = d.connectPoint(Diagram::pinId(b, "Q"));
  intoOutside->To = toOutside;
  d.wires.push_back(intoOutside);
  b->Next.push_back(a);
  EXPECT_EQ(print(d), "\n  TON_1(  );  \n  TON_2( IN := TON_1.Q );  ");
  EXPECT_EQ(order.Vertices, (std::vector<GraphicNodePtr>{a, b}));
  EXPECT_EQ(order.Edges.size(), 1u);
  EXPECT_EQ(Diagram::record(outside).Input[1].Var.At, "TON_2.Q");
  b->Next.clear();
}

} // namespace
