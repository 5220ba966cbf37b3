// Interface values whose concrete type is not a record (a number, a text, a reference to a text,
// a list, a map, an array, a byte string, a complex number), and the three forms of
// self-encoding types, against streams the reference encoder wrote for the same values.
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixture_types.h"
#include "held_types.h"

namespace {

using namespace held;
using fixture::FromHex;
using fixture::Hex;
using objstream::Bytes;

// A readable form of a value, to compare what was read with what was meant.
std::string show(const AnyPtr& v);

template <class T> std::string showHeld(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return "\"" + value + "\"";
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<T, std::complex<double>>) {
    return "(" + std::to_string(value.real()) + "," + std::to_string(value.imag()) + ")";
  } else if constexpr (std::is_same_v<T, Bytes>) {
    return "bytes " + Hex(value);
  } else if constexpr (std::is_same_v<T, std::shared_ptr<std::string>>) {
    return value ? "&" + showHeld(*value) : "&nil";
  } else if constexpr (std::is_same_v<T, std::map<std::string, int64_t>>) {
    std::string out = "{";
    for (const auto& [k, n] : value) {
      out += k + ":" + std::to_string(n) + " ";
    }
    return out + "}";
  } else {
    std::string out = "[";
    for (const auto& item : value) {
      if constexpr (std::is_same_v<std::decay_t<decltype(item)>, AnyPtr>) {
        out += show(item) + " ";
      } else {
        out += showHeld(item) + " ";
      }
    }
    return out + "]";
  }
}

template <class T> bool showAs(const AnyPtr& v, const char* name, std::string& out) {
  if (const auto* held = dynamic_cast<const T*>(v.get())) {
    out = std::string(name) + " " + showHeld(held->Value);
    return true;
  }
  return false;
}

std::string show(const AnyPtr& v) {
  if (!v) {
    return "nil";
  }
  std::string out;
  if (showAs<Celsius>(v, "Celsius", out) || showAs<Ratio>(v, "Ratio", out) ||
      showAs<Label>(v, "Label", out) || showAs<TextRef>(v, "TextRef", out) ||
      showAs<Names>(v, "Names", out) || showAs<Scores>(v, "Scores", out) ||
      showAs<Triple>(v, "Triple", out) || showAs<Blob>(v, "Blob", out) ||
      showAs<Flag>(v, "Flag", out) || showAs<Wave>(v, "Wave", out) ||
      showAs<Count>(v, "Count", out) || showAs<Items>(v, "Items", out)) {
    return out;
  }
  if (const auto* b = dynamic_cast<const Bin*>(v.get())) {
    return "Bin " + std::to_string(b->A) + "," + std::to_string(b->B);
  }
  if (const auto* t = dynamic_cast<const Txt*>(v.get())) {
    return "Txt " + t->S;
  }
  if (const auto* o = dynamic_cast<const Own*>(v.get())) {
    return "Own " + std::to_string(o->N);
  }
  return "?";
}

template <class T> Bytes write(const T& value) {
  objstream::Writer w;
  EXPECT_FALSE(w.Write(value));
  return w.Take();
}

template <class T> T read(const Bytes& stream) {
  objstream::Reader r(stream);
  T value{};
  platform::Error err = r.Read(value);
  EXPECT_FALSE(err) << err.Message();
  return value;
}

struct HolderCase {
  const char* name;
  AnyPtr shape;
  const char* shown;
  const char* hex; // the reference encoder's stream of Holder{"", shape, 0}
};

// The stream's first message: the definition of Holder {Title string, Shape interface, Count
// int}, as every case below starts.
constexpr const char* kHolderType =
    "32ff8103010106486f6c64657201ff8200010301055469746c65010c0001055368617065011000010543"
    "6f756e740104000000";

