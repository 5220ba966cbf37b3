// What every element kind draws, as the JSON text the page receives, in both colour themes.
// The goldens name colours by placeholders ($WIRE$ and so on); each theme fills them with the
// colour texts, written out here, so the two themes differ in nothing but colours.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "coil_paths.h"
#include "graph/ladder_display/block.h"
#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"
#include "graph/ladder_display/wires.h"
#include "graph/pattern/pattern.h"

namespace {

using namespace ladder_display;

// Pairs a theme name, which inEveryTheme hands to SetPatternColor, with the colour texts that
// theme should produce. The keys are placeholder names without their dollar signs. A golden
// written once with placeholders goes through fill with the current Theme, and the result is
// compared as one string with what Draw returns, so the order of commands and the spelling of
// numbers count as much as the colours.
struct Theme {
  const char* name;
  std::map<std::string, std::string> colours;
};

// The list is a function-local static, built on the first call and handed out by reference
// afterwards. Both entries need the same set of keys: a placeholder that one theme lacks stays in
// the golden and fails the check at the end of fill for that theme.
const std::vector<Theme>& themes() {
  static const std::vector<Theme> all = {
      {"black",
       {{"ELEMFILL", "#566167"},
        {"ELEMSTROKE", "#ffffff"},
        {"WIRE", "#ffffff"},
        {"TEXT", "#ffffff"},
        {"TEXTSTROKE", "#ffffff"},
        {"FBFILL", "#566167"},
        {"FBSTROKE", "#ffffff"},
        {"BLOCKFILL", "#202020"},
        {"BLOCKSTROKE", "#333333"},
        {"BLOCKLABEL", "#ffffff"},
        {"HEADSTART", "#d3d3d3"},
        {"HEADEND", "#dfdfdf"},
        {"PINTAKEN", "#"}}},
      {"white",
       {{"ELEMFILL", "#ffffff"},
        {"ELEMSTROKE", "#000000"},
        {"WIRE", "#000000"},
        {"TEXT", "#000000"},
        {"TEXTSTROKE", "#000000"},
        {"FBFILL", "#e0ffff"},
        {"FBSTROKE", "#000000"},
        {"BLOCKFILL", "#ffffff"},
        {"BLOCKSTROKE", "#cccccc"},
        {"BLOCKLABEL", "#000000"},
        {"HEADSTART", "#217867"},
        {"HEADEND", "#4d4d4d"},
        {"PINTAKEN", "#"}}},
  };
  return all;
}

// Takes the golden by value and edits that copy, so one golden can be filled again for the next
// theme. Names without a match in the golden are skipped, which lets a golden use just the colours
// it needs.
std::string fill(std::string golden, const Theme& theme) {
  for (const auto& [name, colour] : theme.colours) {
    std::string token = "$" + name + "$";
    // The search resumes behind the inserted colour, so inserted text is not scanned again. For
    // example, $WIRE$ at index 40 becomes #ffffff, and the next search starts at 47.
    for (auto at = golden.find(token); at != std::string::npos; at = golden.find(token, at)) {
      golden.replace(at, token.size(), colour);
      at += colour.size();
    }
  }
  // A dollar sign left over means a misspelt or missing key, and this message names the cause
  // before the longer mismatch in the caller. It also means a golden can't contain a literal
  // dollar sign.
  EXPECT_EQ(golden.find('$'), std::string::npos) << "unfilled placeholder in " << golden;
  return golden;
}

// Runs check once per theme with that theme applied; the initial colours come back afterwards.
template <class F> void inEveryTheme(F check) {
  for (const Theme& theme : themes()) {
    // Adds the theme name to failure messages. Without it the two runs of the same expectation
    // would be told apart by their colours alone.
    SCOPED_TRACE(theme.name);
    pattern::SetPatternColor(theme.name);
    check(theme);
  }
  // Failed EXPECT checks don't leave the loop, so the reset is still reached after a mismatch and
  // later tests start from the initial colours. An exception thrown by check would skip it.
  pattern::ResetPatternColor();
}

// The point is the pen's origin, which most goldens add to the element's own position. The 800 by
// 600 size matters to the last frame in RungFrame, which has no area of its own.
drawpen::D2Pen penAt(double x, double y) {
  return drawpen::D2Pen(Point{x, y}, shape::Size{800, 600}, 1, 1);
}

// Continues behind the inserted text, so a replacement that contains the searched text does not
// loop. The searched text must not be empty, since an empty string matches at every position and
// the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// An LD at (100, 50, 48, 48) under a pen at (90, 40): the bars 14 and 30 units in, 4 by 20, the
// leads at half height.
const char* const kBar1 =
    R"({"cmd":"rect","info":{"position":{"x":204,"y":104},"w":4,"h":20,"color":"$ELEMFILL$",)"
    R"("opacity":"1","rx":1,"ry":1,"stcolor":"$ELEMSTROKE$","stwidth":2,"transform":""}})";
// The left edge is 90 + 100 + 30 = 220. The top is 40 + 50 + 14 = 104, which centres the 20 unit
// bar in the 48 unit height.
const char* const kBar2 =
    R"({"cmd":"rect","info":{"position":{"x":220,"y":104},"w":4,"h":20,"color":"$ELEMFILL$",)"
    R"("opacity":"1","rx":1,"ry":1,"stcolor":"$ELEMSTROKE$","stwidth":2,"transform":""}})";
// Runs from the element's left edge at 90 + 100 = 190 to the first bar at 204. Its height is 40 +
// 50 + 24 = 114, the level at which neighbouring elements are joined.
const char* const kLeadIn = R"({"cmd":"line","info":{"start":{"x":190,"y":114},)"
                            R"("end":{"x":204,"y":114},"color":"$WIRE$","linew":1,"opacity":"1"}})";
// Starts at the right side of the second bar, 220 + 4 = 224, and ends at the element's right edge,
// 190 + 48 = 238.
const char* const kLeadOut =
    R"({"cmd":"line","info":{"start":{"x":224,"y":114},)"
    R"("end":{"x":238,"y":114},"color":"$WIRE$","linew":1,"opacity":"1"}})";
// A rising stroke in the gap between the bars. The gap spans 208 to 220, so its middle is 214, and
// the stroke reaches 4 units to each side of (214, 114). It is 2 wide where the leads are 1.
const char* const kNegation =
    R"({"cmd":"line","info":{"start":{"x":210,"y":118},)"
    R"("end":{"x":218,"y":110},"color":"$WIRE$","linew":2,"opacity":"1"}})";

// Wraps the items in one command inside a one-element array, the shape in which grouped elements
// arrive. Items keep the given order and may still hold placeholders, so the result has to pass
// through fill before it is compared.
std::string group(const std::string& name, const std::vector<std::string>& items) {
  std::string out = R"([{"cmd":")" + name + R"(","info":[)";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i ? "," : "") + items[i];
  }
  return out + "]}]";
}

