// Coil glyph paths: every number of the symbol mapped through the glyph pen and printed in the
// service's own number text, with the separators the page's path parser is given.

#include <gtest/gtest.h>

#include <string>

#include "coil_paths.h"
#include "graph/ladder_display/coil.h"
#include "graph/pattern/pattern.h"
#include "printers.h"

namespace {

using namespace ladder_display;
using namespace coil_paths;

drawpen::D2Pen glyphPenAt(Point origin) {
  return drawpen::D2Pen(origin, shape::Size{0, 0}, 0.375, 0.375);
}

TEST(CoilGlyphs, PathTextsAreExact) {
  auto pen = glyphPenAt(Point{100, 50});
  EXPECT_EQ(CoilGlyphPath(CoilGlyph::LeftBracket, pen), kLeftBracketAt100x50);
  EXPECT_EQ(CoilGlyphPath(CoilGlyph::RightBracket, pen), kRightBracketAt100x50);
  EXPECT_EQ(CoilGlyphPath(CoilGlyph::LetterS, pen), kLetterSAt100x50);
  EXPECT_EQ(CoilGlyphPath(CoilGlyph::LetterR, pen), kLetterRAt100x50);

  EXPECT_EQ(CoilGlyphNumberCount(CoilGlyph::LeftBracket), 41u);
  EXPECT_EQ(CoilGlyphNumberCount(CoilGlyph::RightBracket), 41u);
  EXPECT_EQ(CoilGlyphNumberCount(CoilGlyph::LetterS), 104u);
  EXPECT_EQ(CoilGlyphNumberCount(CoilGlyph::LetterR), 64u);
}

TEST(CoilGlyphs, FirstPairsAtTheOrigin) {
  auto pen = glyphPenAt(Point{0, 0});
  struct Case {
    CoilGlyph glyph;
    const char* start;
  };
  for (const Case& c :
       {Case{CoilGlyph::LeftBracket, "m 18.35963475,15.12759525  c "},
        Case{CoilGlyph::RightBracket, "m 27.346066874999998,16.989244499999998  c "},
        Case{CoilGlyph::LetterS, "m 27.037118250000002,18.600007125  v "},
        Case{CoilGlyph::LetterR, "m 25.68674325,24.029382750000003  q "}}) {
    EXPECT_EQ(CoilGlyphPath(c.glyph, pen).rfind(c.start, 0), 0u) << c.start;
  }
}

const shape::PathInfo& pathAt(const DisplayList& list, std::size_t i) {
  return *shape::RecordOf<shape::PathInfo>(
      std::get<shape::DisplayGroup>(list.List[0].Info)[i].Info);
}

// The glyph pen's origin is the outer pen's image of the element's corner, and its scale stays
// 0.375 whatever the outer pen's scale: a coil at (50, 25) under a pen of scale 2 draws the same
// symbol as one at (10, 10) under a pen at (90, 40).
TEST(CoilGlyphs, CoilsDrawThroughTheGlyphPen) {
  COILS shifted("COILS", "coils_#1", AreaInfo{10, 10, 48, 48, 1});
  auto a = shifted.Draw(drawpen::D2Pen(Point{90, 40}, shape::Size{800, 600}, 1, 1));
  EXPECT_EQ(shifted.Offset, (Point{90, 40}));
  COILS scaled("COILS", "coils_#2", AreaInfo{50, 25, 48, 48, 1});
  auto b = scaled.Draw(drawpen::D2Pen(Point{0, 0}, shape::Size{800, 600}, 2, 2));
  for (const auto* drawn : {&a, &b}) {
    const auto& group = std::get<shape::DisplayGroup>(drawn->List[0].Info);
    ASSERT_EQ(group.size(), 4u);
    const auto& lead = std::get<shape::LineInfo>(group[0].Info);
    EXPECT_EQ(lead.Start, (Point{100, 74}));
    EXPECT_EQ(lead.End, (Point{115, 74}));
    EXPECT_EQ(pathAt(*drawn, 1).D, kLeftBracketAt100x50);
    EXPECT_EQ(pathAt(*drawn, 2).D, kRightBracketAt100x50);
    EXPECT_EQ(pathAt(*drawn, 3).D, kLetterSAt100x50);
    EXPECT_EQ(pathAt(*drawn, 1).StWidth, 0.375 * 3.28333187);
    EXPECT_EQ(pathAt(*drawn, 3).StWidth, 0.375 * 0.99890703);
  }

  COILR reset("COILR", "coilr_#3", AreaInfo{100, 50, 48, 48, 1});
  auto r = reset.Draw(drawpen::D2Pen(Point{0, 0}, shape::Size{0, 0}, 1, 1));
  EXPECT_EQ(pathAt(r, 3).D, kLetterRAt100x50);

  COIL plain("COIL", "coil_#4", AreaInfo{100, 50, 48, 48, 1});
  auto c = plain.Draw(drawpen::D2Pen(Point{0, 0}, shape::Size{0, 0}, 1, 1));
  EXPECT_EQ(std::get<shape::DisplayGroup>(c.List[0].Info).size(), 3u);
  EXPECT_EQ(pathAt(c, 1).StWidth, 2);
  EXPECT_EQ(pathAt(c, 2).D, kRightBracketAt100x50);
}

} // namespace
