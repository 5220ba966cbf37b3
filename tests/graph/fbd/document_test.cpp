// The FBD document driven through its window's topic: a new document, palette blocks with their
// labels, pins and text-id numbers, wires, removing boxes, label edits and the drawing order.

#include "fbd_session.h"

namespace fbdtest {
namespace {

using Document = FBDSession;

TEST_F(Document, ANewDocumentIsAnEmptyCanvas) {
  FBDiagram& doc = *win->doc;
  EXPECT_EQ(doc.POUType, "Function Block");
  EXPECT_EQ(doc.POUName, "mixer");
  EXPECT_EQ(doc.V2.State, "EditMode");
  EXPECT_TRUE(win->boxes().empty());
  EXPECT_EQ(doc.ListHead->GetLadderType(), "Empty");
  EXPECT_EQ(doc.Cursor.Get(), doc.ListHead);
  EXPECT_FALSE(doc.GetTerminal());
  // The head is never clicked; nothing else exists yet.
  EXPECT_EQ(win->clickListeners(), 0u);
  for (const char* command :
       {"delete", "edit", "selectinput", "MoveCursor", "dragmove", "dragend", "mousedown",
        "mousemove", "mouseup", "line", "esc", "SelectLine", "isinblank"}) {
    EXPECT_EQ(event::EventRegistry().Count(win->topic, command), 1u) << command;
  }
  Lists shown = win->point("resize", 800, 600);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "null");
}

TEST_F(Document, APaletteBlockTakesTheLowestFreeNumbersAndKeepsItsInstanceNumber) {
  Lists shown = win->drag("dragmove", lib.id("AND2"), 200, 110);
  EXPECT_EQ(win->printed, "ActDragMove------- " + lib.id("AND2") + "\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(win->labels(), "FB_NAME#0#0=AND2_1 FB_IN#0#2=??? FB_IN#1#3=??? FB_OUT#0#4=???");
  EXPECT_EQ(win->pins(), "FB_IN#0#2 FB_IN#1#3 FB_OUT#0#4");
  auto box = win->box(0);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->Type, "FB_FBD");
  EXPECT_EQ(box->FBType, "AND2");
  EXPECT_EQ(box->FBNameId, "FB_NAME#0#0");
  EXPECT_EQ(box->InstID, "nouse");
  // The pin records carry their labels' ids.
  EXPECT_EQ(box->Input.at(1).Id, "FB_IN#1#3");
  EXPECT_EQ(box->Output.at(0).Id, "FB_OUT#0#4");
  // The box, its four labels and three pins answer clicks.
  EXPECT_EQ(win->clickListeners(), 8u);
  EXPECT_EQ(win->doc->Cursor.Get(), win->boxes()[0]);

  win->drag("dragend", lib.id("AND2"), 200, 110);
  EXPECT_EQ(win->places(), "180,90");
  win->click(250, 150);
  EXPECT_EQ(win->selection(), "box FB_NAME#0#0");
  win->send("delete");
  EXPECT_TRUE(win->boxes().empty());
  EXPECT_EQ(win->labels(), "");
  EXPECT_EQ(win->pins(), "");
  EXPECT_EQ(win->clickListeners(), 0u);
  // Only the instance number stays taken: no label carries it.
  EXPECT_EQ(win->doc->InputIdx, (std::vector<bool>{false, true, false, false, false}));

  win->drag("dragmove", lib.id("AND2"), 200, 110);
  EXPECT_EQ(win->labels(), "FB_NAME#0#0=AND2_2 FB_IN#0#3=??? FB_IN#1#4=??? FB_OUT#0#5=???");
}

TEST_F(Document, AFunctionShowsItsResultInsteadOfAName) {
  win->dragIn(lib.id("Scale"), 200, 110);
  // Every full layout reports where the result pins stand.
  EXPECT_EQ(win->printed, "RetPos0004: 330 120 100 18 1\n");
  auto box = win->box(0);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->Type, "Function_FBD");
  EXPECT_EQ(box->FBNameId, "FB_NAME#0#0");
  EXPECT_EQ(win->labels(), "Function_Ret#0#1=??? FB_IN#0#2=???");
  EXPECT_EQ(win->pins(), "Function_Ret#0#1 FB_IN#0#2");
  ASSERT_TRUE(box->Ret);
  EXPECT_EQ(box->Ret->Id, "Function_Ret#0#1");
  // The result takes the first free row of the right edge: the box has no outputs.
  EXPECT_EQ(box->RetPos, (AreaInfo{330, 120, 100, 18, 1}));
  EXPECT_EQ(win->pin("Function_Ret#0#1")->Item.Pos, (AreaInfo{330, 120, 20, 20, 1}));
  EXPECT_EQ(win->label("Function_Ret#0#1")->Item.Pos, (AreaInfo{324, 100, 100, 18, 1}));