// LD, LDR, OR and ORAbove share one drawing and differ in the command name alone. LDN and ORN add
// the negation stroke, each at its own place in the list.
TEST(DrawGolden, Contacts) {
  inEveryTheme([](const Theme& theme) {
    const AreaInfo at{100, 50, 48, 48, 1};
    std::string plain = group("LD", {kBar1, kBar2, kLeadIn, kLeadOut});
    LD ld("LD", "ld#1", at);
    EXPECT_EQ(ld.Draw(penAt(90, 40)).GetData(), fill(plain, theme));
    // Draw also records the pen's origin in the element, so this has to be read after the Draw
    // call above.
    EXPECT_EQ(ld.Offset, (Point{90, 40}));
    LDR ldr("LDR", "ldr#1", at);
    OR orBelow("OR", "or_#1", at);
    ORAbove orAbove("ORAbove", "orAbove_#1", at);
    for (SimpleElement* e : std::vector<SimpleElement*>{&ldr, &orBelow, &orAbove}) {
      // The searched text includes the closing quote and matches just the outer command, because
      // the inner ones are rect and line. The new name comes from the element's Type, which here
      // equals the word given to its constructor.
      std::string expected = replaceAll(plain, R"("cmd":"LD")", "\"cmd\":\"" + e->Type + "\"");
      EXPECT_EQ(e->Draw(penAt(90, 40)).GetData(), fill(expected, theme));
    }
    LDN ldn("LDN", "ldn#1", at);
    // The stroke comes before the leads here, but after them for ORN below. The texts are compared
    // whole, so the two orders are not interchangeable.
    EXPECT_EQ(ldn.Draw(penAt(90, 40)).GetData(),
              fill(group("LDN", {kBar1, kBar2, kNegation, kLeadIn, kLeadOut}), theme));
    ORN orn("ORN", "orn_#1", at);
    EXPECT_EQ(orn.Draw(penAt(90, 40)).GetData(),
              fill(group("ORN", {kBar1, kBar2, kLeadIn, kLeadOut, kNegation}), theme));
  });
}

