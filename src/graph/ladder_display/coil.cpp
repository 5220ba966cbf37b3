/*
 * Draws the three coils from glyph texts that are parsed once and then shared by all coils. Every
 * draw goes through drawCoil, which sets up a glyph pen at the element's corner, adds the lead and
 * the two brackets, and adds a letter for set and reset coils. CoilGlyphPath walks the parsed
 * commands and prints them again as path text with the pen's coordinates. The parsed glyphs stay
 * unchanged, so the same data serves any position.
 */
#include "graph/ladder_display/coil.h"

#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"
#include "platform/numtext.h"

namespace ladder_display {

namespace {

// The coil symbol in a 128-unit square, as vector path data.
constexpr std::string_view kLeftBracket =
    "m 48.959026,40.340254 c -4.290221,0 -7.170797,1.287066 -10.235241,4.474087 -2.880576,3.064444 "
    "-4.535376,8.886886 -4.535376,16.302838 v 13.115817 c 0,6.680486 1.348355,12.196484 "
    "3.79991,15.383505 3.064443,3.79991 6.374042,5.39342 10.970707,5.39342 V 89.984234 C "
    "44.546227,88.881035 43.014006,85.019836 42.646273,74.04913 V 61.301046 c "
    "0.367733,-10.970707 1.899954,-14.831905 6.312753,-15.996394 z";
constexpr std::string_view kRightBracket =
    "m 72.922845,45.304652 c 4.412798,1.164489 5.945019,5.025687 6.312753,15.996394 V 74.04913 c "
    "-0.367734,10.970706 -1.899955,14.831905 -6.312753,15.935104 v 5.025687 c 4.351509,0 "
    "7.170797,-1.225777 10.296529,-4.474087 2.880576,-3.064443 4.535376,-8.886885 "
    "4.535376,-16.302838 V 61.117179 c 0,-6.680486 -1.348355,-12.196484 -3.79991,-15.383505 "
    "-3.064443,-3.799909 -6.374042,-5.39342 -11.031995,-5.39342 z";
constexpr std::string_view kLetterS =
    "m 72.098982,49.600019 v 3.842763 q -2.244041,-1.072853 -4.234408,-1.599526 "
    "-1.990366,-0.526673 -3.844139,-0.526673 -3.219711,0 -4.975916,1.24841 -1.736693,1.24841 "
    "-1.736693,3.550167 0,1.931134 1.15129,2.925961 1.170805,0.975321 4.410029,1.58002 l "
    "2.380634,0.48766 q 4.410028,0.838775 6.497962,2.964975 2.107447,2.106691 2.107447,5.656858 "
    "0,4.232891 -2.848956,6.417609 -2.829443,2.184718 -8.312708,2.184718 -2.06842,0 "
    "-4.410028,-0.468154 -2.322094,-0.468154 -4.819809,-1.384954 v -4.057334 q 2.400147,1.345942 "
    "4.702729,2.028667 2.302581,0.682724 4.527108,0.682724 3.375818,0 5.210077,-1.326436 "
    "1.83426,-1.326436 1.83426,-3.784244 0,-2.145705 -1.326911,-3.355102 -1.307398,-1.209397 "
    "-4.312461,-1.814096 l -2.400148,-0.468154 q -4.410029,-0.877789 -6.380881,-2.750404 "
    "-1.970853,-1.872615 -1.970853,-5.208212 0,-3.862269 2.712361,-6.086 2.731877,-2.22373 "
    "7.512659,-2.22373 2.048907,0 4.175867,0.370621 2.12696,0.370622 4.351488,1.111866 z";
constexpr std::string_view kLetterR =
    "m 68.497982,64.078354 q 1.269531,0.429687 2.460938,1.835937 1.210937,1.40625 "
    "2.421875,3.867188 "
    "l 4.003906,7.96875 H 73.14642 L 69.415951,70.26976 Q 67.970638,67.340073 "
    "66.603451,66.383041 65.255795,65.42601 62.912045,65.42601 H 58.61517 V 77.750229 H "
    "54.669857 V 48.590073 h 8.90625 q 5,0 7.460938,2.089843 2.460937,2.089844 2.460937,6.308594 "
    "0,2.753906 -1.289062,4.570313 -1.269532,1.816406 -3.710938,2.519531 z M 58.61517,51.83226 v "
    "10.351563 h 4.960937 q 2.851563,0 4.296875,-1.308594 1.464844,-1.328125 1.464844,-3.886719 "
    "0,-2.558594 -1.464844,-3.847656 Q 66.42767,51.83226 63.576107,51.83226 Z";

// One path letter with all the numbers up to the next letter. A curve command that repeats its
// group of six numbers therefore stays one entry with 12, 18 or more numbers.
struct GlyphCommand {
  char op = 0;
  std::vector<double> numbers;
};
using Glyph = std::vector<GlyphCommand>;

// The glyph texts are constants of this file, so parsing cannot meet anything unexpected.
Glyph parseGlyph(std::string_view text) {
  Glyph glyph;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == ',') {
      ++i;
      continue;
    }
    // A letter opens a new command. Each glyph text has to begin with one, because a number is
    // appended to the last command in the list.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      glyph.push_back(GlyphCommand{c, {}});
      ++i;
      continue;
    }
    double value = 0;
    // Reading stops at the first character that cannot belong to the number: "4.290221,0" gives
    // 4.290221 and leaves i on the comma, which the next round skips.
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), value);
    glyph.back().numbers.push_back(value);
    i = static_cast<std::size_t>(res.ptr - text.data());
  }
  return glyph;
}

