// Document and definitions files of the reference encoder, read into small records that mirror
// the stored shapes: recursive parse trees, interfaces nested in interfaces, and rungs and labels
// that store themselves as nested streams, a rung holding the next rung.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "document_types.h"
#include "fixture_types.h"

namespace {

using fixture::json;
using objstream::Bytes;
using objstream::Reader;
using objstream::Writer;
using namespace mirror;

// The pins of the declaration sections of a list, as {name, type}.
json pins(const DefNode::Nodes& sections) {
  // A list may hold several sections. Their variables are joined into one array in stored order,
  // so the section boundaries do not show.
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
      // An empty list leaves its key out instead of giving an empty array. The later comparison is
      // exact, so a missing key and [] would differ.
      if (!list->empty()) {
        d[key] = pins(*list);
      }
    }
  }
  // Ret is described for function nodes only; for a node of another kind the key stays absent,
  // whatever Ret holds.
  if (std::string_view(kKinds[n.Kind()]) == "ExprFunctionImplAST") {
    d["ret"] = n.Ret;
  }
  return d;
}

// Keeps of a description only the keys that the typed reading can produce.
json only(const json& j, std::initializer_list<const char*> keys) {
  json out = json::object();
  for (const char* k : keys) {
    // A key missing from j is skipped instead of added as null, so an absent key stays absent on
    // the side that is compared.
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
  // After the list the stream must be at its end. The type of this record does not matter, because
  // no value is left to fill it.
  fixture::Rec none;
  EXPECT_TRUE(objstream::IsEndOfStream(r.Read(none)));

  // An assertion rather than an expectation, because the loop uses the index of a unit to look up
  // its description.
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
          // The call above trims top-level keys only, so each method and action needs its own
          // trimming. m is a reference, and the assignment changes filtered itself.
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
    // The closing quote keeps a kind whose name begins with another kind's name from being counted
    // for it.
    std::string needle = "\"" + std::string(kPrefix) + k["kind"].get<std::string>() + "\"";
    std::size_t count = 0;
    // The search resumes one place past the last hit, so each occurrence counts once. A kind that
    // is not in the dump gives zero.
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
  // std::string::replace throws when given npos, so the test stops here with a clear failure if
  // the name is not in the file.
  ASSERT_NE(at, std::string::npos);
  // The new name has the same length as the old one, so the lengths stored in the stream still
  // hold and the unknown kind is the only change. Only the first occurrence is altered.
  text.replace(at, name.size(), std::string(kPrefix) + "ExprMethodAXT");
  Bytes changed(text.begin(), text.end());
  Reader r(changed);
  DefNode::Nodes units;
  platform::Error err = r.Read(units);
  EXPECT_TRUE(err);
  EXPECT_NE(err.Message().find("ExprMethodAXT"), std::string::npos);
}

json pinJson(const Pin& p) {
  return {{"id", p.Id}, {"name", p.Var.Name}, {"type", p.Var.Type}, {"at", p.Var.At}};
}

// Serves both the block diagram and the link of each rung. Every node must hold an element, as
// Item is dereferenced directly.
json nodesJson(const LinkData& link) {
  json nodes = json::array();
  for (std::size_t i = 0; i < link.Node.size(); ++i) {
    const Element& e = *link.Node[i].Item;
    // text_id falls back to the block's name id when TextId is empty: an empty TextId with
    // FBNameId "7" gives "7".
    json n = {{"index", i},
              {"element", registeredName(e)},
              {"type", e.Type},
              {"text_id", e.TextId.empty() ? e.FBNameId : e.TextId}};
    // Only an element with an FBType gets a box; for other elements the key is absent.
    if (!e.FBType.empty()) {
      json box = {{"fb_type", e.FBType}, {"name_id", e.FBNameId}, {"inst_id", e.InstID}};
      for (auto [key, list] : {std::pair{"inputs", &e.Input}, std::pair{"outputs", &e.Output},
                               std::pair{"inouts", &e.Inout_In}}) {
        // Set before the loop so that an empty pin list gives [], unlike describeUnit, which drops
        // the key.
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
  // These keys are common to both kinds of document. expected() takes its key set from this
  // function, so a key added here must also be in each fixture's description.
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
    // An array from the start, so that a document without pins gives [] and not a missing key. The
    // wires and rungs do the same.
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
    registerElementKinds();
    file = fixture::ReadFile(fixture::FixturePath("graph/" + GetParam() + ".graph"));
    description = json::parse(std::ifstream(fixture::FixturePath("graph/" + GetParam() + ".json")));
    // The description decides which body is expected; readDocument does not work out the kind but
    // is told it.
    fbd = description["kind"] == "fbd";
  }
  // Trims the description to the top-level keys that describing an empty document of the same kind
  // yields. Values under those keys stay whole, so nested parts have to match exactly.
  json expected() const {
    json keys = describeDocument(Document{}, fbd);
    json keep = json::object();
    for (const auto& [key, value] : keys.items()) {
      // at() throws on a key the description lacks, so a missing part fails the test instead of
      // being ignored.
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

// Compares descriptions, not bytes, so the writer is not required to reproduce the file byte for
// byte.
TEST_P(Documents, WrittenBackReadTheSame) {
  Document d;
  ASSERT_FALSE(readDocument(file, fbd, d));
  Bytes again;
  platform::Error written = writeDocument(d, fbd, again);
  ASSERT_FALSE(written) << written.Message();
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
                           // GoogleTest allows only letters, digits and underscores in parameter
                           // names: "ladder-fb" becomes "ladder_fb".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

} // namespace