// The four branch kinds each draw a single wire across their 12 unit width at half of the 48 unit
// height, y = 24. Empty draws nothing at all but still takes part in placement.
TEST(DrawGolden, BranchesAndEmpty) {
  inEveryTheme([](const Theme& theme) {
    const std::string wire = R"({"cmd":"line","info":{"start":{"x":0,"y":24},)"
                             R"("end":{"x":12,"y":24},"color":"$WIRE$","linew":1,"opacity":"1"}})";
    BranchFirst first("BranchFirst", "branchF_#1", AreaInfo{0, 0, 12, 48, 1});
    BranchSecond second("BranchSecond", "branchS_#2", AreaInfo{0, 0, 12, 48, 1});
    BranchDown down("BranchDown", "branchD_#3", AreaInfo{0, 0, 12, 48, 1});
    BranchUp up("BranchUp", "branchU_#4", AreaInfo{0, 0, 12, 48, 1});
    for (SimpleElement* e : std::vector<SimpleElement*>{&first, &second, &down, &up}) {
      EXPECT_EQ(e->Draw(penAt(0, 0)).GetData(), fill(group(e->Type, {wire}), theme));
    }
    Empty head("Empty", "empty", AreaInfo{0, 0, 0, 48, 1});
    // An element without commands gives the JSON text null, not an empty array. The offset is
    // recorded all the same, as the next check shows.
    EXPECT_EQ(head.Draw(penAt(90, 40)).GetData(), "null");
    EXPECT_EQ(head.Offset, (Point{90, 40}));
  });
}

TEST(DrawGolden, RungFrame) {
  inEveryTheme([](const Theme& theme) {
    Block frame("Block", "Block1");
    frame.SetArea(AreaInfo{0, 0, 600, 120, 1});
    // The frame sits 60 units right of the pen, with the pen's y of 200 as its top. The name ends
    // 6 units left of it, at x = 54. The start bar at x = 58 covers the full height, 200 to 320,
    // while the end bar at x = 88 stops 2 units short at both ends, 202 to 318.
    std::string expected = group(
        "Block",
        {R"({"cmd":"label","info":{"position":{"x":54,"y":210},"str":"Block1","fontsize":12,)"
         R"("color":"$BLOCKLABEL$","stwidth":0,"stcolor":"$BLOCKLABEL$","alignmentbaseline":"",)"
         R"("textanchor":"end"}})",
         R"({"cmd":"rect","info":{"position":{"x":60,"y":200},"w":600,"h":120,)"
         R"("color":"$BLOCKFILL$","opacity":"1","rx":1,"ry":1,"stcolor":"$BLOCKSTROKE$",)"
         R"("stwidth":1,"transform":""}})",
         R"({"cmd":"BlockHeadS","info":[{"cmd":"line","info":{"start":{"x":58,"y":200},)"
         R"("end":{"x":58,"y":320},"color":"$HEADSTART$","linew":4,"opacity":"1"}}]})",
         R"({"cmd":"BlockHeadE","info":[{"cmd":"line","info":{"start":{"x":88,"y":202},)"
         R"("end":{"x":88,"y":318},"color":"$HEADEND$","linew":4,"opacity":"1"}}]})"});
    EXPECT_EQ(frame.Draw(penAt(0, 200)).GetData(), fill(expected, theme));
    // "BlockUp" draws the same frame.
    frame.SetLadderType("BlockUp");
    EXPECT_EQ(frame.Draw(penAt(0, 200)).GetData(), fill(expected, theme));
  });

  // A frame whose area is still 0 x 0 fills the pen's whole size.
  Block fresh("Block", "Block2");
  // This part runs outside inEveryTheme, so the search below is for a piece of the rectangle that
  // has no colour in it.
  auto drawn = fresh.Draw(penAt(0, 0)).GetData();
  EXPECT_NE(drawn.find(R"("position":{"x":60,"y":0},"w":800,"h":600,)"), std::string::npos);
}

