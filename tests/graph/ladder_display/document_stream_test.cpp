// The element records through the object stream, against document files the reference encoder
// wrote: every element, label and pin reads back with the values the file describes, and what
// the service writes of them reads back the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/stored_types.h"
#include "objstream/objstream.h"
#include "record_json.h"

namespace {

using namespace ladder_display;
using objstream::Bytes;
using record_json::Json;

// Just enough of the node graph's stored forms to reach the elements inside a document.
struct LinkNode {
  bool IsTerminal = false;
  ElementPtr Item;
  template <class V> void fields(V& v) {
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("Item", "Item", Item);
  }
};
struct LinkArrow {
  std::int64_t From = 0;
  std::int64_t To = 0;
  template <class V> void fields(V& v) {
    v("From", "From", From);
    v("To", "To", To);
  }
};
struct LinkData {
  std::vector<LinkNode> Node;
  std::vector<LinkArrow> Arrow;
  template <class V> void fields(V& v) {
    v("Node", "Node", Node);
    v("Arrow", "Arrow", Arrow);
  }
};

// A label stores itself as a nested stream of its Txt, its parent's index and its flag.
struct TxtData {
  Txt Item;
  std::int64_t Parentid = 0;
  bool IsTerminal = false;
  platform::Error EncodeSelf(Bytes& out) const {
    objstream::Writer w;
    if (auto err = w.Write(Item)) {
      return err;
    }
    if (auto err = w.Write(Parentid)) {
      return err;
    }
    if (auto err = w.Write(IsTerminal)) {
      return err;
    }
    out.insert(out.end(), w.Data().begin(), w.Data().end());
    return platform::Error::Success();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    objstream::Reader r(bytes);
    if (auto err = r.Read(Item)) {
      return err;
    }
    if (auto err = r.Read(Parentid)) {
      return err;
    }
    return r.Read(IsTerminal);
  }
};

// A rung's stored bytes, kept whole so the chain of nested rungs is walked without recursion.
struct RungBytes {
  Bytes bytes;
  platform::Error EncodeSelf(Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error::Success();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> in) {
    bytes.assign(in.begin(), in.end());
    return platform::Error::Success();
  }
};

struct Rung {
  std::int64_t BlockID = 0;
  std::string Comment;
  ElementPtr Item;
  LinkData Link;
  std::vector<TxtData> Txts;
};

// Reads one rung's values; the next rung, when there is one, comes back as its bytes.
platform::Error readRung(std::span<const uint8_t> bytes, Rung& rung, RungBytes& next,
                         bool& hasNext) {
  objstream::Reader r(bytes);
  for (auto err : {r.Read(rung.BlockID), r.Read(rung.Comment), r.Read(rung.Item), r.Read(rung.Link),
                   r.Read(rung.Txts)}) {
    if (err) {
      return err;
    }
  }
  hasNext = !r.Read(next);
  return platform::Error::Success();
}

Bytes writeRung(const Rung& rung, const RungBytes* next) {
  objstream::Writer w;
  for (auto err : {w.Write(rung.BlockID), w.Write(rung.Comment), w.Write(rung.Item),
                   w.Write(rung.Link), w.Write(rung.Txts)}) {
    EXPECT_FALSE(err) << err.Message();
  }
  if (next) {
    EXPECT_FALSE(w.Write(*next));
  }
  return w.Take();
}

// The JSON form of a record as the fixtures describe it: fields by their stream names, element
// values as {"type": registered name, "value": record}.
template <class T> Json dump(const T& value);

struct Dumper {
  Json& out;
  template <class T> void operator()(const char* name, const char*, const T& field) {
    out[name] = dump(field);
  }
};

Json dumpElement(const ElementPtr& e) {
  if (!e) {
    return nullptr;
  }
  Json out;
  const GraphicElement& element = *e;
  ForEachStoredType([&]<class T>(const char* name) {
    if constexpr (std::is_base_of_v<GraphicElement, T>) {
      if (typeid(element) == typeid(T)) {
        out = Json{{"type", name}, {"value", dump(static_cast<const T&>(element))}};
      }
    }
  });
  return out;
}

template <class T> Json dump(const T& value) {
  if constexpr (record_json::HasFields<T>) {
    Json out = Json::object();
    Dumper d{out};
    const_cast<T&>(value).fields(d);
    return out;
  } else if constexpr (record_json::IsVector<T>::value) {
    Json out = Json::array();
    for (const auto& item : value) {
      out.push_back(dump(item));
    }
    return out;
  } else if constexpr (std::is_same_v<T, ElementPtr>) {
    return dumpElement(value);
  } else if constexpr (record_json::IsShared<T>::value) {
    if (!value) {
      return nullptr;
    }
    if constexpr (std::is_abstract_v<typename T::element_type>) {
      return "a parse-tree node";
    } else {
      return dump(*value);
    }
  } else if constexpr (std::is_same_v<T, TxtData>) {
    return Json{
        {"Item", dump(value.Item)}, {"Parentid", value.Parentid}, {"IsTerminal", value.IsTerminal}};
  } else {
    return Json(value);
  }
}

Json dumpRung(const Rung& rung) {
  return Json{{"BlockID", rung.BlockID},
              {"Comment", rung.Comment},
              {"Item", dump(rung.Item)},
              {"Link", dump(rung.Link)},
              {"Txts", dump(rung.Txts)}};
}

// The stored form of an FBD pin, as far as the pin element goes.
struct ConnData {
  ConnectPoint Item;
  std::int64_t Parentid = 0;
  bool IsTerminal = false;
  bool IsSelect = false;
  template <class V> void fields(V& v) {
    v("Item", "Item", Item);
    v("Parentid", "Parentid", Parentid);
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("IsSelect", "IsSelect", IsSelect);
  }
};
// One entry of a unit's variable lists.
struct UnitVar {
  std::string VarId;
  ast::ExprVariableDeclareAST Var;
  template <class V> void fields(V& v) {
    v("VarId", "VarId", VarId);
    v("Var", "Var", Var);
  }
};

Bytes readFile(const std::string& name) {
  std::ifstream in(std::string(PLC_FIXTURES_DIR) + "/objstream/graph/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
Json readDescription(const std::string& name) {
  std::ifstream in(std::string(PLC_FIXTURES_DIR) + "/objstream/graph/" + name);
  return Json::parse(in);
}

// Compares a value read from a file with the file's description, without the keys the
// description adds of its own.
void expectDescribed(Json actual, Json described, const std::string& where) {
  if (described.is_object()) {
    described.erase("Position");
  }
  EXPECT_EQ(actual, described) << where << "\nread:      " << actual.dump()
                               << "\ndescribed: " << described.dump();
}

struct StreamTypes : testing::Test {
  static void SetUpTestSuite() { RegisterStreamTypes(); }
};

TEST_F(StreamTypes, RegisteredInFileOrder) {
  auto names = objstream::RegisteredNames();
  std::vector<std::string> expected = {
      "*ladder_display.Block",       "*ladder_display.LD",           "*ladder_display.LDN",
      "*ladder_display.LDR",         "*ladder_display.COIL",         "*ladder_display.COILR",
      "*ladder_display.COILS",       "*ladder_display.OR",           "*ladder_display.ORAbove",
      "*ladder_display.ORN",         "*ladder_display.FB",           "*ladder_display.FB_FBD",
      "*ladder_display.BranchFirst", "*ladder_display.BranchSecond", "*ladder_display.BranchDown",
      "*ladder_display.BranchUp",    "*ladder_display.Empty",        "*ladder_display.Txt"};
  // Other types of the same test program may follow; the elements come first and in order.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
}

TEST_F(StreamTypes, LadderDocumentsReadAndWriteBack) {
  for (const char* doc : {"ladder-one-rung", "ladder-branch", "ladder-three-rungs", "ladder-fb"}) {
    SCOPED_TRACE(doc);
    Bytes file = readFile(std::string(doc) + ".graph");
    Json described = readDescription(std::string(doc) + ".full.json");
    ASSERT_FALSE(file.empty());
    objstream::Reader reader(file);
    std::int64_t cursorRung = 0, cursorNode = 0;
    ASSERT_FALSE(reader.Read(cursorRung));
    ASSERT_FALSE(reader.Read(cursorNode));
    RungBytes head;
    ASSERT_FALSE(reader.Read(head));

    std::vector<Rung> rungs;
    RungBytes current = head;
    for (bool more = true; more;) {
      Rung rung;
      RungBytes next;
      auto err = readRung(current.bytes, rung, next, more);
      ASSERT_FALSE(err) << err.Message();
      rungs.push_back(std::move(rung));
      current = std::move(next);
    }
    ASSERT_EQ(rungs.size(), described["Rungs"].size());
    for (std::size_t i = 0; i < rungs.size(); ++i) {
      expectDescribed(dumpRung(rungs[i]), described["Rungs"][i], "rung " + std::to_string(i));
    }

    // Written again by the service, from the last rung back to the head, and read once more.
    RungBytes chain;
    for (std::size_t i = rungs.size(); i-- > 0;) {
      chain.bytes = writeRung(rungs[i], i + 1 < rungs.size() ? &chain : nullptr);
    }
    current = chain;
    for (std::size_t i = 0; i < rungs.size(); ++i) {
      Rung again;
      RungBytes next;
      bool more = false;
      ASSERT_FALSE(readRung(current.bytes, again, next, more));
      EXPECT_EQ(dumpRung(again), dumpRung(rungs[i])) << "rung " << i;
      EXPECT_EQ(more, i + 1 < rungs.size());
      current = std::move(next);
    }
  }
}

TEST_F(StreamTypes, FbdDocumentReadsAndWritesBack) {
  Bytes file = readFile("fbd-two-blocks.graph");
  Json described = readDescription("fbd-two-blocks.full.json");
  objstream::Reader reader(file);
  std::int64_t cursorRung = 0, cursorNode = 0;
  LinkData link;
  std::string pouType, pouName;
  std::vector<bool> inputIdx;
  std::vector<UnitVar> inputs, outputs, inouts, locals;
  std::vector<TxtData> labels;
  std::vector<ConnData> pins;
  for (auto err :
       {reader.Read(cursorRung), reader.Read(cursorNode), reader.Read(link), reader.Read(pouType),
        reader.Read(pouName), reader.Read(inputIdx), reader.Read(inputs), reader.Read(outputs),
        reader.Read(inouts), reader.Read(locals), reader.Read(labels), reader.Read(pins)}) {
    ASSERT_FALSE(err) << err.Message();
  }
  expectDescribed(dump(link), described["Link"], "blocks");
  expectDescribed(dump(inputs), described["InputList"], "inputs");
  expectDescribed(dump(labels), described["Labels"], "labels");
  expectDescribed(dump(pins), described["Pins"], "pins");

  objstream::Writer w;
  for (auto err : {w.Write(link), w.Write(labels), w.Write(pins), w.Write(inputs)}) {
    ASSERT_FALSE(err) << err.Message();
  }
  objstream::Reader again(w.Data());
  LinkData link2;
  std::vector<TxtData> labels2;
  std::vector<ConnData> pins2;
  std::vector<UnitVar> inputs2;
  for (auto err :
       {again.Read(link2), again.Read(labels2), again.Read(pins2), again.Read(inputs2)}) {
    ASSERT_FALSE(err) << err.Message();
  }
  EXPECT_EQ(dump(link2), dump(link));
  EXPECT_EQ(dump(labels2), dump(labels));
  EXPECT_EQ(dump(pins2), dump(pins));
  EXPECT_EQ(dump(inputs2), dump(inputs));
}

// A label record stands for no placeable element: a file that puts one in an element's place is
// refused.
struct LabelSlot {
  std::shared_ptr<Element> Item;
  template <class V> void fields(V& v) { v("Item", "Item", Item); }
};

TEST_F(StreamTypes, LabelInAnElementsPlaceIsRefused) {
  LabelSlot slot{std::make_shared<Txt>("BOOL", "!!!", "ld#1", "empty", AreaInfo{0, 0, 100, 16, 1})};
  objstream::Writer w;
  ASSERT_FALSE(w.Write(slot));
  objstream::Reader r(w.Data());
  LinkNode node;
  EXPECT_TRUE(r.Read(node));
}

} // namespace
