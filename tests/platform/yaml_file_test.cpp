/*
 * Checks the YAML reader and writer from both sides: fixed documents are parsed and the node tree
 * inspected, and a built tree is emitted, parsed again and compared text by text. Scalars are
 * expected as the text they were written with, never as numbers or booleans. The last test feeds
 * input that must come back as an error.
 */
#include "platform/yaml_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using platform::EmitYaml;
using platform::Error;
using platform::ParseYaml;
using platform::Result;
using platform::YamlNode;

namespace {

TEST(Yaml, ScalarsKeepTheirTextAndMappingsTheirOrder) {
  auto doc = ParseYaml("b: 012\na: [true, ~, 'x y']\nc:\n  d: 1.50\n? [complex]\n: dropped\n");
  ASSERT_TRUE(doc) << doc.GetError().Message();
  ASSERT_EQ(doc->kind, YamlNode::Kind::Mapping);
  // Four pairs go in and three come out: the pair whose key is the sequence [complex] is left out
  // without failing the parse.
  ASSERT_EQ(doc->items.size(), 3u);
  EXPECT_EQ(doc->items[0].key, "b");
  EXPECT_EQ(doc->items[0].scalar, "012");
  const YamlNode* a = doc->Find("a");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->items.size(), 3u);
  EXPECT_EQ(a->items[0].scalar, "true");
  EXPECT_EQ(a->items[1].kind, YamlNode::Kind::Null);
  EXPECT_EQ(a->items[2].scalar, "x y");
  EXPECT_EQ(doc->Find("c")->Find("d")->scalar, "1.50");
  EXPECT_EQ(doc->Find("zz"), nullptr);
  auto empty = ParseYaml("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, YamlNode::Kind::Null);
}

TEST(Yaml, TextsThatLookLikeOtherTypesReadBackAsTheSameTexts) {
  YamlNode root = YamlNode::Mapping();
  YamlNode list = YamlNode::Sequence();
  const std::vector<std::string> texts = {
      "",         "123",         "0x1F",        "true",      "no",       "~",
      "null",     " lead",       "trail ",      "a: b",      "- x",      "#c",
      "quote\"s", "back\\slash", "line\nbreak", "tab\there", "\x01\x1f", "é中🙂",
      "[x]",      "&a",          "*a",          "!tag",      "%",        "@",
      "`",        "1e3",         ".inf",        "key:"};
  for (const auto& t : texts) {
    list.items.push_back(YamlNode::Text(t));
  }
  root.Add("Texts", std::move(list));
  // Keys need the same care as values: a changed "012" or "null" would show in the comparison
  // below.
  const std::vector<std::string> keys = {"012", "Yes", "Type", "a b", "null", "x_1"};
  for (const auto& k : keys) {
    root.Add(k, YamlNode::Text(k));
  }
  auto text = EmitYaml(root);
  ASSERT_TRUE(text) << text.GetError().Message();
  auto back = ParseYaml(*text);
  ASSERT_TRUE(back) << back.GetError().Message() << "\n" << *text;
  const YamlNode* items = back->Find("Texts");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->items.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // A bare ~ parses to Null, as the test above shows, so the kind is checked as well as the
    // text.
    EXPECT_EQ(items->items[i].kind, YamlNode::Kind::Scalar) << i;
    EXPECT_EQ(items->items[i].scalar, texts[i]) << i << "\n" << *text;
  }
  // "Texts" was added first and takes index 0, so keys[i] is found at items[i + 1].
  ASSERT_EQ(back->items.size(), keys.size() + 1);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(back->items[i + 1].key, keys[i]);
    EXPECT_EQ(back->items[i + 1].scalar, keys[i]);
  }
  // The key stays bare while the same word as a value is quoted; the leading newline ties the
  // match to the start of a line.
  EXPECT_NE(text->find("\nType: \"Type\"\n"), std::string::npos) << *text;
}

TEST(Yaml, HostileDocumentsAreRefusedNotExpanded) {
  // Each level doubles the last: expanded, this is 2^40 scalars.
  std::string bomb = "a0: &a0 [x, x]\n";
  // The text grows by one line a level while its content doubles: a0 has 2 scalars, a1 is [*a0,
  // *a0] with 4, a2 has 8.
  for (int i = 1; i <= 40; ++i) {
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" + std::to_string(i - 1) +
            ", *a" + std::to_string(i - 1) + "]\n";
  }
  EXPECT_FALSE(ParseYaml(bomb));
  // Deep enough to reach the parser's own depth limit, on a thread's ordinary stack.
  for (std::size_t depth : {100u, 1990u, 5000u}) {
    std::string nested = std::string(depth, '[') + std::string(depth, ']');
    Result<YamlNode> got = Error("not run");
    // join() returns before got is read, so the capture by reference needs no lock.
    std::thread([&] { got = ParseYaml(nested); }).join();
    EXPECT_FALSE(got) << depth;
    // The same depth in block style: depth 3 gives "- - - x", three sequences opened on one line
    // without a bracket.
    std::string blocks;
    for (std::size_t i = 0; i < depth; ++i) {
      blocks += "- ";
    }
    std::thread([&] { got = ParseYaml(blocks + "x\n"); }).join();
    EXPECT_FALSE(got) << depth;
  }
  EXPECT_FALSE(ParseYaml("a: [unclosed\n"));
  EXPECT_FALSE(ParseYaml("a: 1\n a: 2\n\t- x"));
}

} // namespace