TEST(DrawGolden, Labels) {
  inEveryTheme([](const Theme& theme) {
    // The third argument is the text id, which comes back unchanged in the command. It also picks
    // the alignment: an input pin's label ends at the box, hence "end" in the golden.
    Txt label("BOOL", "Sensor", "FB_IN#2#7", "empty", AreaInfo{10, 20, 100, 16, 1});
    EXPECT_EQ(label.Draw(penAt(0, 0)).GetData(),
              fill(R"([{"cmd":"text","info":{"id":"FB_IN#2#7","position":{"x":10,"y":20},)"
                   R"("w":100,"h":16,"str":"Sensor","fontsize":12,"color":"$TEXT$","stwidth":0,)"
                   R"("stcolor":"$TEXT$","alignmentbaseline":"","textalign":"end"}}])",
                   theme));
  });

  struct Case {
    const char* id;
    const char* align;
  };
  // The part of the id before the number decides the alignment: inputs and in-out inputs give end,
  // outputs and function results give start, and the rest give center. The match is
  // case-sensitive, so fb_in falls to center, and a lone # is already enough for the label to be
  // drawn.
  for (const Case& c :
       {Case{"FB_IN#2#7", "end"}, Case{"FB_INOUT_IN#0#9", "end"}, Case{"FB_OUT#1#4", "start"},
        Case{"Function_Ret#0#5", "start"}, Case{"FB_NAME#0#3", "center"}, Case{"ld#3", "center"},
        Case{"coil_#12", "center"}, Case{"fb_in#2#7", "center"}, Case{"#", "center"}}) {
    Txt label("BOOL", "x", c.id, "empty", AreaInfo{0, 0, 100, 16, 1});
    auto json = label.Draw(penAt(0, 0)).GetData();
    // The closing quote and brace are part of the searched text, so the whole alignment word has
    // to match and it has to be the last entry of the command.
    EXPECT_NE(json.find(std::string(R"("textalign":")") + c.align + "\"}"), std::string::npos)
        << c.id;
  }
  // Without a "#" there is nothing to edit: no command, but the offset is still recorded.
  for (const char* id : {"empty", ""}) {
    Txt label("BOOL", "x", id, "empty", AreaInfo{0, 0, 100, 16, 1});
    EXPECT_EQ(label.Draw(penAt(5, 6)).GetData(), "null");
    EXPECT_EQ(label.Offset, (Point{5, 6}));
  }
}

TEST(DrawGolden, Pins) {
  inEveryTheme([](const Theme& theme) {
    // Builds the golden for a circle of radius 5 on the pin point and a transparent 20 by 20
    // square whose corner lies 5 units up and left of it: (30, 60) gives (25, 55). The circle's
    // fill is passed as a placeholder, which the later call to fill resolves.
    auto expected = [](const char* circleFill) {
      return std::string(R"([{"cmd":"ConnectPoint","info":[{"cmd":"circle","info":)"
                         R"({"position":{"x":30,"y":60},"r":5,"color":")") +
             circleFill +
             R"(","opacity":"0.7","stcolor":"$ELEMSTROKE$","stwidth":1}},)"
             R"({"cmd":"rect","info":{"position":{"x":25,"y":55},"w":20,"h":20,)"
             R"("color":"transparent","opacity":"1","rx":1,"ry":1,"stcolor":"transparent",)"
             R"("stwidth":2,"transform":""}}]}])";
    };
    ConnectPoint pin("FB_IN#0#2", AreaInfo{30, 60, 100, 16, 1});
    EXPECT_EQ(pin.Draw(penAt(0, 0)).GetData(), fill(expected("$ELEMFILL$"), theme));
    // Drawing the pin as disabled changes the circle's fill and nothing else; position, square and
    // outline stay as in Draw.
    EXPECT_EQ(pin.DrawSelectDisable(penAt(0, 0)).GetData(), fill(expected("$PINTAKEN$"), theme));
  });

  // The circle is the pin point moved by the pen's origin; the square goes through the pen
  // once more.
  ConnectPoint pin("FB_OUT#0#2", AreaInfo{30, 60, 100, 16, 1});
  auto json = pin.Draw(penAt(10, 5)).GetData();
  // The circle lands on (30 + 10, 60 + 5) = (40, 65). The square starts 5 units up and left of
  // that, at (35, 60), and then gets the origin added again, which gives the (45, 65) checked
  // below.
  EXPECT_NE(json.find(R"("circle","info":{"position":{"x":40,"y":65})"), std::string::npos);
  EXPECT_NE(json.find(R"("rect","info":{"position":{"x":45,"y":65})"), std::string::npos);
}

