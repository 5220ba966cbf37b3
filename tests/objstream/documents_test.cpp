// Document and definitions files of the reference encoder, read into small records that mirror
// the stored shapes: recursive parse trees, interfaces nested in interfaces, and rungs and labels
// that store themselves as nested streams, a rung holding the next rung.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "fixture_types.h"

namespace {

using fixture::json;
using objstream::Bytes;
using objstream::Reader;
using objstream::Writer;

// --- Definitions files: a list of parse-tree nodes. ---

constexpr const char* kKinds[] = {
    "ExprFunctionBlockAST",
    "ExprBitArrayAST",
    "ExprTypeAST",
    "ExprTypeStructAST",
    "ExprTypeEnumAST",
    "ExprTypeArrayAST",
    "ExprTypeSubRangeAST",
    "ExprSintAST",
    "ExprIntAST",
    "ExprDintAST",
    "ExprLintAST",
    "ExprUSintAST",
    "ExprUIntAST",
    "ExprUDintAST",
    "ExprULintAST",
    "ExprFloatAST",
    "ExprBooleanAST",
    "ExprImportAST",
    "ExprReturnAST",
    "ExprExitAST",
    "ExprNotAST",
    "ExprNegAST",
    "ExprEmptyAST",
    "ExprVariableDeclareAST",
    "ExprIdentifierAST",
    "ExprGlobalVariableDeclareBlockAST",
    "ExprInputVariableDeclareBlockAST",
    "ExprOutputVariableDeclareBlockAST",
    "ExprInOutVariableDeclareBlockAST",
    "ExprLocalVariableDeclareBlockAST",
    "ExprExternalVariableDeclareBlockAST",
    "ExprAccessVariableDeclareBlockAST",
    "ExprConfigVariableDeclareBlockAST",
    "ExprProgramAST",
    "ExprMacroAST",
    "ExprActionAST",
    "ExprBinOpAST",
    "ExprBranchAST",
    "ExprElseIfAST",
    "ExprCaseAST",
    "ExprSubCaseAST",
    "ExprCaseLabelAST",
    "ExprLoopAST",
    "ExprForAST",
    "ExprRepeatAST",
    "ExprBasicBlockAST",
    "ExprTaskConfAST",
    "ExprProgConfAST",
    "ExprClassAST",
    "ExprMethodAST",
    "ExprFunctionImplAST",
    "ExprFunctionBlockInvokeAST",
    "ExprFunctionParamAST",
    "ExprInterfaceAST",
    "ExprResourceAST",
    "ExprArrayAST",
    "ExprStringAST",
    "ExprDirectParamAST",
    "ExprStructInitAST",
    "ExprRepetitionAST",
    "ExprSelectorAST",
    "ExprRefToAST",
    "NullAST",
    "ExprCommentAST",
};
constexpr std::size_t kVariableDeclare = 23;
constexpr std::string_view kPrefix = "compiler/exprDefs.";

struct SourcePos {
  std::string File;
  int64_t Line = 0;
  int64_t Col = 0;
  template <class V> void fields(V& v) {
    v("File", "", File);
    v("Line", "", Line);
    v("Col", "", Col);
  }
};
struct ExprMeta {
  SourcePos Pos;
  template <class V> void fields(V& v) { v("SourcePos", "", Pos); }
};

// The fields the palette reads (and the position every kind but two has); every other field is
// skipped by its description.
struct DefNode {
  virtual ~DefNode() = default;
  virtual std::size_t Kind() const = 0;
  ExprMeta Meta;
  std::string Name;
  std::string Type;
  std::string Ret;
  using Nodes = std::vector<std::shared_ptr<DefNode>>;
  Nodes Inputs, Outputs, InOuts, Methods, Actions, Exprs;
};

template <std::size_t K> struct DefKind : DefNode {
  std::size_t Kind() const override { return K; }
  template <class V> void fields(V& v) {
    v("ExprMeta", "", Meta);
    v("Name", "", Name);
    if constexpr (K == kVariableDeclare) {
      v("Type", "", Type); // another kind's "Type" is a number
    }
    v("Ret", "", Ret);
    v("Inputs", "", Inputs);
    v("Outputs", "", Outputs);
    v("InOuts", "", InOuts);
    v("Methods", "", Methods);
    v("Actions", "", Actions);
    v("Exprs", "", Exprs);
  }
};

template <std::size_t... K> void registerKinds(std::index_sequence<K...>) {
  (objstream::RegisterType<DefKind<K>, DefNode>(std::string(kPrefix) + kKinds[K]), ...);
}
void registerDefKinds() {
  registerKinds(std::make_index_sequence<std::size(kKinds)>());
}

// The pins of the declaration sections of a list, as {name, type}.
json pins(const DefNode::Nodes& sections) {
  json out = json::array();
  for (const auto& section : sections) {
    for (const auto& var : section->Exprs) {
      out.push_back({{"name", var->Name}, {"type", var->Type}});
    }
  }
  return out;
}

json describeUnit(const DefNode& n, bool withPins) {
  json d = {{"kind", kKinds[n.Kind()]}, {"name", n.Name}};
  if (withPins) {
    for (auto [key, list] : {std::pair{"inputs", &n.Inputs}, std::pair{"outputs", &n.Outputs},
                             std::pair{"inouts", &n.InOuts}}) {
      if (!list->empty()) {
        d[key] = pins(*list);
      }
    }
  }
  if (std::string_view(kKinds[n.Kind()]) == "ExprFunctionImplAST") {
    d["ret"] = n.Ret;
  }
  return d;
}

// Keeps of a description only the keys that the typed reading can produce.
json only(const json& j, std::initializer_list<const char*> keys) {
  json out = json::object();
  for (const char* k : keys) {
    if (j.contains(k)) {
      out[k] = j[k];
    }
  }
  return out;
}

class Definitions : public testing::TestWithParam<std::string> {};

TEST_P(Definitions, ReadAsTheirDescriptionSays) {
  registerDefKinds();
  Bytes file = fixture::ReadFile(fixture::FixturePath("defs/" + GetParam() + ".def"));
  json expected = json::parse(std::ifstream(fixture::FixturePath("defs/" + GetParam() + ".json")));
  Reader r(file);
  DefNode::Nodes units;
  platform::Error err = r.Read(units);
  ASSERT_FALSE(err) << err.Message();
  fixture::Rec none;
  EXPECT_TRUE(objstream::IsEndOfStream(r.Read(none)));

  ASSERT_EQ(units.size(), expected["top_level"].size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const json& want = expected["top_level"][i];
    json got = describeUnit(*units[i], true);
    for (auto [key, list] :
         {std::pair{"methods", &units[i]->Methods}, std::pair{"actions", &units[i]->Actions}}) {
      if (list->empty()) {
        continue;
      }
      got[key] = json::array();
      for (std::size_t k = 0; k < list->size(); ++k) {
        json m = describeUnit(*(*list)[k], true);
        m["position"] = k;
        got[key].push_back(m);
      }
    }
    json filtered =
        only(want, {"kind", "name", "inputs", "outputs", "inouts", "ret", "methods", "actions"});
    for (auto key : {"methods", "actions"}) {
      if (filtered.contains(key)) {
        for (json& m : filtered[key]) {
          m = only(m, {"position", "kind", "name", "inputs", "outputs"});
        }
      }
    }
    EXPECT_EQ(got, filtered) << i;
  }
}

TEST_P(Definitions, EveryNodeIsWalked) {
  // The stream dump walks every value by its sent description alone: it meets each node that
  // the description counts, however deeply nested.
  Bytes file = fixture::ReadFile(fixture::FixturePath("defs/" + GetParam() + ".def"));
  json expected = json::parse(std::ifstream(fixture::FixturePath("defs/" + GetParam() + ".json")));
  auto dump = objstream::DumpStream(file);
  ASSERT_TRUE(dump.Ok()) << dump.GetError().Message();
  for (const json& k : expected["kinds_present"]) {
    std::string needle = "\"" + std::string(kPrefix) + k["kind"].get<std::string>() + "\"";
    std::size_t count = 0;
    for (std::size_t at = dump->find(needle); at != std::string::npos;
         at = dump->find(needle, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, k["count"].get<std::size_t>()) << k["kind"];
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Definitions, testing::Values("small", "types"));

TEST(Definitions, AnUnregisteredKindFailsTheWholeFile) {
  registerDefKinds();
  Bytes file = fixture::ReadFile(fixture::FixturePath("defs/small.def"));
  std::string text(file.begin(), file.end());
  std::string name = std::string(kPrefix) + "ExprMethodAST";
  std::size_t at = text.find(name);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, name.size(), std::string(kPrefix) + "ExprMethodAXT");
  Bytes changed(text.begin(), text.end());
  Reader r(changed);
  DefNode::Nodes units;
  platform::Error err = r.Read(units);
  EXPECT_TRUE(err);
  EXPECT_NE(err.Message().find("ExprMethodAXT"), std::string::npos);
}

// --- Document files: a header stream, then the body stream. ---

struct DeclaredVar {
  std::string Name;
  std::string Type;
  std::string At;
  template <class V> void fields(V& v) {
    v("Name", "", Name);
    v("Type", "", Type);
    v("At", "", At);
  }
};
struct Pin {
  std::string Id;
  DeclaredVar Var;
  template <class V> void fields(V& v) {
    v("Id", "", Id);
    v("Var", "", Var);
  }
};
struct UnitVar {
  std::string VarId;
  DeclaredVar Var;
  template <class V> void fields(V& v) {
    v("VarId", "", VarId);
    v("Var", "", Var);
  }
};

struct Element {
  virtual ~Element() = default;
  virtual int Kind() const = 0;
  std::string Type, Text, TextId, FBNameId, FBType, InstID;
  std::vector<Pin> Input, Output, Inout_In;
  std::shared_ptr<Pin> Ret;
};

template <int K> struct Elem : Element {
  int Kind() const override { return K; }
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("Text", "", Text);
    v("TextId", "", TextId);
    v("FBNameId", "", FBNameId);
    v("FBType", "", FBType);
    v("Input", "", Input);
    v("Output", "", Output);
    v("Inout_In", "", Inout_In);
    v("Ret", "", Ret);
    v("InstID", "", InstID);
  }
};

constexpr const char* kElements[] = {
    "Block",       "LD",           "LDN",        "LDR",      "COIL",  "COILR",
    "COILS",       "OR",           "ORAbove",    "ORN",      "FB",    "FB_FBD",
    "BranchFirst", "BranchSecond", "BranchDown", "BranchUp", "Empty", "Txt"};

template <int... K> void registerElements(std::integer_sequence<int, K...>) {
  (objstream::RegisterType<Elem<K>, Element>(std::string("*ladder_display.") + kElements[K]), ...);
}

std::string registeredName(const Element& e) {
  const auto* entry = objstream::detail::findByType(typeid(e));
  return entry ? entry->name : "?";
}

struct LinkNode {
  bool IsTerminal = false;
  std::shared_ptr<Element> Item;
  template <class V> void fields(V& v) {
    v("IsTerminal", "", IsTerminal);
    v("Item", "", Item);
  }
};
struct LinkArrow {
  int64_t From = 0;
  int64_t To = 0;
  template <class V> void fields(V& v) {
    v("From", "", From);
    v("To", "", To);
  }
};
struct LinkData {
  std::vector<LinkNode> Node;
  std::vector<LinkArrow> Arrow;
  template <class V> void fields(V& v) {
    v("Node", "", Node);
    v("Arrow", "", Arrow);
  }
};
struct Label {
  std::string Type, Text, TextId, VarId;
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("Text", "", Text);
    v("TextId", "", TextId);
    v("VarId", "", VarId);
  }
};

