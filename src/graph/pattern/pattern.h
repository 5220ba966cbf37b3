// The colour texts every drawing routine reads, chosen once at start-up by the pattern option.
#pragma once

#include <string>

namespace pattern {

// Written by SetPatternColor before the server starts and only read afterwards.
extern std::string BlockCursorBodyFillColor;
extern std::string BlockCursorBodyStrokeColor;
extern std::string BlockCursorMarkFillColor;
extern std::string BlockCursorMarkStrokeColor;
extern std::string FBCursorFillColor;
extern std::string FBCursorStrokeColor;
extern std::string FBFillColor;
extern std::string FBStrokeColor;
extern std::string ElementCursorFillColor;
extern std::string ElementCursorStrokeColor;
extern std::string ElementFillColor;
extern std::string ElementStrokeColor;
extern std::string WireColor;
extern std::string SelectedPinFillColor;
extern std::string TextColor;
extern std::string TextStrokeColor;
extern std::string BlockStrokeColor;
extern std::string BlockLabelColor;
extern std::string BlockHeadStartColor;
extern std::string BlockHeadEndColor;
extern std::string BlockFillColor;

// "black" or "white" applies that theme; anything else keeps the initial colours.
void SetPatternColor(const std::string& patternName);

// Puts every colour back to its initial value (tests switch themes).
void ResetPatternColor();

} // namespace pattern