TEST(DrawGolden, WireSegmentsAndConnectors) {
  // Builds a wire command from two points. Coordinates are cut to whole numbers, since
  // std::to_string on a double would print six decimals that the drawn text does not have; the
  // points passed in must therefore be whole.
  auto line = [](Point a, Point b) {
    auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    return R"({"cmd":"line","info":{"start":{"x":)" + n(a.X) + R"(,"y":)" + n(a.Y) +
           R"(},"end":{"x":)" + n(b.X) + R"(,"y":)" + n(b.Y) +
           R"(},"color":"$WIRE$","linew":1,"opacity":"1"}})";
  };
  inEveryTheme([&](const Theme& theme) {
    // The weight plays no part; the end points are used without the pen.
    Grid light(Point{60, 90}, Point{145, 90}, 5);
    Grid heavy(Point{60, 90}, Point{145, 90}, 20000);
    std::string segment = "[" + line({60, 90}, {145, 90}) + "]";
    EXPECT_EQ(light.Draw(penAt(7, 7)).GetData(), fill(segment, theme));
    EXPECT_EQ(heavy.Draw(penAt(0, 0)).GetData(), fill(segment, theme));
    // The pen's origin is stored as the offset even though it was not added to the segment's end
    // points.
    EXPECT_EQ(light.Offset, (Point{7, 7}));

    // Ends at the same height need one segment. The pen at (3, 3) leaves the coordinates as they
    // are, as with Grid.
    Line level(Point{100, 64}, Point{180, 64});
    EXPECT_EQ(level.Draw(penAt(3, 3)).GetData(),
              fill(group("Line", {line({100, 64}, {180, 64})}), theme));
    // Ends at different heights need three segments: across, down and across. The vertical part
    // stands 26 units left of the end, at 180 - 26 = 154.
    Line jog(Point{100, 64}, Point{180, 184});
    EXPECT_EQ(jog.Draw(penAt(0, 0)).GetData(),
              fill(group("Line", {line({100, 64}, {154, 64}), line({154, 64}, {154, 184}),
                                  line({154, 184}, {180, 184})}),
                   theme));
    // An end less than 26 units right of the start still jogs 26 left of the end.
    Line shortJog(Point{100, 64}, Point{110, 184});
    // Here the vertical part stands at 110 - 26 = 84, left of the start at 100, so the first
    // segment runs backwards from 100 to 84.
    EXPECT_EQ(shortJog.Draw(penAt(0, 0)).GetData(),
              fill(group("Line", {line({100, 64}, {84, 64}), line({84, 64}, {84, 184}),
                                  line({84, 184}, {110, 184})}),
                   theme));
  });
}

// Builds BOOL pins in the given order, which matters because the order decides the rows. For a
// ladder box the enable pin has to come first.
std::vector<VarDef> pins(std::initializer_list<const char*> names) {
  std::vector<VarDef> out;
  for (const char* n : names) {
    out.push_back(VarDef{"", ast::ExprVariableDeclareAST(n, "BOOL", "???")});
  }
  return out;
}

// A pin's stub is level, so one y serves both ends. The coordinates are integers, which keeps
// decimals out of the text.
std::string boxLine(int x1, int x2, int y) {
  return R"({"cmd":"line","info":{"start":{"x":)" + std::to_string(x1) + R"(,"y":)" +
         std::to_string(y) + R"(},"end":{"x":)" + std::to_string(x2) + R"(,"y":)" +
         std::to_string(y) + R"(},"color":"$WIRE$","linew":1,"opacity":"1"}})";
}
// The anchor tells which end of the text sits on x: start for names inside the left edge, end for
// names inside the right edge, middle for the title.
std::string boxLabel(int x, int y, const std::string& text, const char* anchor) {
  return R"({"cmd":"label","info":{"position":{"x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + R"(},"str":")" + text +
         R"(","fontsize":12,"color":"$TEXT$","stwidth":0,"stcolor":"$TEXTSTROKE$",)"
         R"("alignmentbaseline":"","textanchor":")" +
         anchor + "\"}}";
}
// The box's fill is drawn at opacity 0.1, unlike the contact bars, which use 1.
std::string boxRect(int x, int y, int w, int h) {
  return R"({"cmd":"rect","info":{"position":{"x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + R"(},"w":)" + std::to_string(w) + R"(,"h":)" + std::to_string(h) +
         R"(,"color":"$FBFILL$","opacity":"0.1","rx":1,"ry":1,"stcolor":"$FBSTROKE$",)"
         R"("stwidth":2,"transform":""}})";
}

