// The ladder document's commands at their edges: refusals, payloads of the wrong kind, rung
// moves, the cursor on the sentinel, branches, palette blocks, and the layout of frames and
// labels.

#include <string>
#include <vector>

#include "graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_display/fb.h"
#include "ladder_session.h"
#include "support/temp_dir.h"

namespace laddertest {
namespace {

using Lists = std::vector<std::string>;
using shape::AreaInfo;

// A document after a short script, drawn once so that clicks find their nodes.
class Commands : public Session {
public:
  void SetUp() override {
    Session::SetUp();
    resize(800, 600);
  }
  // Puts the cursor on an object as a click on it would.
  void moveCursor(const event::EventPtr& target) { send("MoveCursor", target); }
  std::shared_ptr<GraphicNode> node(const std::string& textId) {
    std::shared_ptr<GraphicNode> found;
    for (auto r = doc->ListHead; r; r = r->Next) {
      node_build::ForEachNode(r->Head, [&](const node_build::GraphicNodePtr& n) {
        if (idOf(*n) == textId) {
          found = n;
        }
      });
    }
    return found;
  }
  std::shared_ptr<TxtNode> label(const std::string& textId) {
    for (auto r = doc->ListHead; r; r = r->Next) {
      for (const auto& l : r->TxtList) {
        if (l->Item.TextId == textId) {
          return l;
        }
      }
    }
    return nullptr;
  }
  // The Y at which each rung's frame rectangle was drawn, top to bottom.
  static std::vector<double> frameTops(const std::string& json) {
    std::vector<double> tops;
    for (const auto& cmd : nlohmann::ordered_json::parse(json)) {
      if (cmd.at("cmd") == "Block") {
        tops.push_back(cmd.at("info").at(1).at("info").at("position").at("y").get<double>());
      }
    }
    return tops;
  }
};

TEST_F(Commands, RefusalsChangeNothingAndSendNoRedraw) {
  struct Case {
    const char* what;
    // Brings the cursor where the command is refused.
    void (*place)(Commands&);
    const char* command;
    const char* line;
  };
  auto onRung = [](Commands& t) { t.moveCursor(t.rung(1)); };
  auto onContact = [](Commands& t) { t.moveCursor(t.node("ld#0")); };
  auto onLabel = [](Commands& t) { t.moveCursor(t.label("ld#0")); };
  auto onSentinel = [](Commands& t) { t.doc->Cursor.Set(t.doc->ListHead); };
  const char* graphRefusal = "Can not add node when select block\n";
  const char* coilRefusal = "Can not add coils in this condition\n";
  for (const Case& c : {
           Case{"a parallel contact at the rung's head", onRung, "insertor", graphRefusal},
           Case{"a negated parallel contact at the rung's head", onRung, "insertorn", graphRefusal},
           Case{"a parallel contact above at the rung's head", onRung, "insertorabove",
                graphRefusal},
           Case{"a new branch at the rung's head", onRung, "insertnewbranch", graphRefusal},
           Case{"a branch down at the rung's head", onRung, "insertbranchdown", graphRefusal},
           Case{"a branch up at the rung's head", onRung, "insertbranchup", graphRefusal},
           Case{"a coil into a rung that is not empty", onRung, "insertcoil", coilRefusal},
           Case{"a reset coil at a contact with a successor", onContact, "insertcoilr",
                coilRefusal},
           Case{"a contact at a label", onLabel, "insertldn", ""},
           Case{"a rung at a label", onLabel, "insertblockup", ""},
           Case{"a contact at the sentinel", onSentinel, "insertldr", ""},
       }) {
    SCOPED_TRACE(c.what);
    open("/a/b/refusals.graph");
    resize(800, 600);
    send("insertld");
    send("insertcoil");
    moveCursor(node("ld#0"));
    c.place(*this);
    std::string graph = describe(*doc);
    std::string cursor = cursorOf(*doc);
    std::vector<bool> numbers = doc->InputIdx;
    std::size_t clickers = clickListeners();

    EXPECT_TRUE(send(c.command).empty());
    EXPECT_EQ(printed, c.line);
    EXPECT_EQ(describe(*doc), graph);
    EXPECT_EQ(cursorOf(*doc), cursor);
    EXPECT_EQ(clickListeners(), clickers);
    // An element's id takes its number before the refusal and keeps it; a rung takes none.
    std::vector<bool> taken = numbers;
    if (std::string(c.command) != "insertblockup") {
      taken.push_back(true);
    }
    EXPECT_EQ(doc->InputIdx, taken);
  }
}

TEST_F(Commands, PayloadsOfAnotherKindAreIgnoredWithALine) {
  send("insertld");
  std::string graph = describe(*doc);
  // The window channel forwards unknown requests with a Point, whatever their name.
  for (const char* command : {"edit", "moveblock", "insertfb", "MoveCursor"}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(send(command, shape::MakePayload(shape::Point{1, 2})).empty());
    EXPECT_EQ(printed, std::string("Error: ladder command with a payload it does not read: ") +
                           command + "\n");
    EXPECT_EQ(describe(*doc), graph);
    EXPECT_EQ(cursorOf(*doc), "ld#0");
  }
  auto itemSelect = std::make_shared<Recorder>();
  event::EventRegistry().Register(topic, "ItemSelect", itemSelect, false);
  EXPECT_TRUE(text("mouseup", "160/60").empty());
  EXPECT_EQ(printed, "Error: ladder command with a payload it does not read: mouseup\n");
  EXPECT_TRUE(itemSelect->payloads.empty());
}

TEST_F(Commands, SelectInputIsPassedOnUnchangedWithoutARedraw) {
  auto passedOn = std::make_shared<Recorder>();
  event::EventRegistry().Register(topic, "InputSelect", passedOn, false);
  event::EventPtr point = shape::MakePayload(shape::Point{10, 20});
  EXPECT_TRUE(send("selectinput", point).empty());
  ASSERT_EQ(passedOn->payloads.size(), 1u);
  EXPECT_EQ(passedOn->payloads[0], point);
  EXPECT_EQ(describe(*doc), "Block1: empty> |\n");
}

TEST_F(Commands, MoveBlockSwapsNeighboursAndAlwaysRedraws) {
  send("insertld");
  send("insertblock");
  auto first = rung(1);
  auto second = rung(2);
  const std::string contactFirst = "Block1: empty>ld#0 ld#0> | ld#0=!!!\nBlock2: empty> |\n";
  struct Case {
    const char* what;
    std::shared_ptr<BlockNode> rung; // null: the cursor on the contact
    const char* direction;
    bool swaps;
  };
  for (const Case& c :
       {Case{"above on rung 1: its predecessor is the sentinel", first, "above", false},
        Case{"below on the last rung", second, "below", false},
        Case{"a direction that is neither", first, "left", false},
        Case{"the cursor on a node", nullptr, "below", false},
        Case{"below on rung 1 of two", first, "below", true}}) {
    SCOPED_TRACE(c.what);
    if (c.rung) {
      moveCursor(c.rung);
    } else {
      moveCursor(node("ld#0"));
    }
    Lists shown = text("moveblock", c.direction);
    EXPECT_EQ(shown.size(), 1u);
    if (!c.swaps) {
      EXPECT_EQ(describe(*doc), contactFirst);
      continue;
    }
    EXPECT_EQ(describe(*doc), "Block1: empty> |\nBlock2: empty>ld#0 ld#0> | ld#0=!!!\n");
    EXPECT_EQ(rung(2), first);
    EXPECT_EQ(cursorOf(*doc), "rung 2");
    // No new layout: the moved rung keeps its height and is drawn below the 100-unit frame.
    EXPECT_EQ(frameTops(shown[0]), (std::vector<double>{0, 100}));
  }
}

TEST_F(Commands, CursorOnTheSentinelWithRungsAfterIt) {
  // As after reading a file saved with the cursor on a label.
  send("insertld");
  doc->Cursor.Set(doc->ListHead);
  const std::string graph = "Block1: empty>ld#0 ld#0> | ld#0=!!!\n";

  EXPECT_EQ(send("delete").size(), 1u);
  EXPECT_EQ(describe(*doc), graph);
  EXPECT_EQ(cursorOf(*doc), "rung 0");
  EXPECT_EQ(text("moveblock", "below").size(), 1u);
  EXPECT_EQ(describe(*doc), graph);
  EXPECT_TRUE(send("insertld").empty());
  EXPECT_EQ(describe(*doc), graph);

  auto old = rung(1);
  EXPECT_EQ(send("insertblock").size(), 1u);
  EXPECT_EQ(rung(2), old);
  EXPECT_EQ(cursorOf(*doc), "rung 1");
  doc->Cursor.Set(doc->ListHead);
  EXPECT_EQ(send("insertblockup").size(), 1u);
  EXPECT_EQ(rung(3), old);
  EXPECT_EQ(cursorOf(*doc), "rung 1");
}

TEST_F(Commands, DeleteWithNothingUnderTheCursorOnlyRedraws) {
  send("insertld");
  doc->Cursor.Set(nullptr);
  EXPECT_EQ(send("delete").size(), 1u);
  EXPECT_EQ(describe(*doc), "Block1: empty>ld#0 ld#0> | ld#0=!!!\n");
  EXPECT_EQ(cursorOf(*doc), "none");
}

TEST_F(Commands, ADeletedRungAnswersNoClickAndGivesItsNumbersBack) {
  send("insertld");
  send("insertblock");
  send("insertld");
  ASSERT_EQ(describe(*doc), "Block1: empty>ld#0 ld#0> | ld#0=!!!\nBlock2: empty>ld#1 ld#1> | "
                            "ld#1=!!!\n");
  moveCursor(rung(1));
  std::weak_ptr<GraphicNode> gone = node("ld#0");
  send("delete");
  EXPECT_EQ(describe(*doc), "Block1: empty>ld#1 ld#1> | ld#1=!!!\n");
  EXPECT_EQ(clickListeners(), 3u);
  EXPECT_TRUE(gone.expired());
  // Where the removed contact was drawn the remaining rung, now on top, answers.
  click(160, 60);
  EXPECT_EQ(cursorOf(*doc), "ld#1");
  EXPECT_EQ(doc->InputIdx, (std::vector<bool>{false, true}));
}

TEST_F(Commands, BranchesTakeNumbersThatOnlyLabelsGiveBack) {
  send("insertld");
  Lists shown = send("insertnewbranch");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(describe(*doc),
            "Block1: empty>ld#0 ld#0>branchF_#1,branchS_#2 branchF_#1> branchS_#2> | ld#0=!!!\n");
  EXPECT_EQ(cursorOf(*doc), "branchS_#2");
  // The second piece hangs below the first, one row down and one column on: drawn at (288, 160).
  EXPECT_EQ(lastCommand(shown[0]),
            R"({"cmd":"BranchCursor","info":[{"cmd":"rect","info":{"position":{"x":288,"y":172},)"
            R"("w":12,"h":24,"color":"#534c4c","opacity":"0.5","rx":1,"ry":1,)"
            R"("stcolor":"#52312c","stwidth":1,"transform":""}}]})");
  EXPECT_EQ(clickListeners(), 5u);

  send("insertld");
  EXPECT_EQ(describe(*doc), "Block1: empty>ld#0 ld#0>branchF_#1,branchS_#2 branchF_#1> "
                            "branchS_#2>ld#3 ld#3> | ld#0=!!! ld#3=!!!\n");
  moveCursor(node("branchF_#1"));
  send("delete");
  send("insertbranchdown");
  EXPECT_EQ(cursorOf(*doc), "branchD_#4");
  EXPECT_EQ(doc->InputIdx, (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(Commands, ContactAndCoilLabelsStandLeftOfAndAboveTheirElements) {
  send("insertld");
  send("insertcoil");
  auto contact = label("ld#0");
  auto coil = label("coil_#1");
  // 25 left of and 9 above the element, 100 x 18: the contact at X 50, the coil at 760.
  EXPECT_EQ(contact->Item.Pos, (AreaInfo{25, -9, 100, 18, 1}));
  EXPECT_EQ(coil->Item.Pos, (AreaInfo{735, -9, 100, 18, 1}));
  edit("coil_#1", "Lamp");
  EXPECT_EQ(coil->Item.Text, "Lamp");
  EXPECT_EQ(coil->Item.Pos, (AreaInfo{735, -9, 100, 18, 1}));
}

TEST_F(Commands, FramesShareTheWidestWidthAndStackByTheirHeights) {
  send("insertblock");
  send("insertblock");
  rung(2)->Area.W = 2000;
  rung(2)->Area.H = 240;
  doc->Layout();
  for (std::int64_t n : {1, 2, 3}) {
    EXPECT_EQ(rung(n)->GetArea().W, 2000) << n;
  }
  EXPECT_EQ(rung(2)->GetArea().H, 240);
  Lists shown = send("winupdate", shape::MakePayload(shape::Point{0, 0}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(frameTops(shown[0]), (std::vector<double>{0, 100, 340}));

  // Deleting every element of a rung leaves its frame as large as it was.
  moveCursor(rung(1));
  send("insertld");
  send("insertor");
  AreaInfo frame = rung(1)->GetArea();
  EXPECT_EQ(frame.H, 280);
  send("delete");
  send("delete");
  EXPECT_EQ(describe(*doc).substr(0, 17), "Block1: empty> |\n");
  EXPECT_EQ(rung(1)->GetArea(), frame);
}

TEST_F(Commands, WithoutARungListNothingIsLaidOutOrDrawn) {
  doc->SetListHead(std::make_shared<GraphicNode>());
  EXPECT_EQ(doc->ListHead, nullptr);
  doc->Layout();
  EXPECT_EQ(doc->Draw(drawpen::D2Pen()).GetData(), "null");
  EXPECT_TRUE(send("insertld").empty());
  EXPECT_TRUE(send("insertblock").empty());
}

// Palette blocks from a definitions file of two blocks and two functions.
class PaletteBlocks : public Commands {
public:
  void SetUp() override {
    ladder_FB::ResetLibrary();
    path = dir.file("lib.def");
    defs_builder::WriteFile(
        path, defs_builder::Stream({defs_builder::Block("Timer", {{"IN", "BOOL"}, {"PT", "TIME"}},
                                                        {{"Q", "BOOL"}}, {{"ACC", "TIME"}}),
                                    defs_builder::Function("Scale", {{"X", "REAL"}}, "REAL"),
                                    defs_builder::Function("Log", {{"X", "REAL"}}, "void")}));
    ladder_FB::LocalFBRefresh(path);
    Commands::SetUp();
  }
  void TearDown() override {
    Commands::TearDown();
    ladder_FB::ResetLibrary();
  }
  std::shared_ptr<ladder_display::FB> box(const std::string& nameId) {
    auto n = node(nameId);
    return n ? std::dynamic_pointer_cast<ladder_display::FB>(n->Item) : nullptr;
  }
  std::vector<std::string> labelIds() {
    std::vector<std::string> ids;
    for (const auto& l : rung(1)->TxtList) {
      ids.push_back(l->Item.TextId + "=" + l->Item.Text);
    }
    return ids;
  }

  testsupport::TempDir dir;
  std::string path;
};

TEST_F(PaletteBlocks, ABlockGetsItsNameAndPinLabelsBesideItsPins) {
  Lists shown = text("insertfb", path + "1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(cursorOf(*doc), "FB_NAME#0#0");
  EXPECT_EQ(labelIds(),
            (std::vector<std::string>{"FB_NAME#0#0=Timer_1", "FB_IN#1#2=???", "FB_IN#2#3=???",
                                      "FB_OUT#1#4=???", "FB_INOUT_IN#0#5=???"}));
  // The box, its five labels and the rung answer clicks.
  EXPECT_EQ(clickListeners(), 7u);
  EXPECT_EQ(outline(shown[0]), "Block FB Line text text text text text FBCursor");

  auto fb = box("FB_NAME#0#0");
  ASSERT_TRUE(fb);
  AreaInfo e = fb->GetArea();
  EXPECT_EQ(e.X, 50);
  EXPECT_EQ(label("FB_NAME#0#0")->Item.Pos, (AreaInfo{80, -24, e.W - 60, 18, 1}));
  // An input's label ends at its pin, an output's starts there; both 9 units higher.
  for (const char* id : {"FB_IN#1#2", "FB_IN#2#3"}) {
    std::size_t p = id[6] - '0';
    AreaInfo pin = fb->InputPos.at(p);
    EXPECT_EQ(label(id)->Item.Pos, (AreaInfo{pin.X - pin.W, pin.Y - 9, pin.W, pin.H, 1})) << id;
  }
  AreaInfo out = fb->OutputPos.at(1);
  EXPECT_EQ(label("FB_OUT#1#4")->Item.Pos, (AreaInfo{out.X, out.Y - 9, out.W, out.H, 1}));
  AreaInfo inout = fb->Inout_InPos.at(0);
  EXPECT_EQ(label("FB_INOUT_IN#0#5")->Item.Pos,
            (AreaInfo{inout.X - inout.W, inout.Y - 9, inout.W, inout.H, 1}));

  // A pin's label text is also what the pin is connected to.
  edit("FB_IN#2#3", "T#5s");
  EXPECT_EQ(label("FB_IN#2#3")->Item.Text, "T#5s");
  EXPECT_EQ(fb->Input.at(2).Var.At, "T#5s");

  // Deleting the box takes its labels and frees their numbers; the instance number stays taken.
  send("delete");
  EXPECT_EQ(describe(*doc), "Block1: empty> |\n");
  EXPECT_EQ(clickListeners(), 1u);
  EXPECT_EQ(doc->InputIdx, (std::vector<bool>{false, true, false, false, false, false}));
}

TEST_F(PaletteBlocks, AFunctionLabelsItsResultAndNoName) {
  text("insertfb", path + "2");
  EXPECT_EQ(labelIds(), (std::vector<std::string>{"Function_Ret#0#1=???", "FB_IN#1#2=???"}));
  auto fn = box("FB_NAME#0#0");
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn->Ret->Id, "Function_Ret#0#1");
  AreaInfo r = fn->RetPos;
  EXPECT_EQ(label("Function_Ret#0#1")->Item.Pos, (AreaInfo{r.X, r.Y - 9, r.W, r.H, 1}));
  edit("Function_Ret#0#1", "y");
  EXPECT_EQ(fn->Ret->Var.At, "y");

  // A function without a result gets pin labels only.
  moveCursor(node("FB_NAME#0#0"));
  text("insertfb", path + "3");
  EXPECT_EQ(labelIds(),
            (std::vector<std::string>{"Function_Ret#0#1=y", "FB_IN#1#2=???", "FB_IN#1#4=???"}));
}

TEST_F(PaletteBlocks, AnUnknownIdGivesAnEmptyBoxAndARefusedBoxStillRedraws) {
  Lists shown = text("insertfb", "nowhere1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(labelIds(), (std::vector<std::string>{"FB_NAME#0#0=_1"}));
  // Without a type the box is placed and labelled like any other element.
  EXPECT_EQ(label("FB_NAME#0#0")->Item.Pos, (AreaInfo{25, -9, 100, 18, 1}));

  moveCursor(label("FB_NAME#0#0"));
  std::string graph = describe(*doc);
  shown = text("insertfb", path + "1");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(describe(*doc), graph);
  EXPECT_EQ(clickListeners(), 3u);
  // The refused box kept the number its name took.
  EXPECT_EQ(doc->InputIdx, (std::vector<bool>{true, true, true}));
}

// The window channel reaches the document only through the Diagram interface.
TEST_F(Commands, TheWindowChannelsViewThroughTheDiagramInterface) {
  diagram::Diagram& d = *doc;
  EXPECT_EQ(
      node_build::GetCurBlockPos(d.GetCursor().Get(),
                                 std::dynamic_pointer_cast<node_build::BlockNode>(d.GetListHead())),
      "headtail");
  send("insertblock");
  EXPECT_EQ(
      node_build::GetCurBlockPos(d.GetCursor().Get(),
                                 std::dynamic_pointer_cast<node_build::BlockNode>(d.GetListHead())),
      "tail");
  d.SetPOUType("Program");
  d.SetPOUName("Main");
  EXPECT_EQ(d.GetPOUType(), "Program");
  EXPECT_EQ(d.GetPOUName(), "Main");
  // The lists handed out are the document's own.
  doc->LocalList.push_back(diagram::VarDef{"local#0", ast::ExprVariableDeclareAST("x", "INT", "")});
  EXPECT_EQ(&d.GetLocalList(), &doc->LocalList);
  EXPECT_EQ(d.GetLocalList().at(0).Var.Name, "x");
  EXPECT_TRUE(d.GetInputList().empty());
  EXPECT_EQ(d.GetChanName(), topic);
  EXPECT_EQ(d.GetWorkDir(), "/a/b/motor.graph");
}

} // namespace
} // namespace laddertest