// A label stores itself as a nested stream of three values.
struct TxtData {
  Label Item;
  int64_t Parentid = 0;
  bool IsTerminal = false;
  platform::Error EncodeSelf(Bytes& out) const {
    Writer w;
    platform::Error err = w.Write(Item);
    err = err ? std::move(err) : w.Write(Parentid);
    err = err ? std::move(err) : w.Write(IsTerminal);
    out = w.Take();
    return err;
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    platform::Error err = r.Read(Item);
    err = err ? std::move(err) : r.Read(Parentid);
    return err ? std::move(err) : r.Read(IsTerminal);
  }
};

// A self-encoding value kept as its bytes, to be read later.
struct Deferred {
  Bytes bytes;
  platform::Error EncodeSelf(Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> in) {
    bytes.assign(in.begin(), in.end());
    return platform::Error();
  }
};

// A rung stores itself as a nested stream that holds the next rung's stream as its last value.
// Reading keeps the next rung's bytes (Deferred), so a long rung list is read in a loop.
struct Rung {
  int64_t BlockID = 0;
  std::string Comment;
  std::shared_ptr<Element> Item;
  LinkData Link;
  std::vector<TxtData> Txts;
  Bytes next; // the next rung's stored form, empty for the last rung

  platform::Error EncodeSelf(Bytes& out) const {
    Writer w;
    platform::Error err = w.Write(BlockID);
    err = err ? std::move(err) : w.Write(Comment);
    err = err ? std::move(err) : w.Write(Item);
    err = err ? std::move(err) : w.Write(Link);
    err = err ? std::move(err) : w.Write(Txts);
    if (!err && !next.empty()) {
      err = w.Write(Deferred{next});
    }
    out = w.Take();
    return err;
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    platform::Error err = r.Read(BlockID);
    err = err ? std::move(err) : r.Read(Comment);
    err = err ? std::move(err) : r.Read(Item);
    err = err ? std::move(err) : r.Read(Link);
    err = err ? std::move(err) : r.Read(Txts);
    if (err) {
      return err;
    }
    Deferred following;
    err = r.Read(following);
    next = std::move(following.bytes);
    return objstream::IsEndOfStream(err) ? platform::Error() : err;
  }
};