// Checks the whole drawing order of a ladder box: rectangle, title, then a stub and a name per
// input, the same per output, and the result pin last.
TEST(DrawGolden, LadderBoxes) {
  inEveryTheme([](const Theme& theme) {
    FB box;
    box.Type = "FB";
    box.FBType = "TON";
    box.Input = pins({"EN", "IN1", "IN2"});
    box.Output = pins({"ENO", "Q"});
    // The rectangle's width and height and the pin lists have to be set before SetArea, which
    // computes the rows from them. The area passed to SetArea supplies the position; its zero size
    // is not used.
    box.FBRect = AreaInfo{0, 0, 90, 120, 0};
    box.SetArea(AreaInfo{100, 50, 0, 0, 1});
    // The box starts 30 right of and 6 above the given point: (130, 44). The title is centred at
    // 130 + 45 = 175. The first pin row is 44 + 30 = 74 and each further row is 30 lower. Names
    // stand 5 units inside the edge and 5 below their stub.
    EXPECT_EQ(box.Draw(penAt(0, 0)).GetData(),
              fill(group("FB", {boxRect(130, 44, 90, 120), boxLabel(175, 59, "TON", "middle"),
                                boxLine(100, 130, 74), boxLabel(135, 79, "EN", "start"),
                                boxLine(100, 130, 104), boxLabel(135, 109, "IN1", "start"),
                                boxLine(100, 130, 134), boxLabel(135, 139, "IN2", "start"),
                                boxLine(220, 250, 74), boxLabel(215, 79, "ENO", "end"),
                                boxLine(220, 250, 104), boxLabel(215, 109, "Q", "end")}),
                   theme));

    // A function's result pin takes the free row under ENO, on the right edge.
    FB fn;
    fn.Type = "Function";
    fn.FBType = "Scale";
    fn.Input = pins({"EN", "X"});
    fn.Output = pins({"ENO"});
    fn.Ret = std::make_shared<VarDef>(
        VarDef{"Function_Ret#0#4", ast::ExprVariableDeclareAST("Scale", "REAL", "???")});
    fn.FBRect = AreaInfo{0, 0, 90, 90, 0};
    fn.SetArea(AreaInfo{50, 0, 0, 0, 1});
    // The outputs hold ENO alone at y = 24, so the result goes to 24 + 30 = 54, and its label is
    // the name of the result variable.
    EXPECT_EQ(fn.Draw(penAt(0, 0)).GetData(),
              fill(group("FB", {boxRect(80, -6, 90, 90), boxLabel(125, 9, "Scale", "middle"),
                                boxLine(50, 80, 24), boxLabel(85, 29, "EN", "start"),
                                boxLine(50, 80, 54), boxLabel(85, 59, "X", "start"),
                                boxLine(170, 200, 24), boxLabel(165, 29, "ENO", "end"),
                                boxLine(170, 200, 54), boxLabel(165, 59, "Scale", "end")}),
                   theme));
  });
}