  // Removing it frees its labels' numbers, but not the name id's, which no label carries.
  win->click(250, 150);
  win->send("delete");
  EXPECT_EQ(win->doc->InputIdx, (std::vector<bool>{true, false, false}));

  win->drag("dragmove", lib.id("Log"), 200, 110);
  EXPECT_EQ(win->printed, "ActDragMove------- " + lib.id("Log") + "\n");
  ASSERT_TRUE(win->box(0));
  EXPECT_EQ(win->box(0)->FBNameId, "FB_NAME#0#1");
  EXPECT_EQ(win->labels(), "FB_IN#0#2=???");
  EXPECT_EQ(win->pins(), "FB_IN#0#2");
}

TEST_F(Document, InsertingAFunctionWithAResultPrintsItsResultId) {
  testing::internal::CaptureStdout();
  auto inserted = win->doc->InsertFB(lib.id("Scale"));
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(inserted.Ok());
  EXPECT_EQ(printed, "this.Ret.Id: Function_Ret#0#1\n");
  // Inserting neither registers the box for clicks nor lays it out.
  EXPECT_EQ(win->clickListeners(), 4u);
  EXPECT_EQ((*inserted)->GetArea(), (AreaInfo{100, 100, 0, 90, 1}));
}

// An id whose description has no type (an unknown id, or the placeholder entry that stands in
// the palette while no library is loaded) inserts nothing: such a box could be neither selected
// nor deleted.
TEST_F(Document, APaletteIdWithoutALibraryItemInsertsNothing) {
  ladder_FB::LocalFBRefresh(lib.dir.file("missing.def"));
  ASSERT_EQ(ladder_FB::FBCmdList.front().Id, "empty");
  for (const std::string& id : {std::string("empty"), std::string("nowhere7")}) {
    Lists shown = win->drag("dragmove", id, 200, 110);
    EXPECT_EQ(win->printed, "ActDragMove------- " + id + "\n");
    EXPECT_TRUE(shown.empty()) << id;
    EXPECT_TRUE(win->boxes().empty()) << id;
    EXPECT_EQ(win->doc->V2.State, "EditMode");
    EXPECT_TRUE(win->doc->InputIdx.empty());
    EXPECT_TRUE(win->doc->Update(win->topic, "dragmove", nullptr));
    EXPECT_FALSE(win->doc->Update(win->topic, "dragmove",
                                  shape::MakePayload(shape::DragInfo{id, shape::Point{1, 2}})));
  }
  auto refused = win->doc->InsertFB("empty");
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(refused.GetError().Message(), fbd::kNoSuchBlock);
}

using Wired = TwoBoxes;

TEST_F(Wired, AWireIsNamedAfterItsPinsAndTakesItsInputPin) {
  ASSERT_EQ(win->places(), "180,90 480,90");
  EXPECT_EQ(win->pins(), "FB_IN#0#2 FB_IN#1#3 FB_OUT#0#4 FB_IN#0#7 FB_IN#1#8 FB_OUT#0#9");
  // A's output, then B's first input.
  win->connect(330, 120, 480, 120);
  EXPECT_EQ(win->wires(), "FB_OUT#0#4__FB_IN#0#7");
  EXPECT_EQ(win->pins(), "FB_IN#0#2 FB_IN#1#3 FB_OUT#0#4 FB_IN#0#7* FB_IN#1#8 FB_OUT#0#9");
  EXPECT_EQ(win->selection(), "");
  // A taken input pin answers a click without being selected.
  win->click(480, 120);
  EXPECT_EQ(win->selection(), "");
  EXPECT_EQ(win->doc->V2.State, "EditMode");
}

