// Coil glyph paths: every number of the symbol mapped through the glyph pen and printed in the
// service's own number text, with the separators the page's path parser is given.

#include <gtest/gtest.h>

#include <string>

#include "graph/ladder_display/coil.h"
#include "graph/pattern/pattern.h"
#include "printers.h"

namespace {

using namespace ladder_display;

// The four glyphs with the glyph origin at (100, 50): x * 0.375 + 100 and y * 0.375 + 50 for
// absolute coordinates, x * 0.375 for relative ones, each number's shortest round-trip text.
const char* const kLeftBracketAt100x50 =
    "m 118.35963475,65.12759525  c -1.608832875,0 -2.689048875,0.48264975 "
    "-3.838215375,1.6777826249999999 -1.080216,1.1491665 -1.7007660000000002,3.33258225 "
    "-1.7007660000000002,6.1135642500000005  v 4.918431375  c 0,2.50518225 "
    "0.505633125,4.5736815 1.42496625,5.768814375 1.1491661249999998,1.42496625 "
    "2.39026575,2.0225325 4.114015125,2.0225325  V 83.74408775  C "
    "116.704835125,83.330388125 116.13025225,81.8824385 115.992352375,77.76842375000001  "
    "V 72.98789225  c 0.137899875,-4.114015125 0.7124827499999999,-5.5619643750000005 "
    "2.367282375,-5.99864775  z";
const char* const kRightBracketAt100x50 =
    "m 127.34606687499999,66.9892445  c 1.6547992500000002,0.43668337500000004 "
    "2.229382125,1.8846326249999998 2.367282375,5.99864775  V 77.76842375000001  c "
    "-0.13790025,4.11401475 -0.712483125,5.5619643750000005 -2.367282375,5.975664  v "
    "1.8846326249999998  c 1.631815875,0 2.689048875,-0.45966637499999996 "
    "3.861198375,-1.6777826249999999 1.080216,-1.1491661249999998 "
    "1.7007660000000002,-3.332581875 1.7007660000000002,-6.1135642500000005  V "
    "72.918942125  c 0,-2.50518225 -0.505633125,-4.5736815 -1.42496625,-5.768814375 "
    "-1.1491661249999998,-1.424965875 -2.39026575,-2.0225325 -4.136998125,-2.0225325  z";
const char* const kLetterSAt100x50 =
    "m 127.03711825,68.600007125  v 1.4410361250000001  q "
    "-0.8415153750000001,-0.402319875 -1.587903,-0.59982225 "
    "-0.7463872500000001,-0.19750237499999998 -1.441552125,-0.19750237499999998 "
    "-1.207391625,0 -1.8659685,0.46815375000000004 -0.651259875,0.46815375000000004 "
    "-0.651259875,1.331312625 0,0.7241752499999999 0.43173374999999997,1.097235375 "
    "0.43905187500000004,0.365745375 1.653760875,0.5925075  l 0.89273775,0.1828725  q "
    "1.6537604999999997,0.314540625 2.43673575,1.111865625 "
    "0.790292625,0.7900091250000001 0.790292625,2.12132175 0,1.5873341250000002 "
    "-1.0683585,2.406603375 -1.061041125,0.8192692500000001 "
    "-3.1172655000000002,0.8192692500000001 -0.7756575000000001,0 "
    "-1.6537604999999997,-0.17555775 -0.87078525,-0.17555775 "
    "-1.8074283750000002,-0.51935775  v -1.5215002499999999  q 0.900055125,0.50472825 "
    "1.763523375,0.7607501249999999 0.863467875,0.2560215 1.6976655,0.2560215 "
    "1.26593175,0 1.953778875,-0.49741349999999995 0.6878475,-0.49741349999999995 "
    "0.6878475,-1.4190915 0,-0.804639375 -0.497591625,-1.25816325 "
    "-0.49027425,-0.453523875 -1.617172875,-0.680286  l -0.9000555000000001,-0.17555775  "
    "q -1.653760875,-0.32917087500000003 -2.392830375,-1.0314015 "
    "-0.739069875,-0.702230625 -0.739069875,-1.9530794999999999 0,-1.448350875 "
    "1.017135375,-2.2822500000000003 1.0244538749999998,-0.8338987500000001 "
    "2.817247125,-0.8338987500000001 0.7683401249999999,0 1.565950125,0.138982875 "
    "0.7976099999999999,0.13898325 1.631808,0.41694975  z";
const char* const kLetterRAt100x50 =
    "m 125.68674325,74.02938275  q 0.476074125,0.161132625 0.92285175,0.688476375 "
    "0.454101375,0.52734375 0.908203125,1.4501955  l 1.5014647499999998,2.98828125  H "
    "127.4299075  L 126.03098162500001,76.35116  Q 125.48898925,75.252527375 "
    "124.97629412500001,74.893640375 124.470923125,74.53475375 123.592016875,74.53475375 "
    " H 121.98068875  V 79.156335875  H 120.501196375  V 68.221277375  h 3.33984375  q "
    "1.875,0 2.79785175,0.783691125 0.922851375,0.7836915 0.922851375,2.36572275 "
    "0,1.03271475 -0.48339825,1.713867375 -0.47607450000000007,0.68115225 "
    "-1.39160175,0.944824125 z M 121.98068875,69.4370975  v 3.8818361250000004  h "
    "1.860351375  q 1.069336125,0 1.611328125,-0.49072275 0.5493165,-0.498046875 "
    "0.5493165,-1.457519625 0,-0.95947275 -0.5493165,-1.442871  Q "
    "124.91037625,69.4370975 123.841040125,69.4370975 Z";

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
  return std::get<shape::PathInfo>(std::get<shape::DisplayGroup>(list.List[0].Info)[i].Info);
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
