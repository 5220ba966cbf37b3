// Filing and printing statements given as token lists, as the rung and block translations
// hand them over.
#include "graph/ladder_code/code_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ladder_code::CodeList;
using ladder_code::makeCodeMap;
using Tokens = std::vector<std::string>;

std::string print(const CodeList& code) {
  auto text = code.CodePrint();
  EXPECT_TRUE(text.Ok());
  return *text;
}

TEST(CodeList, InstanceKeys) {
  struct Case {
    const char* id;
    const char* key;
  } cases[] = {
      {"TON_1.ENO_id_42", "TON_1__42__INST"},
      {"ADD__ENO_id_5", "ADD__ENO__5__INST"},
      {"m1__Start__ENO_id_3", "m1__Start__ENO__3__INST"},
      {"nouse", ""},
      {"", ""},
      // A name that holds "_id_" itself: the number still tells two boxes apart.
      {"a_id_b.ENO_id_7", "a_id_b__7__INST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ladder_code::InstanceKey(c.id), c.key) << c.id;
  }
}

// A block reached again merges its enable expression into the call it made first; the parts
// after the expression are joined, and a call without markers never changes.
TEST(CodeList, CallsMergeTheirEnableExpressions) {
  CodeList code;
  makeCodeMap({"X( EN := (## a ##), P := p##q##r ); ", "X.ENO", "X.ENO_id_1", "__FB_CALL__"}, code);
  makeCodeMap({"X( EN := (## a ##), P := p##q##r ); ", "X.ENO", "X.ENO_id_1", "__FB_CALL__"}, code);
  EXPECT_EQ(code.Tokens("X__1__INST"), Tokens{"X( EN := (## a ##), P := p##q##r ); "});
  makeCodeMap({"X( EN := (## c ##), P := p##q##r ); ", "X.ENO", "X.ENO_id_1", "__FB_CALL__"}, code);
  EXPECT_EQ(code.Tokens("X__1__INST"), Tokens{"X( EN := (## a OR( c )##), P := pqr ); "});
  makeCodeMap({"Y( EN := TRUE ); ", "Y.ENO", "Y.ENO_id_1", "__FB_CALL__"}, code);
  makeCodeMap({"Y( EN := (## b ##) ); ", "Y.ENO", "Y.ENO_id_1", "__FB_CALL__"}, code);
  EXPECT_EQ(code.Keys(), (Tokens{"X__1__INST", "Y__1__INST"}));
  EXPECT_EQ(print(code), "\n  X( EN := ( a OR( c )), P := pqr );  \n  Y( EN := TRUE );  ");
}

// A coil or rung end reached again with other tokens is joined by "OR" and printed last; with
// the same tokens, it stays as it is and where it is.
TEST(CodeList, EndsMergeAndMove) {
  CodeList code;
  makeCodeMap({" (", "a", "AND", "y", "COIL", ") "}, code);
  makeCodeMap({" (", "a", "AND", "z", "NOTCOIL", ") "}, code);
  makeCodeMap({" (", "a", "AND", "z", "NOTCOIL", ") "}, code);
  EXPECT_EQ(code.Keys(), (Tokens{"y", "zNOTCOIL"}));
  makeCodeMap({" (", "b", "AND", "y", "COIL", ") "}, code);
  EXPECT_EQ(code.Keys(), (Tokens{"zNOTCOIL", "y"}));
  EXPECT_EQ(code.Tokens("y"), (Tokens{" (", "a", ") ", "OR", " (", "b", ") "}));
  // The merged list is what a repeat is compared with.
  makeCodeMap({" (", "b", "AND", "y", "COIL", ") "}, code);
  EXPECT_EQ(code.Tokens("y").size(), 11u);
  EXPECT_EQ(print(code), "\n  ( a AND z )  ; \n  y  :=  ( a )  OR  ( b )  OR  ( b ) ;");
}

TEST(CodeList, OtherShapesAreNotFiled) {
  CodeList code;
  for (const Tokens& t : std::vector<Tokens>{{}, {"x"}, {"a", "COIL", ") "}, {" (", "a", ") "}}) {
    makeCodeMap(t, code);
  }
  EXPECT_TRUE(code.empty());
  EXPECT_EQ(print(code), "");
}

// Each statement prints as what it was filed as, whatever its label reads like.
TEST(CodeList, LabelsThatReadLikeOtherKeys) {
  CodeList code;
  makeCodeMap({" (", "a", "AND", "xNOTCOIL", "COIL", ") "}, code);
  makeCodeMap({" (", "a", "AND", "t__INST", "COILS", ") "}, code);
  makeCodeMap({" (", "x", "NOTCOIL", ") "}, code);
  EXPECT_EQ(print(code), " \n  xNOTCOIL  :=  ( a ) ;"
                         " \n  t__INST  := S_Keep( InVal :=  ( a )  , SKeep :=  t__INST  );"
                         "\n  ( x )  ;");
}

// A unit keeps one list per rung or block; lists copied, and moved as that list grows, print
// what they held, each on its own after the one it came from is gone.
TEST(CodeList, CopiesAndGrowingListsKeepTheirStatements) {
  std::vector<CodeList> unit;
  for (int i = 0; i < 40; ++i) {
    CodeList code;
    const std::string n = std::to_string(i);
    makeCodeMap({"B" + n + "(  ); ", "B" + n + ".ENO", "B" + n + ".ENO_id_1", "__FB_CALL__"}, code);
    makeCodeMap({" (", "a" + n, "AND", "y", "COIL", ") "}, code);
    unit.push_back(code);
  }
  std::string expected, printed;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    expected += "\n  B" + n + "(  );   \n  y  :=  ( a" + n + " ) ;";
    printed += print(unit[std::size_t(i)]);
  }
  EXPECT_EQ(printed, expected);

  CodeList copy;
  {
    CodeList original = unit[3];
    copy = original;
    makeCodeMap({" (", "b", "AND", "y", "COIL", ") "}, original);
  }
  EXPECT_EQ(print(copy), "\n  B3(  );   \n  y  :=  ( a3 ) ;");
  makeCodeMap({" (", "b", "AND", "y", "COIL", ") "}, copy);
  EXPECT_EQ(copy.Keys(), (Tokens{"B3__1__INST", "y"}));
  EXPECT_EQ(print(unit[3]), "\n  B3(  );   \n  y  :=  ( a3 ) ;");
}

} // namespace