TEST_F(Wired, RemovingABoxRemovesItsWiresAndFreesThePinsTheyEndedOn) {
  win->connect(330, 120, 480, 120);
  win->connect(630, 120, 180, 150);
  win->connect(330, 120, 480, 150);
  ASSERT_EQ(win->wires(), "FB_OUT#0#4__FB_IN#0#7 FB_OUT#0#9__FB_IN#1#3 FB_OUT#0#4__FB_IN#1#8");
  std::size_t segments = 0;
  for (const auto& w : win->doc->V2.EdgeList) {
    segments += w->Path.size();
  }
  ASSERT_GT(segments, 0u);
  // Box A: 1 box + 4 labels + 3 pins; B likewise; and every routed segment.
  EXPECT_EQ(win->clickListeners(), 16u + segments);

  win->click(550, 150);
  ASSERT_EQ(win->selection(), "box FB_NAME#0#5");
  win->send("delete");
  EXPECT_EQ(win->places(), "180,90");
  EXPECT_EQ(win->wires(), "");
  EXPECT_EQ(win->pins(), "FB_IN#0#2 FB_IN#1#3 FB_OUT#0#4");
  EXPECT_EQ(win->clickListeners(), 8u);
  // A's second input answers clicks again.
  win->click(180, 150);
  EXPECT_EQ(win->selection(), "pin FB_IN#1#3");
  // No route is left on the grid, only A's footprint.
  for (const auto& [key, cells] : win->doc->V2.CompMap.CompManager) {
    EXPECT_EQ(key.ComponentType, 0) << key.ComponentId;
  }
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 7u * 5u);
}

TEST_F(Wired, EditingALabelCarriesItsTextIntoThePin) {
  Lists shown = win->send("edit", shape::MakePayload(shape::Input{"FB_IN#1#8", "Start"}));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(win->label("FB_IN#1#8")->Item.Text, "Start");
  EXPECT_EQ(win->box(1)->Input.at(1).Var.At, "Start");
  // An id that no label carries changes nothing but is still shown again.
  std::string before = win->labels();
  EXPECT_EQ(win->send("edit", shape::MakePayload(shape::Input{"FB_IN#9#99", "x"})).size(), 1u);
  EXPECT_EQ(win->labels(), before);
  // A payload of another kind is ignored.
  EXPECT_TRUE(win->point("edit", 1, 2).empty());
}

TEST_F(Wired, DrawsBoxesThenLabelsPinsWiresAndSelectionMarks) {
  win->connect(330, 120, 480, 120);
  win->click(250, 150);
  win->click(330, 120);
  ASSERT_EQ(win->selection(), "box FB_NAME#0#0 pin FB_OUT#0#4");
  Lists shown = win->point("resize", 1200, 800);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(outline(shown[0]),
            "FB_FBD FB_FBD text text text text text text text text ConnectPoint ConnectPoint "
            "ConnectPoint ConnectPoint ConnectPoint ConnectPoint Line FBCursor ConnectCursor");
  // A box moved onto a taken place draws its no-entry form, and its labels and pins nothing.
  win->boxes()[1]->IsDrag = 1;
  shown = win->point("resize", 1200, 800);
  EXPECT_EQ(outline(shown[0]),
            "FB_FBD FB_FBD text text text text ConnectPoint ConnectPoint ConnectPoint Line "
            "FBCursor ConnectCursor");
}

TEST_F(Wired, GoldenDisplayListOfTwoWiredBoxes) {
  win->connect(330, 120, 480, 120);
  Lists shown = win->point("resize", 1200, 800);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("two_wired_boxes.json"));
}

} // namespace
} // namespace fbdtest