struct ConnectPoint {
  std::string Type, ConnectId;
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("ConnectId", "", ConnectId);
  }
};
struct ConnData {
  ConnectPoint Item;
  int64_t Parentid = 0;
  bool IsTerminal = false;
  bool IsSelect = false;
  template <class V> void fields(V& v) {
    v("Item", "", Item);
    v("Parentid", "", Parentid);
    v("IsTerminal", "", IsTerminal);
    v("IsSelect", "", IsSelect);
  }
};
struct EdgeData {
  int64_t Direction = 0, Fromid = 0, Toid = 0;
  std::string EdgeId;
  bool IsSelected = false, IsTerminal = false;
  template <class V> void fields(V& v) {
    v("Direction", "", Direction);
    v("Fromid", "", Fromid);
    v("Toid", "", Toid);
    v("EdgeId", "", EdgeId);
    v("IsSelected", "", IsSelected);
    v("IsTerminal", "", IsTerminal);
  }
};

using VarList = std::vector<UnitVar>;

struct Document {
  int64_t cursorRung = 0, cursorNode = 0;
  std::vector<Rung> rungs; // ladder: the rung list from its head
  LinkData blocks;         // FBD: the block graph
  std::string pouType, pouName, state;
  platform::List<bool> inputIdx;
  VarList inputs, outputs, inouts, locals;
  std::vector<TxtData> labels; // FBD
  std::vector<ConnData> pins;  // FBD
  std::vector<EdgeData> wires; // FBD
};

