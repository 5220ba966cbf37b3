// A ladder document driven through its window's topic as the window channel drives it: a new
// document, a scripted editing session step by step, and whole display lists worked out by hand.

#include <functional>
#include <string>
#include <vector>

#include "ladder_session.h"

namespace laddertest {
namespace {

using Lists = std::vector<std::string>;

// The marks the cursor draws, in the default theme, for an element or frame drawn at (x0, y0).
std::string ldMark(int x0, int y0) {
  // The mark is one LDCursor command wrapping a 24 by 24 rect set 12 in from the element's corner:
  // ldMark(140, 40) puts it at (152, 52).
  return R"({"cmd":"LDCursor","info":[{"cmd":"rect","info":{"position":{"x":)" +
         std::to_string(x0 + 12) + R"(,"y":)" + std::to_string(y0 + 12) +
         R"(},"w":24,"h":24,"color":"#534c4c","opacity":"0.5","rx":1,"ry":1,)"
         R"("stcolor":"#52312c","stwidth":1,"transform":""}}]})";
}
// A rung's mark is two rects with the same top and height: a square-cornered one 50 wide at x 5,
// and a rounded one at x 90 that is 30 narrower than the frame. For blockMark(280, 1760, 100) the
// second is 1730 wide and both start at y 280.
std::string blockMark(int y0, int w, int h) {
  auto rect = [&](int x, int width, int corner) {
    return R"({"cmd":"rect","info":{"position":{"x":)" + std::to_string(x) + R"(,"y":)" +
           std::to_string(y0) + R"(},"w":)" + std::to_string(width) + R"(,"h":)" +
           std::to_string(h) + R"(,"color":"#534c4c","opacity":"0.3","rx":)" +
           std::to_string(corner) + R"(,"ry":)" + std::to_string(corner) +
           R"(,"stcolor":"#52312c","stwidth":1,"transform":""}})";
  };
  return R"({"cmd":"BlockCursor","info":[)" + rect(5, 50, 0) + "," + rect(90, w - 30, 1) + "]}";
}

using NewDocument = Session;

// The state is checked before the first resize, so the values are those that open() leaves behind.
TEST_F(NewDocument, ShowsItsFirstRungWithTheCursorOnIt) {
  EXPECT_EQ(describe(*doc), "Block1: empty> |\n");
  EXPECT_EQ(cursorOf(*doc), "rung 1");
  EXPECT_EQ(doc->POUType, "Function Block");
  EXPECT_EQ(doc->POUName, "motor");
  EXPECT_TRUE(doc->InputIdx.empty());
  // The list begins with a sentinel numbered 0 whose head leads nowhere, so the visible rungs
  // count from 1.
  EXPECT_EQ(doc->ListHead->BlockID, 0);
  EXPECT_TRUE(doc->ListHead->Head->Next.empty());
  // The rung answers clicks; nothing else exists yet.
  EXPECT_EQ(clickListeners(), 1u);
  // Every command is registered once, the document not terminal.
  for (const char* command :
       {"insertblock", "insertblockup", "insertld",        "insertldn",        "insertcoils",
        "insertcoilr", "insertcoil",    "insertorabove",   "insertor",         "insertorn",
        "insertldr",   "insertfb",      "insertnewbranch", "insertbranchdown", "insertbranchup",
        "delete",      "edit",          "selectinput",     "MoveCursor",       "moveblock",
        "mouseup"}) {
    // Exactly 1 catches a command left unregistered as well as one registered twice.
    EXPECT_EQ(event::EventRegistry().Count(topic, command), 1u) << command;
  }
  EXPECT_FALSE(doc->GetTerminal());
  // The empty rung is not laid out: its extent stays zero and its frame takes the minimum.
  EXPECT_EQ(rung(1)->Area, (shape::AreaInfo{0, 0, 0, 0, 0}));
  // GetArea supplies the minimum of 1760 by 100 that Area itself lacks; the marks of empty rungs
  // in the scripted session have the same size.
  EXPECT_EQ(rung(1)->GetArea(), (shape::AreaInfo{0, 0, 1760, 100, 1}));

  Lists shown = resize(800, 600);
  // Fatal, because the next line indexes the first list.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("new_document.json"));
}

TEST_F(NewDocument, TakesTheUnitNameFromItsFile) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The name is what follows the last slash or backslash, less one trailing .graph in lower case:
  // x.graph.graph keeps x.graph, b.GRAPH stays whole, and a path ending in a slash gives an empty
  // name.
  for (const Case& c :
       {Case{"/a/b/motor.graph", "motor"}, Case{"/a/b/motor", "motor"}, Case{"/a/b/.graph", ""},
        Case{"/a/b/", ""}, Case{"x.graph.graph", "x.graph"}, Case{"/a/b.GRAPH", "b.GRAPH"},
        Case{"C:\\a\\m.graph", "m"}}) {
    open(c.path);
    EXPECT_EQ(doc->GetPOUName(), c.name) << c.path;
    EXPECT_EQ(doc->GetPOUType(), "Function Block");
  }
}

// One step of a session: what is sent, and what the graph, the cursor, the page and the
// standard output show afterwards.
struct Step {
  std::string what;
  std::function<Lists()> act;
  std::string graph;
  std::string cursor;
  // How many display lists the step must produce: 0 for a refusal or a click that hits nothing, 1
  // for a redraw.
  std::size_t redraws;
  // Compared on each step, so the empty default demands that nothing was printed.
  std::string printed = "";
  // Checked when not empty: the display list's top-level command names, and its last command.
  std::string outline = "";
  // Read from the first list drawn, as outline is, so both can be set only on a step that redraws.
  std::string last = "";
  // Checked when not negative: how many objects answer clicks.
  int clickers = -1;
};

// Plays a table of steps against one document. State carries over from step to step, so the order
// matters: adding or dropping a step changes the ids, cursor and positions expected later.
class ScriptedSession : public Session {
public:
  void run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Lists shown = step.act();
      // Mismatches in graph, cursor and printed text are not fatal, so one step can report
      // several. The redraw count is fatal because shown[0] is read after it.
      EXPECT_EQ(describe(*doc), step.graph);
      EXPECT_EQ(cursorOf(*doc), step.cursor);
      EXPECT_EQ(printed, step.printed);
      ASSERT_EQ(shown.size(), step.redraws);
      if (!step.outline.empty()) {
        EXPECT_EQ(outline(shown[0]), step.outline);
      }
      if (!step.last.empty()) {
        EXPECT_EQ(lastCommand(shown[0]), step.last);
      }
      // The sign is tested before the cast, since -1 would otherwise become a huge unsigned count.
      if (step.clickers >= 0) {
        EXPECT_EQ(clickListeners(), static_cast<std::size_t>(step.clickers));
      }
    }
  }
  // Returns a callable instead of sending at once: the whole table is built before run starts, so
  // a direct send would act ahead of the earlier steps. The name is captured by value because the
  // argument is gone by then.
  std::function<Lists()> cmd(const std::string& name) {
    return [this, name] { return send(name); };
  }
};