// The first call parses all four glyphs, whichever one is asked for. The returned reference stays
// valid for later calls because the statics are never rebuilt.
const Glyph& glyphData(CoilGlyph which) {
  static const Glyph left = parseGlyph(kLeftBracket);
  static const Glyph right = parseGlyph(kRightBracket);
  static const Glyph s = parseGlyph(kLetterS);
  static const Glyph r = parseGlyph(kLetterR);
  switch (which) {
  case CoilGlyph::LeftBracket:
    return left;
  case CoilGlyph::RightBracket:
    return right;
  case CoilGlyph::LetterS:
    return s;
  case CoilGlyph::LetterR:
    // Leaves the switch for the return below, so the function has a result on every path.
    break;
  }
  return r;
}

bool isClose(char op) {
  return op == 'z' || op == 'Z';
}
bool takesX(char op) {
  return op == 'H' || op == 'h';
}
bool takesY(char op) {
  return op == 'V' || op == 'v';
}

// The numbers of one command, transformed: upper-case commands (and the first pair of the
// leading move) are absolute and go through the pen; lower-case ones are scaled offsets.
std::string commandNumbers(const GlyphCommand& cmd, bool leading, const drawpen::D2Pen& pen) {
  bool absolute = std::isupper(static_cast<unsigned char>(cmd.op)) != 0;
  // Absolute points take in the pen's origin and relative ones must not, or the origin would be
  // added again at every step along the outline.
  auto map = [&](Point p, bool abs) { return abs ? pen.GetPoint(p) : pen.GetScaledPoint(p); };
  std::string out;
  // H and V carry single coordinates, not pairs. The other axis is filled with 0 and only the
  // mapped coordinate of the command's own axis is printed: at scale 0.375 "v 13.115817" comes out
  // as about 4.918.
  if (takesX(cmd.op) || takesY(cmd.op)) {
    for (std::size_t k = 0; k < cmd.numbers.size(); ++k) {
      double n = cmd.numbers[k];
      Point q = takesX(cmd.op) ? map(Point{n, 0}, absolute) : map(Point{0, n}, absolute);
      out += k ? " " : "";
      out += platform::FormatNumber(takesX(cmd.op) ? q.X : q.Y);
    }
    return out;
  }
  // Numbers are taken two at a time as x,y. A path's opening "m" counts as absolute by the path
  // syntax, but only for its first pair. With the glyph origin at 100,200 and scale 0.375, "m
  // 48.959026,40.340254" becomes about 118.36,215.13, while the following "c -4.290221,0" becomes
  // about -1.609,0.
  for (std::size_t k = 0; k + 1 < cmd.numbers.size(); k += 2) {
    Point q = map(Point{cmd.numbers[k], cmd.numbers[k + 1]}, absolute || (leading && k == 0));
    out += k ? " " : "";
    out += platform::FormatNumber(q.X);
    out += ',';
    out += platform::FormatNumber(q.Y);
  }
  return out;
}

} // namespace