// Reads the body values that both kinds share, after the first one.
platform::Error readUnit(Reader& r, Document& d) {
  platform::Error err = r.Read(d.pouType);
  err = err ? std::move(err) : r.Read(d.pouName);
  err = err ? std::move(err) : r.Read(d.inputIdx);
  for (VarList* list : {&d.inputs, &d.outputs, &d.inouts, &d.locals}) {
    err = err ? std::move(err) : r.Read(*list);
  }
  return err;
}

platform::Error readDocument(const Bytes& file, bool fbd, Document& d) {
  Reader r(file); // the header has no definitions, so one reader reads both streams
  platform::Error err = r.Read(d.cursorRung);
  err = err ? std::move(err) : r.Read(d.cursorNode);
  if (err) {
    return err;
  }
  if (!fbd) {
    Rung head;
    if ((err = r.Read(head))) {
      return err;
    }
    d.rungs.push_back(std::move(head));
    while (!d.rungs.back().next.empty()) {
      Rung following;
      if ((err = following.DecodeSelf(d.rungs.back().next))) {
        return err;
      }
      d.rungs.push_back(std::move(following));
    }
    return readUnit(r, d);
  }
  err = r.Read(d.blocks);
  err = err ? std::move(err) : readUnit(r, d);
  err = err ? std::move(err) : r.Read(d.labels);
  err = err ? std::move(err) : r.Read(d.pins);
  err = err ? std::move(err) : r.Read(d.wires);
  return err ? std::move(err) : r.Read(d.state);
}