TEST(HeldKinds, InterfaceValuesOfEveryKindAsTheReferenceWritesThem) {
  RegisterHeldKinds();
  auto text = std::make_shared<std::string>("ref");
  const HolderCase cases[] = {
      {"int", std::make_shared<Celsius>(-21), "Celsius -21",
       "19ff82010174010b6669782e43656c7369757304020029010600"},
      {"zero int", std::make_shared<Celsius>(0), "Celsius 0",
       "14ff82020b6669782e43656c736975730402000000"},
      {"float", std::make_shared<Ratio>(0.5), "Ratio 0.500000",
       "14ff8202096669782e526174696f080400fee03f00"},
      {"text", std::make_shared<Label>("hi"), "Label \"hi\"",
       "14ff8202096669782e4c6162656c0c040002686900"},
      {"reference to a text", std::make_shared<TextRef>(text), "TextRef &\"ref\"",
       "12ff820206737472696e670c05000372656600"},
      {"list", std::make_shared<Names>(std::vector<std::string>{"a", "b"}), "Names [\"a\" \"b\" ]",
       "20ff8202096669782e4e616d6573ff83020101054e616d657301ff8400010c00000aff840600020161016200"},
      {"empty list", std::make_shared<Names>(), "Names []",
       "20ff8202096669782e4e616d6573ff83020101054e616d657301ff8400010c000006ff8402000000"},
      {"map", std::make_shared<Scores>(std::map<std::string, int64_t>{{"x", 1}}), "Scores {x:1 }",
       "24ff82020a6669782e53636f726573ff830401010653636f72657301ff8400010c0104000009ff84050001017"
       "80200"},
      {"array", std::make_shared<Triple>(std::array<int64_t, 3>{1, 2, 3}), "Triple [1 2 3 ]",
       "24ff82020a6669782e547269706c65ff8301010106547269706c6501ff840001040106000009ff840500030204"
       "0600"},
      {"byte string", std::make_shared<Blob>(Bytes{1, 2}), "Blob bytes 0102",
       "13ff8202086669782e426c6f620a040002010200"},
      {"truth value", std::make_shared<Flag>(true), "Flag true",
       "11ff8202086669782e466c61670202000100"},
      {"complex", std::make_shared<Wave>(std::complex<double>(1, -2)), "Wave (1.000000,-2.000000)",
       "15ff8202086669782e576176650e0600fef03fffc000"},
      {"unsigned", std::make_shared<Count>(7), "Count 7", "12ff8202096669782e436f756e740602000700"},
      {"list of interfaces holding one",
       [] {
         auto inner = std::make_shared<Items>();
         inner->Value = {std::make_shared<Label>("in")};
         auto outer = std::make_shared<Items>();
         outer->Value = {std::make_shared<Celsius>(5), inner};
         return AnyPtr(outer);
       }(),
       "Items [Celsius 5 Items [Label \"in\" ] ]",
       "20ff8202096669782e4974656d73ff83020101054974656d7301ff84000110000035ff843100020b6669782e43"
       "656c736975730402000a096669782e4974656d73ff84120001096669782e4c6162656c0c040002696e00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Holder h;
    h.Shape = c.shape;
    if (std::string(c.name) == "int") {
      h.Title = "t";
      h.Count = 3;
    }
    Bytes reference = FromHex(std::string(kHolderType) + c.hex);
    EXPECT_EQ(Hex(write(h)), Hex(reference));
    Holder back = read<Holder>(reference);
    EXPECT_EQ(show(back.Shape), c.shown);
    EXPECT_EQ(back.Title, h.Title);
    EXPECT_EQ(back.Count, h.Count);
  }
}

// Held values as elements of lists and maps, and at the top level, read from the reference's
// streams (its names for the anonymous list types differ from the writer's, so only the values
// are compared) and written and read back.
TEST(HeldKinds, NestedInListsMapsAndAtTheTopLevel) {
  RegisterHeldKinds();
  Bytes bag = FromHex(
      "26ff810301010342616701ff8200010201044c69737401ff8400010542794b657901ff860000001cff83020101"
      "0e5b5d696e74657266616365207b7d01ff84000110000027ff85040101176d61705b737472696e675d696e7465"
      "7266616365207b7d01ff8600010c0110000031ff8201040b6669782e43656c7369757304020002096669782e4e"
      "616d6573ff87020101054e616d657301ff8800010c00003cff88040001016e096669782e4c6162656c0c030001"
      "6c000101016b0a6669782e53636f726573ff890401010653636f72657301ff8a00010c0104000009ff8a050001"
      "01730400");
  for (const Bytes& stream : {bag, write(read<Bag>(bag))}) {
    Bag b = read<Bag>(stream);
    ASSERT_EQ(b.List.size(), 4u);
    EXPECT_EQ(show(b.List[0]), "Celsius 1");
    EXPECT_EQ(show(b.List[1]), "Names [\"n\" ]");
    EXPECT_EQ(show(b.List[2]), "Label \"l\"");
    EXPECT_EQ(show(b.List[3]), "nil");
    ASSERT_EQ(b.ByKey.size(), 1u);
    EXPECT_EQ(show(b.ByKey["k"]), "Scores {s:2 }");
  }

  Bytes top = FromHex("0cff81020102ff82000110000031ff8200020b6669782e43656c736975730402000409666"
                      "9782e4e616d6573ff83020101054e616d657301ff8400010c000007ff84040001017a");
  for (const Bytes& stream : {top, write(read<std::vector<AnyPtr>>(top))}) {
    auto list = read<std::vector<AnyPtr>>(stream);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(show(list[0]), "Celsius 2");
    EXPECT_EQ(show(list[1]), "Names [\"z\" ]");
  }
  // A held value by itself at the top level is its kind, the singleton mark and the value.
  EXPECT_EQ(Hex(write(Celsius(5))), "0304000a");
  EXPECT_EQ(read<Celsius>(write(Celsius(-7))).Value, -7);
}

TEST(HeldKinds, HeldValuesRefuseWhatDoesNotFit) {
  RegisterHeldKinds();
  // A text where the registered type holds an int.
  Bytes stream = FromHex(std::string(kHolderType) + "14ff8202096669782e4c6162656c0c040002686900");
  std::string text(stream.begin(), stream.end());
  text.replace(text.find("fix.Label"), 9, "fix.Count");
  Bytes wrong(text.begin(), text.end());
  objstream::Reader r(wrong);
  Holder h;
  EXPECT_TRUE(r.Read(h).Failed());
  // A reference that holds nothing cannot be written inside an interface.
  Holder empty;
  empty.Shape = std::make_shared<TextRef>();
  objstream::Writer w;
  EXPECT_TRUE(w.Write(empty).Failed());
}

TEST(SelfEncodingForms, EachFormIsDeclaredAsItsTypeSays) {
  RegisterHeldKinds();
  // The first and the binary form, as the reference declares them (field 4 and field 5 of the
  // definition), by value and inside an interface.
  Forms f;
  f.O.N = 1;
  f.B.A = 2;
  f.B.B = 3;
  f.T.S = "t";
  auto inner = std::make_shared<Bin>();
  inner->A = 4;
  inner->B = 5;
  f.I = inner;
  const char* reference =
      "2eff8103010105466f726d7301ff8200010401014f01ff840001014201ff860001015401ff88000101490110"
      "0000000fff83050101034f776e01ff840000000fff850601010342696e01ff8600000017ff87030101035478"
      "7401ff88000101010153010c0000001fff8201010101020203010101740001076669782e42696eff860400020"
      "40500";
  EXPECT_EQ(Hex(write(f)), reference);
  Forms back = read<Forms>(FromHex(reference));
  EXPECT_EQ(back.O.N, 1);
  EXPECT_EQ(back.B.A, 2);
  EXPECT_EQ(back.B.B, 3);
  EXPECT_EQ(back.T.S, "t");
  EXPECT_EQ(show(back.I), "Bin 4,5");
  // A top-level binary-form value: its definition, then its id, the mark and its bytes.
  EXPECT_EQ(Hex(write(*inner)), "0fff810601010342696e01ff8200000006ff8200020405");

  // The text form is field 6 of the definition; its bytes travel as a byte string too.
  Txt t;
  t.S = "u";
  Bytes stream = write(t);
  std::vector<Bytes> messages = fixture::Messages(stream);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(Hex(messages[0]).substr(0, 6), "ff8107");
  EXPECT_EQ(Hex(messages[1]), "ff820003" + Hex(Bytes{'<', 'u', '>'}));
  EXPECT_EQ(read<Txt>(stream).S, "u");
  Holder h;
  h.Shape = std::make_shared<Txt>(t);
  EXPECT_EQ(show(read<Holder>(write(h)).Shape), "Txt u");
  // A receiver reads its bytes whatever form the sender declared.
  EXPECT_EQ(read<AnyBytes>(stream).B, (Bytes{'<', 'u', '>'}));
  EXPECT_EQ(read<AnyBytes>(write(*inner)).B, (Bytes{4, 5}));
}

} // namespace
