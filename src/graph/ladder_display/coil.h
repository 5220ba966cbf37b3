// The coils: output, set and reset. Each draws a lead and the coil symbol as vector paths
// scaled from a 128-unit glyph square onto its 48-unit place.
#pragma once

#include <string>

#include "graph/ladder_display/simple.h"

namespace ladder_display {

// Output coil: lead and the two brackets.
class COIL final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Set coil: brackets and the letter S.
class COILS final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Reset coil: brackets and the letter R.
class COILR final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// The glyphs of the coil symbol, in glyph units.
enum class CoilGlyph { LeftBracket, RightBracket, LetterS, LetterR };

// The path text of one glyph drawn through the glyph pen: absolute coordinates mapped by the
// pen, relative ones scaled, every number printed in the service's own number text.
std::string CoilGlyphPath(CoilGlyph glyph, const drawpen::D2Pen& glyphPen);

// How many numbers a glyph holds (its data is parsed once from the glyph text).
std::size_t CoilGlyphNumberCount(CoilGlyph glyph);

} // namespace ladder_display
