/*
 * Holds the drawing colours as global strings and fills them from one of three fixed themes. The
 * initial theme is applied during static initialisation, so the colours are set before main
 * starts; SetPatternColor can then replace them by name. All changes of theme go through apply,
 * which overwrites every themed colour, so nothing of the previous theme remains.
 */
#include "graph/pattern/pattern.h"

namespace pattern {

// These definitions must stay above initialColours: within one source file, initialisation follows
// the order of definition. Between source files the order is not fixed, so a static initialiser
// elsewhere cannot rely on these values.
std::string BlockCursorBodyFillColor;
std::string BlockCursorBodyStrokeColor;
std::string BlockCursorMarkFillColor;
std::string BlockCursorMarkStrokeColor;
std::string FBCursorFillColor;
std::string FBCursorStrokeColor;
std::string FBFillColor;
std::string FBStrokeColor;
std::string ElementCursorFillColor;
std::string ElementCursorStrokeColor;
std::string ElementFillColor;
std::string ElementStrokeColor;
std::string WireColor;
std::string SelectedPinFillColor = "#";
std::string TextColor;
std::string TextStrokeColor;
std::string BlockStrokeColor;
std::string BlockLabelColor;
std::string BlockHeadStartColor;
std::string BlockHeadEndColor;
std::string BlockFillColor;

namespace {

// The themes below are filled by position, so their strings must follow the order of these fields.
// All fields have one type, so two swapped colours would still compile. A string left off the end
// would leave blockFill null, and a std::string must not be assigned a null pointer.
struct Theme {
  const char* blockCursorBodyFill;
  const char* blockCursorBodyStroke;
  const char* blockCursorMarkFill;
  const char* blockCursorMarkStroke;
  const char* fbCursorFill;
  const char* fbCursorStroke;
  const char* fbFill;
  const char* fbStroke;
  const char* elementCursorFill;
  const char* elementCursorStroke;
  const char* elementFill;
  const char* elementStroke;
  const char* wire;
  const char* text;
  const char* textStroke;
  const char* blockStroke;
  const char* blockLabel;
  const char* blockHeadStart;
  const char* blockHeadEnd;
  const char* blockFill;
};

// The initial colours: the dark theme, except that the four cursor fills start light.
constexpr Theme initialTheme{"#fff0f5", "#52312c", "#fff0f5", "#52312c", "#fff0f5",
                             "#52312c", "#566167", "#ffffff", "#fff0f5", "#52312c",
                             "#566167", "#ffffff", "#ffffff", "#ffffff", "#ffffff",
                             "#333333", "#ffffff", "#d3d3d3", "#dfdfdf", "#202020"};
constexpr Theme blackTheme{"#534c4c", "#52312c", "#534c4c", "#52312c", "#534c4c",
                           "#52312c", "#566167", "#ffffff", "#534c4c", "#52312c",
                           "#566167", "#ffffff", "#ffffff", "#ffffff", "#ffffff",
                           "#333333", "#ffffff", "#d3d3d3", "#dfdfdf", "#202020"};
constexpr Theme whiteTheme{"#fff0f5", "#fff0f5", "#f4d7d7", "#000000", "#fff0f5",
                           "#000000", "#e0ffff", "#000000", "#fff0f5", "#000000",
                           "#ffffff", "#000000", "#000000", "#000000", "#000000",
                           "#cccccc", "#000000", "#217867", "#4d4d4d", "#ffffff"};

// SelectedPinFillColor is never part of a theme.
void apply(const Theme& t) {
  // A new themed colour needs a field, a value in each of the three themes and a line here.
  BlockCursorBodyFillColor = t.blockCursorBodyFill;
  BlockCursorBodyStrokeColor = t.blockCursorBodyStroke;
  BlockCursorMarkFillColor = t.blockCursorMarkFill;
  BlockCursorMarkStrokeColor = t.blockCursorMarkStroke;
  FBCursorFillColor = t.fbCursorFill;
  FBCursorStrokeColor = t.fbCursorStroke;
  FBFillColor = t.fbFill;
  FBStrokeColor = t.fbStroke;
  ElementCursorFillColor = t.elementCursorFill;
  ElementCursorStrokeColor = t.elementCursorStroke;
  ElementFillColor = t.elementFill;
  ElementStrokeColor = t.elementStroke;
  WireColor = t.wire;
  TextColor = t.text;
  TextStrokeColor = t.textStroke;
  BlockStrokeColor = t.blockStroke;
  BlockLabelColor = t.blockLabel;
  BlockHeadStartColor = t.blockHeadStart;
  BlockHeadEndColor = t.blockHeadEnd;
  BlockFillColor = t.blockFill;
}

struct InitialColours {
  InitialColours() { apply(initialTheme); }
};
// Runs at static initialisation; the colours above are defined earlier in this file, so they are
// constructed first.
const InitialColours initialColours;

} // namespace

// The names are compared exactly, so "Black" matches neither. An unmatched name changes nothing:
// after "white" it leaves the white theme in place rather than going back to the initial colours.
void SetPatternColor(const std::string& patternName) {
  if (patternName == "black") {
    apply(blackTheme);
  } else if (patternName == "white") {
    apply(whiteTheme);
  }
}

void ResetPatternColor() {
  apply(initialTheme);
  // Set separately because apply leaves this colour alone; the value must match the one in its
  // definition above.
  SelectedPinFillColor = "#";
}

} // namespace pattern