Bytes writeDocument(const Document& d, bool fbd) {
  Writer header;
  EXPECT_FALSE(header.Write(d.cursorRung));
  EXPECT_FALSE(header.Write(d.cursorNode));
  Writer body;
  auto put = [&](const auto& value) {
    platform::Error err = body.Write(value);
    EXPECT_FALSE(err) << err.Message();
  };
  if (fbd) {
    put(d.blocks);
  } else {
    // Nest the rungs from the last one back to the head.
    std::vector<Rung> rungs = d.rungs;
    for (std::size_t i = rungs.size() - 1; i > 0; --i) {
      Bytes stored;
      EXPECT_FALSE(rungs[i].EncodeSelf(stored));
      rungs[i - 1].next = stored;
    }
    put(rungs.front());
  }
  put(d.pouType);
  put(d.pouName);
  put(d.inputIdx);
  put(d.inputs);
  put(d.outputs);
  put(d.inouts);
  put(d.locals);
  if (fbd) {
    put(d.labels);
    put(d.pins);
    put(d.wires);
    put(d.state);
  }
  Bytes file = header.Take();
  Bytes b = body.Take();
  file.insert(file.end(), b.begin(), b.end());
  return file;
}

json pinJson(const Pin& p) {
  return {{"id", p.Id}, {"name", p.Var.Name}, {"type", p.Var.Type}, {"at", p.Var.At}};
}

json nodesJson(const LinkData& link) {
  json nodes = json::array();
  for (std::size_t i = 0; i < link.Node.size(); ++i) {
    const Element& e = *link.Node[i].Item;
    json n = {{"index", i},
              {"element", registeredName(e)},
              {"type", e.Type},
              {"text_id", e.TextId.empty() ? e.FBNameId : e.TextId}};
    if (!e.FBType.empty()) {
      json box = {{"fb_type", e.FBType}, {"name_id", e.FBNameId}, {"inst_id", e.InstID}};
      for (auto [key, list] : {std::pair{"inputs", &e.Input}, std::pair{"outputs", &e.Output},
                               std::pair{"inouts", &e.Inout_In}}) {
        box[key] = json::array();
        for (const Pin& p : *list) {
          box[key].push_back(pinJson(p));
        }
      }
      box["ret"] = e.Ret ? pinJson(*e.Ret) : json(nullptr);
      n["box"] = box;
    }
    nodes.push_back(n);
  }
  return nodes;
}

json arrowsJson(const LinkData& link) {
  json arrows = json::array();
  for (const LinkArrow& a : link.Arrow) {
    arrows.push_back({a.From, a.To});
  }
  return arrows;
}

json labelsJson(const std::vector<TxtData>& labels) {
  json out = json::array();
  for (const TxtData& t : labels) {
    out.push_back({{"text_id", t.Item.TextId},
                   {"text", t.Item.Text},
                   {"type", t.Item.Type},
                   {"var_id", t.Item.VarId},
                   {"parent", t.Parentid}});
  }
  return out;
}

