// The Structured-Text unit of an FBD document whose boxes come from the library as the palette
// makes them: the unit's head, its variable sections with the variables the calls need, and
// the calls in execution order, checked byte for byte against texts worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graph/diagram/var_lists.h"
#include "graph/event/event.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_display/fb.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "platform/locks.h"
#include "support/temp_dir.h"

namespace {

using fbd::FBDiagram;
using node_build::GraphicNodePtr;

// A function with a result and an output besides, and a block that reads two values.
class UnitText : public ::testing::Test {
protected:
  void SetUp() override {
    ladder_FB::ResetLibrary();
    const std::string path = dir.file("unit.def");
    defs_builder::WriteFile(
        path, defs_builder::Stream({defs_builder::Function("Scale", {{"X", "REAL"}, {"K", "REAL"}},
                                                           "REAL", {{"Valid", "BOOL"}}),
                                    defs_builder::Block("Hold", {{"IN", "REAL"}, {"OK", "BOOL"}},
                                                        {{"Q", "REAL"}})}));
    ladder_FB::LocalFBRefresh(path);
    doc = std::make_shared<FBDiagram>();
    doc->ChanName = "/ladder-diagram/unit-text";
    doc->WorkDir = "/a/b/Mixer.graph";
    doc->NewDiagram();
    doc->POUType = "Program";
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(doc->ChanName, "", nullptr);
    ladder_FB::ResetLibrary();
  }

  GraphicNodePtr insert(const std::string& name) {
    for (const shape::FBCmd& entry : ladder_FB::FBCmdList) {
      if (entry.Name == name) {
        // Inserting a function prints its result's id.
        testing::internal::CaptureStdout();
        auto node = doc->InsertFB(entry.Id);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(node);
        return node ? *node : nullptr;
      }
    }
    ADD_FAILURE() << "no palette entry " << name;
    return nullptr;
  }
  static ladder_display::FB_FBD& record(const GraphicNodePtr& node) {
    return dynamic_cast<ladder_display::FB_FBD&>(*node->Item);
  }
  // The id of the box's pin of that name; the result pin is named after the function.
  static std::string pinId(const GraphicNodePtr& node, const std::string& name) {
    const auto& box = record(node);
    for (const auto* list : {&box.Input, &box.Output}) {
      for (const auto& p : *list) {
        if (p.Var.Name == name) {
          return p.Id;
        }
      }
    }
    return box.Ret && box.Ret->Var.Name == name ? box.Ret->Id : "";
  }
  std::shared_ptr<node_build::ConnectNode> pin(const GraphicNodePtr& node,
                                               const std::string& name) {
    for (const auto& p : doc->V2.ConnectPointList) {
      if (p->Item.ConnectId == pinId(node, name)) {
        return p;
      }
    }
    ADD_FAILURE() << "no pin " << name;
    return nullptr;
  }
  void wire(const GraphicNodePtr& from, const std::string& fromPin, const GraphicNodePtr& to,
            const std::string& toPin) {
    auto w = std::make_shared<node_build::EdgeInfo>();
    w->From = pin(from, fromPin);
    w->To = pin(to, toPin);
    doc->V2.EdgeList.push_back(w);
  }
  void text(const GraphicNodePtr& node, const std::string& pinName, const std::string& value) {
    doc->RefreshText(pinId(node, pinName), value);
  }
  void variable(const char* kind, const std::string& name, const std::string& type) {
    diagram::VarDefs& list = *diagram::ListOfKind(*doc, kind);
    // A new row goes after the row the page names; the first row of an empty list needs none.
    doc->AddMember(kind, list.empty() ? std::string() : list.back().VarId);
    doc->ChangeMember(kind, list.back().VarId + "#name", name);
    doc->ChangeMember(kind, list.back().VarId + "#type", type);
  }
  std::string unit() {
    std::lock_guard hold(platform::diagramStateLock);
    EXPECT_FALSE(doc->CodeGenerate());
    auto printed = doc->CodePrint();
    EXPECT_TRUE(printed);
    return printed ? *printed : std::string("<failed>");
  }

  // The program Mixer: the second Scale's result and its output Valid feed the inputs of
  // Hold_6; the first Scale has nothing wired on.
  void buildMixer() {
    variable("in", "Raw", "REAL");
    variable("out", "Out", "REAL");
    auto unwired = insert("Scale");
    auto hold = insert("Hold");
    auto scale = insert("Scale");
    text(unwired, "X", "Raw");
    text(scale, "X", "Raw");
    text(scale, "K", "0.5");
    text(hold, "Q", "Out");
    wire(scale, "Scale", hold, "IN");
    wire(scale, "Valid", hold, "OK");
  }

  testsupport::TempDir dir;
  std::shared_ptr<FBDiagram> doc;
};

// The first Scale runs first, the second before the block that reads it, so the second is the
// unit's function box number 2.
TEST_F(UnitText, FunctionValuesWiredOnThroughVariables) {
  buildMixer();
  EXPECT_EQ(unit(), "\nPROGRAM  Mixer"
                    "\n  VAR_INPUT\n    Raw : REAL;\n  END_VAR\n"
                    "\n  VAR_OUTPUT\n    Out : REAL;\n  END_VAR\n"
                    "\n  VAR_IN_OUT\n  END_VAR\n"
                    "\n  VAR"
                    "\n    Scale__ENO : BOOL;"
                    "\n    Scale_2_RESULT : REAL;"
                    "\n    Scale_2_Valid : BOOL;"
                    "\n    Hold_6 : Hold;"
                    "\n  END_VAR\n"
                    "\n  Scale( X := Raw, ENO => Scale__ENO );  "
                    "\n  Scale_2_RESULT := Scale( X := Raw, K := 0.5, Valid => Scale_2_Valid, "
                    "ENO => Scale__ENO );  "
                    "\n  Hold_6( IN := Scale_2_RESULT, OK := Scale_2_Valid, Q => Out );  "
                    "\nEND_PROGRAM\n");
}

// A variable of the unit that has the name already, in any of its lists and in any case, keeps
// it; the value's variable takes the next free suffix.
TEST_F(UnitText, FunctionValueVariablesKeepClearOfTheUnitsVariables) {
  for (const char* kind : {"in", "out", "inout", "local"}) {
    TearDown();
    SetUp();
    variable(kind, "SCALE_2_valid", "BOOL");
    buildMixer();
    const std::string text = unit();
    EXPECT_NE(text.find("\n    Scale_2_Valid_2 : BOOL;"), std::string::npos) << kind;
    EXPECT_NE(text.find("Valid => Scale_2_Valid_2, "), std::string::npos) << kind;
    EXPECT_NE(text.find("OK := Scale_2_Valid_2, "), std::string::npos) << kind;
  }
}

} // namespace