// The text is built anew on each call because its coordinates depend on the pen; only the parsing
// is shared.
std::string CoilGlyphPath(CoilGlyph which, const drawpen::D2Pen& glyphPen) {
  const Glyph& glyph = glyphData(which);
  std::string d;
  for (std::size_t i = 0; i < glyph.size(); ++i) {
    const GlyphCommand& cmd = glyph[i];
    bool last = i + 1 == glyph.size();
    if (isClose(cmd.op)) {
      // The closing "z" of a whole outline stands apart by two blanks; a close inside the
      // letter R, and its final "Z", by one.
      d += (last && cmd.op == 'z') ? "  " : " ";
      d += cmd.op;
      continue;
    }
    // The opening command has nothing before it to be separated from, so the path text starts
    // directly with its letter.
    if (i == 0) {
      d += cmd.op;
      d += ' ';
    } else {
      // Commands stand two blanks apart, but after an inner close one is enough: where the letter
      // R starts its second outline the text reads " z M ".
      d += isClose(glyph[i - 1].op) ? " " : "  ";
      d += cmd.op;
      d += ' ';
    }
    d += commandNumbers(cmd, i == 0, glyphPen);
  }
  return d;
}

// Counts the parsed numbers before any pen is applied, so the result is the same for every
// position and scale.
std::size_t CoilGlyphNumberCount(CoilGlyph which) {
  std::size_t n = 0;
  for (const auto& cmd : glyphData(which)) {
    n += cmd.numbers.size();
  }
  return n;
}

namespace {

// The symbol is drawn through a pen that maps the 128-unit glyph square onto the element's
// 48 units, its origin at the element's top-left corner, whatever the outer pen's scale.
constexpr double kGlyphScale = 0.375;

// A null letter means the plain output coil; it also selects the bracket width below.
void drawCoil(SimpleElement& e, const drawpen::AbstractPen& pen, const char* group,
              const CoilGlyph* letter, shape::DisplayGroup& out) {
  StoreIfChanged(e.Offset, pen.GetPoint(Point{0, 0}));
  // Only the corner goes through the outer pen. A scaled outer pen therefore moves the symbol but
  // does not resize it.
  drawpen::D2Pen glyphPen(pen.GetPoint(Point{e.Pos.X, e.Pos.Y}), pen.GetSize(shape::Size{0, 0}),
                          kGlyphScale, kGlyphScale);
  // With a letter the bracket stroke follows the glyph scale; the plain coil keeps a fixed width
  // of 2.
  double bracketWidth = letter ? glyphPen.GetNumber(3.28333187) : 2;
  shape::DisplayGroup& cmds = prim::AddGroup(out, group);
  // Room for the lead, two brackets and the optional letter.
  cmds.reserve(4);
  // The lead runs at half the glyph's height, 24 units below the element's top, and is 15 units
  // long. Its end at 40 lies inside the left bracket, whose straight part spans about 34 to 43, so
  // no gap shows between them.
  prim::AddLine(cmds, glyphPen.GetPoint(Point{0, 64}), glyphPen.GetPoint(Point{40, 64}),
                pattern::WireColor);
  for (CoilGlyph bracket : {CoilGlyph::LeftBracket, CoilGlyph::RightBracket}) {
    prim::AddPath(cmds, CoilGlyphPath(bracket, glyphPen), pattern::ElementFillColor,
                  pattern::ElementStrokeColor, bracketWidth);
  }
  // Added last, after both brackets, with a thinner stroke than theirs.
  if (letter) {
    prim::AddPath(cmds, CoilGlyphPath(*letter, glyphPen), pattern::ElementFillColor,
                  pattern::ElementStrokeColor, glyphPen.GetNumber(0.99890703));
  }
}

} // namespace

DisplayList COIL::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void COIL::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  // No letter is passed, so the group holds just the lead and the brackets.
  drawCoil(*this, pen, "COIL", nullptr, out);
}
DisplayList COILS::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void COILS::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  // drawCoil takes the letter by pointer so that null can mean none; the named constant gives it
  // an address.
  static constexpr CoilGlyph s = CoilGlyph::LetterS;
  drawCoil(*this, pen, "COILS", &s, out);
}
DisplayList COILR::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void COILR::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  static constexpr CoilGlyph r = CoilGlyph::LetterR;
  drawCoil(*this, pen, "COILR", &r, out);
}

} // namespace ladder_display