TEST(DrawGolden, FbdBoxes) {
  inEveryTheme([](const Theme& theme) {
    FB_FBD box;
    box.Type = "FB_FBD";
    box.FBType = "CTU";
    box.Input = pins({"A", "B"});
    box.Output = pins({"Q"});
    box.Inout_In = pins({"V"});
    // An in-out pin with a bound name gets an extra label outside the box, at the right end of its
    // stub.
    box.Inout_In[0].Var.At = "Counter";
    box.FBRect = AreaInfo{0, 0, 90, 120, 0};
    box.SetArea(AreaInfo{200, 100, 0, 0, 1});
    // For this record the given point (200, 100) is the box's left edge at the height of the first
    // pin row, so the rectangle starts at y = 70 and the input stubs reach left to 170. The in-out
    // pin V appears on both sides in row 160, below the longer of the two pin lists.
    std::vector<std::string> body = {boxRect(200, 70, 90, 120), boxLabel(245, 85, "CTU", "middle"),
                                     boxLine(170, 200, 100),    boxLabel(205, 105, "A", "start"),
                                     boxLine(170, 200, 130),    boxLabel(205, 135, "B", "start"),
                                     boxLine(170, 200, 160),    boxLabel(205, 165, "V", "start"),
                                     boxLine(290, 320, 100),    boxLabel(285, 105, "Q", "end"),
                                     boxLine(290, 320, 160),    boxLabel(285, 165, "V", "end")};
    std::vector<std::string> withAt = body;
    withAt.push_back(boxLabel(320, 165, "Counter", "start"));
    EXPECT_EQ(box.Draw(penAt(0, 0)).GetData(), fill(group("FB_FBD", withAt), theme));
    // The drag picture has the same body under another command name and leaves out the bound name
    // Counter, which is why body is kept apart from withAt.
    EXPECT_EQ(box.DrawDragEnable(penAt(0, 0)).GetData(), fill(group("FBThumbnail", body), theme));
    // When dropping is not possible, the pins and title give way to a red circle centred 20 units
    // in from the box's corner, with a stroke across it. RED is written directly, so it is the
    // same in both themes.
    EXPECT_EQ(box.DrawDragDisable(penAt(0, 0)).GetData(),
              fill(group("FB_FBD",
                         {boxRect(200, 70, 90, 120),
                          R"({"cmd":"circle","info":{"position":{"x":220,"y":90},"r":10,)"
                          R"("color":"$ELEMFILL$","opacity":"0.1","stcolor":"RED","stwidth":2}})",
                          R"({"cmd":"line","info":{"start":{"x":212,"y":97},)"
                          R"("end":{"x":227,"y":84},"color":"RED","linew":2,"opacity":"1"}})"}),
                   theme));
  });
}

TEST(DrawGolden, Coils) {
  using namespace coil_paths;
  inEveryTheme([](const Theme& theme) {
    const std::string lead = R"({"cmd":"line","info":{"start":{"x":100,"y":74},)"
                             R"("end":{"x":115,"y":74},"color":"$WIRE$","linew":1,"opacity":"1"}})";
    // The stroke width is passed as text, so that a value such as 0.37459013625000004 is compared
    // digit by digit, just as it is drawn.
    auto path = [](const char* d, const char* width) {
      return std::string(R"({"cmd":"path","info":{"d":")") + d +
             R"(","color":"$ELEMFILL$","opacity":"1","stcolor":"$ELEMSTROKE$","stwidth":)" + width +
             "}}";
    };
    // Together with the pen at (90, 40) this puts the coil at (100, 50), the position for which
    // the path constants are named. Changing either one would make those paths wrong.
    const AreaInfo at{10, 10, 48, 48, 1};
    COIL coil("COIL", "coil_#1", at);
    EXPECT_EQ(coil.Draw(penAt(90, 40)).GetData(),
              fill(group("COIL",
                         {lead, path(kLeftBracketAt100x50, "2"), path(kRightBracketAt100x50, "2")}),
                   theme));
    // Set and reset coils draw their brackets with a thinner stroke than the plain coil and add
    // their letter as a third path.
    COILS set("COILS", "coils_#2", at);
    EXPECT_EQ(set.Draw(penAt(90, 40)).GetData(),
              fill(group("COILS", {lead, path(kLeftBracketAt100x50, "1.23124945125"),
                                   path(kRightBracketAt100x50, "1.23124945125"),
                                   path(kLetterSAt100x50, "0.37459013625000004")}),
                   theme));
    COILR reset("COILR", "coilr_#3", at);
    EXPECT_EQ(reset.Draw(penAt(90, 40)).GetData(),
              fill(group("COILR", {lead, path(kLeftBracketAt100x50, "1.23124945125"),
                                   path(kRightBracketAt100x50, "1.23124945125"),
                                   path(kLetterRAt100x50, "0.37459013625000004")}),
                   theme));
  });
}

} // namespace