json varsJson(const VarList& list) {
  json out = json::array();
  for (const UnitVar& v : list) {
    out.push_back(
        {{"var_id", v.VarId}, {"name", v.Var.Name}, {"type", v.Var.Type}, {"at", v.Var.At}});
  }
  return out;
}

// The parts of a document's plain description that the stored values give.
json describeDocument(const Document& d, bool fbd) {
  json j = {{"header", {{"cursor_rung", d.cursorRung}, {"cursor_node", d.cursorNode}}},
            {"pou_type", d.pouType},
            {"pou_name", d.pouName},
            {"input_idx", json(d.inputIdx.Items())},
            {"variables",
             {{"inputs", varsJson(d.inputs)},
              {"outputs", varsJson(d.outputs)},
              {"inouts", varsJson(d.inouts)},
              {"locals", varsJson(d.locals)}}}};
  if (fbd) {
    j["blocks"] = {{"nodes", nodesJson(d.blocks)}, {"arrows", arrowsJson(d.blocks)}};
    j["labels"] = labelsJson(d.labels);
    j["pins"] = json::array();
    for (std::size_t i = 0; i < d.pins.size(); ++i) {
      const ConnData& p = d.pins[i];
      j["pins"].push_back({{"index", i},
                           {"connect_id", p.Item.ConnectId},
                           {"parent", p.Parentid},
                           {"is_select", p.IsSelect}});
    }
    j["wires"] = json::array();
    for (std::size_t i = 0; i < d.wires.size(); ++i) {
      const EdgeData& w = d.wires[i];
      j["wires"].push_back({{"index", i},
                            {"edge_id", w.EdgeId},
                            {"from", w.Fromid},
                            {"to", w.Toid},
                            {"direction", w.Direction},
                            {"is_selected", w.IsSelected}});
    }
    j["state"] = d.state;
    return j;
  }
  j["rungs"] = json::array();
  for (std::size_t i = 0; i < d.rungs.size(); ++i) {
    const Rung& r = d.rungs[i];
    j["rungs"].push_back(
        {{"position", i},
         {"block_id", r.BlockID},
         {"comment", r.Comment},
         {"frame",
          {{"element", registeredName(*r.Item)}, {"type", r.Item->Type}, {"text", r.Item->Text}}},
         {"nodes", nodesJson(r.Link)},
         {"arrows", arrowsJson(r.Link)},
         {"labels", labelsJson(r.Txts)}});
  }
  return j;
}

class Documents : public testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    registerElements(std::make_integer_sequence<int, int(std::size(kElements))>());
    file = fixture::ReadFile(fixture::FixturePath("graph/" + GetParam() + ".graph"));
    description = json::parse(std::ifstream(fixture::FixturePath("graph/" + GetParam() + ".json")));
    fbd = description["kind"] == "fbd";
  }
  json expected() const {
    json keys = describeDocument(Document{}, fbd);
    json keep = json::object();
    for (const auto& [key, value] : keys.items()) {
      keep[key] = description.at(key);
    }
    return keep;
  }
  Bytes file;
  json description;
  bool fbd = false;
};

TEST_P(Documents, ReadAsTheirDescriptionSays) {
  Document d;
  platform::Error err = readDocument(file, fbd, d);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(describeDocument(d, fbd), expected());
}

TEST_P(Documents, WrittenBackReadTheSame) {
  Document d;
  ASSERT_FALSE(readDocument(file, fbd, d));
  Bytes again = writeDocument(d, fbd);
  Document back;
  platform::Error err = readDocument(again, fbd, back);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(describeDocument(back, fbd), expected());
}

TEST_P(Documents, AreRefusedAsTheOtherKind) {
  // The kind probe reads a file as the other kind and must fail on the first body value.
  Document d;
  EXPECT_TRUE(readDocument(file, !fbd, d));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Documents,
                         testing::Values("ladder-one-rung", "ladder-branch", "ladder-three-rungs",
                                         "ladder-fb", "fbd-two-blocks"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

} // namespace