TEST_F(ScriptedSession, InsertsEditsDeletesMovesAndClicks) {
  resize(800, 600);
  // Graph lines after each step; the rung of contacts, coil and parallel contact below.
  const std::string parallel =
      "Block1: empty>ld#0,or_#3 ld#0>coil_#1 coil_#1> or_#3>coil_#1 | ld#0=!!! coil_#1=!!! "
      "or_#3=!!!\n";
  // Stops after the equals sign so that a step can append the text of ld#5, first !!! and then
  // Start. Inserted with the cursor on the rung, ld#5 precedes both parallel paths.
  const std::string startedByLd5 =
      "Block1: empty>ld#5 ld#5>ld#0,or_#3 ld#0>coil_#1 coil_#1> or_#3>coil_#1 | ld#0=!!! "
      "coil_#1=!!! or_#3=!!! ld#5=";
  // Inserted with the cursor on ld#0, ld#5 joins that path alone: or_#3 still starts at the rung's
  // head.
  const std::string seriesLd5 = "Block1: empty>ld#5,or_#3 ld#5>ld#0 ld#0>coil_#1 coil_#1> "
                                "or_#3>coil_#1 | ld#0=!!! coil_#1=!!! or_#3=!!! ld#5=!!!\n";
  // Rungs stack by height: rung 1 is 280 high with the parallel contact, so rung 2 starts at y 280
  // and, being 100 high, puts rung 3 at 380.
  const std::string emptyRung2 = "Block2: empty> |\n";
  // Two empty rungs print alike and numbers follow position, so swapping them shows in the cursor
  // and its mark, not in the graph.
  const std::string emptyRung3 = "Block3: empty> |\n";
  // The clickers are rungs plus nodes plus labels: contact, coil and parallel contact in one rung
  // give 1 + 3 + 3 = 7, and with ld#5 and a second rung 2 + 4 + 4 = 10.
  run({
      {"insertld puts a contact at the start of rung 1", cmd("insertld"),
       "Block1: empty>ld#0 ld#0> | ld#0=!!!\n", "ld#0", 1, "", "Block LD Line text LDCursor",
       ldMark(140, 40), 3},
      {"insertcoil after the contact, the last element of its path", cmd("insertcoil"),
       "Block1: empty>ld#0 ld#0>coil_#1 coil_#1> | ld#0=!!! coil_#1=!!!\n", "coil_#1", 1, "",
       "Block COIL Line LD Line text text LDCursor", ldMark(850, 40), 5},
      {"a click on the contact moves the cursor there", [this] { return click(160, 60); },
       "Block1: empty>ld#0 ld#0>coil_#1 coil_#1> | ld#0=!!! coil_#1=!!!\n", "ld#0", 1, "", "",
       ldMark(140, 40)},
      {"a coil at a contact that has a successor is refused", cmd("insertcoil"),
       "Block1: empty>ld#0 ld#0>coil_#1 coil_#1> | ld#0=!!! coil_#1=!!!\n", "ld#0", 0,
       "Can not add coils in this condition\n", "", "", 5},
      {"insertor puts a parallel contact below, taking number 3", cmd("insertor"), parallel,
       "or_#3", 1, "", "Block COIL Line LD Line COIL Line OR Line text text text LDCursor",
       ldMark(140, 160), 7},
      {"a click in the rung outside its nodes selects the rung",
       [this] { return click(1000, 250); }, parallel, "rung 1", 1, "", "", blockMark(0, 1760, 280)},
      {"a new branch at the rung's head is refused by the rung graph", cmd("insertnewbranch"),
       parallel, "rung 1", 0, "Can not add node when select block\n", "", "", 7},
      {"insertld at the rung goes first, taking the lowest free number 5", cmd("insertld"),
       startedByLd5 + "!!!\n", "ld#5", 1, "", "", ldMark(140, 40), 9},
      {"edit sets the label's text, without a new layout", [this] { return edit("ld#5", "Start"); },
       startedByLd5 + "Start\n", "ld#5", 1},
      {"edit of an id no label carries changes nothing but redraws",
       [this] { return edit("ld#9", "x"); }, startedByLd5 + "Start\n", "ld#5", 1},
      {"delete removes the contact and its label; the cursor goes to its successor", cmd("delete"),
       parallel, "ld#0", 1, "", "", ldMark(140, 40), 7},
      {"insertld before the contact takes the freed number 5 again", cmd("insertld"), seriesLd5,
       "ld#5", 1, "", "", ldMark(140, 40), 9},
      {"insertblock adds rung 2 below", cmd("insertblock"), seriesLd5 + emptyRung2, "rung 2", 1, "",
       "", blockMark(280, 1760, 100), 10},
      {"insertblockup puts a rung above the cursor's rung", cmd("insertblockup"),
       seriesLd5 + emptyRung2 + emptyRung3, "rung 2", 1, "", "", blockMark(280, 1760, 100), 11},
      {"moveblock below swaps it with the rung after it",
       [this] { return text("moveblock", "below"); }, seriesLd5 + emptyRung2 + emptyRung3, "rung 3",
       1, "", "", blockMark(380, 1760, 100)},
      {"moveblock below on the last rung moves nothing and still redraws",
       [this] { return text("moveblock", "below"); }, seriesLd5 + emptyRung2 + emptyRung3, "rung 3",
       1, "", "", blockMark(380, 1760, 100)},
      {"delete of the last rung puts the cursor on the rung before it", cmd("delete"),
       seriesLd5 + emptyRung2, "rung 2", 1, "", "", blockMark(280, 1760, 100), 10},
      {"a click on a label puts the cursor on it; a label has no mark",
       [this] { return click(300, 40); }, seriesLd5 + emptyRung2, "label ld#0", 1, "",
       "Block COIL Line LD Line LD Line COIL Line OR Line text text text text Block"},
      {"insertld at a label is refused without a line", cmd("insertld"), seriesLd5 + emptyRung2,
       "label ld#0", 0},
      {"insertblock at a label is refused too", cmd("insertblock"), seriesLd5 + emptyRung2,
       "label ld#0", 0},
      {"delete at a label removes nothing and moves the cursor to its contact", cmd("delete"),
       seriesLd5 + emptyRung2, "ld#0", 1, "", "", ldMark(288, 40), 10},
      {"a click on the rung's free space", [this] { return click(1000, 250); },
       seriesLd5 + emptyRung2, "rung 1", 1},
      {"delete of rung 1 takes every node and label with it", cmd("delete"), "Block1: empty> |\n",
       "rung 1", 1, "", "Block BlockCursor", blockMark(0, 1760, 100), 1},
      {"the numbers of the deleted rung's labels are free again", cmd("insertld"),
       "Block1: empty>ld#0 ld#0> | ld#0=!!!\n", "ld#0", 1, "", "", ldMark(140, 40), 3},
      {"insertcoils ends the path with a set coil", cmd("insertcoils"),
       "Block1: empty>ld#0 ld#0>coils_#1 coils_#1> | ld#0=!!! coils_#1=!!!\n", "coils_#1", 1, "",
       "Block COILS Line LD Line text text LDCursor", ldMark(850, 40), 5},
      {"a click outside every node, label and rung changes nothing and sends nothing",
       [this] { return click(500, 900); },
       "Block1: empty>ld#0 ld#0>coils_#1 coils_#1> | ld#0=!!! coils_#1=!!!\n", "coils_#1", 0},
  });
  // 2 and 4 went to the refused coil and branch, 6 to the contact refused at the label; 3 and 5
  // came back with the deleted rung's labels.
  EXPECT_EQ(doc->InputIdx, (std::vector<bool>{true, true, true, false, true, false, true}));
}

// Compares complete display lists with golden files, where the scripted session looks at command
// names and the last command.
TEST_F(Session, WholeDocumentsDrawAsWorkedOut) {
  resize(800, 600);
  Lists shown = send("insertld");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("one_contact.json"));

  // The cursor is still on ld#0 from the insertion, so the new contact goes parallel to it.
  shown = send("insertor");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("parallel_contact.json"));

  // Puts a new document and window on the same topic; the window starts with zero size, hence the
  // second resize.
  open("/a/b/moved.graph");
  resize(800, 600);
  send("insertld");
  send("insertblock");
  // insertblock left the cursor on the empty rung 2, so that rung moves up past the one with the
  // contact.
  shown = text("moveblock", "above");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("moved_rung.json"));
  // Rung numbers follow position after the move: the empty rung becomes Block1 and the contact's
  // rung Block2, while the contact keeps its id ld#0.
  EXPECT_EQ(describe(*doc), "Block1: empty> |\nBlock2: empty>ld#0 ld#0> | ld#0=!!!\n");
}

} // namespace
} // namespace laddertest
