#include <gtest/gtest.h>

#include <optional>

#include "graph/ladder_display/simple.h"
#include "graph/node_build/item_select.h"
#include "node_fixtures.h"
#include "random_editor.h"
#include "stored_graph.h"

namespace {

using namespace storedtest;
using node_build::LinkArrow;
using node_build::TxtData;
namespace saveload = node_build::saveload;

const char* const kLadderDocuments[] = {"ladder-one-rung", "ladder-branch", "ladder-three-rungs",
                                        "ladder-fb"};

// Bytes copied out of a self-encoding value, to look at a stored stream as it is.
struct RawSelf {
  objstream::Bytes bytes;
  platform::Error EncodeSelf(objstream::Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> stored) {
    bytes.assign(stored.begin(), stored.end());
    return platform::Error();
  }
};

// A rung's stream put together value by value, for rungs no editor makes.
struct RungParts {
  std::int64_t id = 1;
  std::string comment = "Block:1";
  ladder_display::ElementPtr frame = std::make_shared<ladder_display::Block>("Block", "Block1");
  LinkData graph;
  std::vector<TxtData> labels;
  std::optional<objstream::Bytes> next;

  objstream::Bytes Stream() const {
    objstream::Writer w;
    EXPECT_FALSE(w.Write(id));
    EXPECT_FALSE(w.Write(comment));
    EXPECT_FALSE(w.Write(frame));
    EXPECT_FALSE(w.Write(graph));
    EXPECT_FALSE(w.Write(labels));
    if (next) {
      EXPECT_FALSE(w.Write(RawSelf{*next}));
    }
    return w.Take();
  }
};

LinkData contactAndCoil() {
  LinkData graph;
  graph.Node.push_back({false, std::make_shared<ladder_display::Empty>(
                                   "Empty", "empty", shape::AreaInfo{0, 0, 0, 48, 1})});
  graph.Node.push_back({true, std::make_shared<ladder_display::LD>(
                                  "LD", "ld#0", shape::AreaInfo{50, 0, 48, 48, 1})});
  graph.Node.push_back({true, std::make_shared<ladder_display::COIL>(
                                  "COIL", "coil_#1", shape::AreaInfo{760, 0, 48, 48, 1})});
  graph.Arrow = {{1, 2}, {0, 1}};
  return graph;
}

// A whole file: the header's two ints, then the body's first value.
objstream::Bytes documentOf(std::int64_t rung, std::int64_t node, const objstream::Bytes& body) {
  objstream::Writer header;
  EXPECT_FALSE(header.Write(rung));
  EXPECT_FALSE(header.Write(node));
  objstream::Bytes file = header.Take();
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The position in the list of the rung that holds the cursor, as the document's header keeps it.
std::int64_t cursorRungPosition(const BlockNode* head, const node_build::Editable* cursor) {
  std::int64_t position = 0;
  for (const BlockNode* rung = head; rung; rung = rung->Next.get(), ++position) {
    if (cursor == static_cast<const node_build::Editable*>(rung)) {
      return position;
    }
    auto* node = dynamic_cast<const GraphicNode*>(cursor);
    if (node && PositionOf(Flatten(rung->Head), node->Item.get()) >= 0) {
      return position;
    }
  }
  return 0;
}

// Every node's predecessors list it among their successors as often as it lists them.
void expectLinksAgree(const BlockNode* head) {
  const BlockNode* before = nullptr;
  for (const BlockNode* rung = head; rung; rung = rung->Next.get()) {
    EXPECT_EQ(rung->Pre.lock().get(), before);
    before = rung;
    node_build::ForEachNode(rung->Head, [](const GraphicNodePtr& n) {
      for (const auto& next : n->Next) {
        auto back = std::count_if(next->Pre.begin(), next->Pre.end(),
                                  [&](const auto& p) { return p.lock() == n; });
        EXPECT_EQ(back, std::count(n->Next.begin(), n->Next.end(), next));
      }
    });
  }
}

std::size_t countNodesAndLabels(const BlockNode* head) {
  std::size_t n = 0;
  for (const BlockNode* rung = head; rung; rung = rung->Next.get()) {
    n += 1 + Flatten(rung->Head).Node.size() + rung->TxtList.size();
  }
  return n;
}

class RungStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    graph::RegisterStreamTypes();
    saveload::Reset();
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    saveload::Reset();
  }
  std::size_t registered() {
    return event::EventRegistry().Count(topic, node_build::ItemSelectEvent);
  }

  const std::string topic = "/ladder-diagram/0&rungs.graph&old";
};

// Each reference document reads into the rungs, elements, labels and cursor its description
// gives, with every rebuilt rung, node and label registered for clicks on the window's topic.
TEST_F(RungStreamTest, ReferenceDocumentsReadIntoTheirGraphs) {
  for (const char* name : kLadderDocuments) {
    SCOPED_TRACE(name);
    json expected = ReadJson(DocumentPath(std::string(name) + ".json"));
    objstream::Bytes file = ReadBytes(DocumentPath(std::string(name) + ".graph"));
    ASSERT_FALSE(file.empty());
    LoadedLadder loaded = LoadLadder(file, topic);
    ASSERT_FALSE(loaded.error) << loaded.error.Message();
    EXPECT_EQ(loaded.header[0], expected["header"]["cursor_rung"]);
    EXPECT_EQ(loaded.header[1], expected["header"]["cursor_node"]);
    EXPECT_EQ(DescribeRungs(loaded.head.get()), expected["rungs"]);
    json cursor = DescribeLoadCursor(loaded.head.get());
    json want = expected["cursor_after_open"];
    EXPECT_EQ(cursor["on"], want["on"]);
    EXPECT_EQ(cursor["rung_position"], want["rung_position"]);
    EXPECT_EQ(cursor["node_index"], want["node_index"]);
    if (want["on"] == "node") {
      EXPECT_EQ(cursor["type"], want["type"]);
      EXPECT_EQ(cursor["text_id"], want["text_id"]);
    }
    EXPECT_EQ(registered(), countNodesAndLabels(loaded.head.get()));
    expectLinksAgree(loaded.head.get());

    // The reader stands right after the rung list: the unit's type and name follow.
    objstream::Reader rest(std::span<const uint8_t>(file).subspan(loaded.consumed));
    std::string pouType, pouName;
    ASSERT_FALSE(rest.Read(pouType));
    ASSERT_FALSE(rest.Read(pouName));
    EXPECT_EQ(pouType, expected["pou_type"]);
    EXPECT_EQ(pouName, expected["pou_name"]);
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
}

// Saved again, each reference document stores the same values as the reference writer did,
// keeps its cursor and reads back into the same graph.
TEST_F(RungStreamTest, ReferenceDocumentsSaveAsTheyWereStored) {
  for (const char* name : kLadderDocuments) {
    SCOPED_TRACE(name);
    json expected = ReadJson(DocumentPath(std::string(name) + ".json"));
    objstream::Bytes file = ReadBytes(DocumentPath(std::string(name) + ".graph"));
    LoadedLadder loaded = LoadLadder(file, topic);
    ASSERT_FALSE(loaded.error);
    auto cursor = saveload::LoadCursor.lock();
    // Reading registers every node as a terminal listener, a rung's head too, which no editing
    // does: put the heads' flags back to compare with what the reference writer stored.
    for (BlockNode* rung = loaded.head.get(); rung; rung = rung->Next.get()) {
      rung->Head->IsTerminal = false;
    }

    objstream::Bytes body = SaveRungs(*loaded.head, cursor);
    EXPECT_EQ(cursorRungPosition(loaded.head.get(), cursor.get()),
              expected["header"]["cursor_rung"]);
    EXPECT_EQ(saveload::CursorNodeIndex, expected["header"]["cursor_node"]);

    // The same values as the reference stream; it also defines types that no value uses.
    objstream::Reader header(file);
    std::int64_t ignored = 0;
    ASSERT_FALSE(header.Read(ignored));
    ASSERT_FALSE(header.Read(ignored));
    std::span<const uint8_t> reference =
        std::span(file).subspan(header.Consumed(), loaded.consumed - header.Consumed());
    EXPECT_EQ(CanonicalDump(body, false), CanonicalDump(reference, false));

    event::EventRegistry().UnRegister(topic, "", nullptr);
    objstream::Bytes again = documentOf(loaded.header[0], saveload::CursorNodeIndex, body);
    LoadedLadder reloaded = LoadLadder(again, topic);
    ASSERT_FALSE(reloaded.error) << reloaded.error.Message();
    EXPECT_EQ(DescribeRungs(reloaded.head.get()), expected["rungs"]);
    json where = DescribeLoadCursor(reloaded.head.get());
    EXPECT_EQ(where["on"], expected["cursor_after_open"]["on"]);
    EXPECT_EQ(where["node_index"], expected["cursor_after_open"]["node_index"]);
    for (BlockNode* rung = reloaded.head.get(); rung; rung = rung->Next.get()) {
      rung->Head->IsTerminal = false;
    }
    EXPECT_EQ(SaveRungs(*reloaded.head, saveload::LoadCursor.lock()), body);
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
}

// A label's stream is the reference writer's, byte for byte but for the type numbers: the same
// definitions in the same order, the same values, the same length.
TEST_F(RungStreamTest, LabelStreamsMatchTheReference) {
  objstream::Bytes file = ReadBytes(DocumentPath("ladder-fb.graph"));
  objstream::Reader r(file);
  std::int64_t header = 0;
  ASSERT_FALSE(r.Read(header));
  ASSERT_FALSE(r.Read(header));
  RawSelf rung;
  ASSERT_FALSE(r.Read(rung));
  std::size_t compared = 0;
  // Down the list: each rung's labels, then the next rung's stream.
  while (true) {
    objstream::Reader values(rung.bytes);
    std::int64_t id = 0;
    std::string comment;
    ladder_display::ElementPtr frame;
    LinkData graph;
    std::vector<RawSelf> labels;
    ASSERT_FALSE(values.Read(id));
    ASSERT_FALSE(values.Read(comment));
    ASSERT_FALSE(values.Read(frame));
    ASSERT_FALSE(values.Read(graph));
    ASSERT_FALSE(values.Read(labels));
    for (const RawSelf& stored : labels) {
      TxtData label;
      ASSERT_FALSE(label.DecodeSelf(stored.bytes));
      objstream::Bytes ours;
      ASSERT_FALSE(label.EncodeSelf(ours));
      EXPECT_EQ(ours.size(), stored.bytes.size());
      EXPECT_EQ(CanonicalDump(ours, true), CanonicalDump(stored.bytes, true));
      ++compared;
    }
    RawSelf next;
    platform::Error err = values.Read(next);
    if (objstream::IsEndOfStream(err)) {
      break;
    }
    ASSERT_FALSE(err) << err.Message();
    rung = std::move(next);
  }
  std::size_t labels = 0;
  json described = ReadJson(DocumentPath("ladder-fb.json"));
  for (const json& rung : described["rungs"]) {
    labels += rung["labels"].size();
  }
  EXPECT_EQ(compared, labels);
}

// The last rung's stream ends after its labels; every rung before it holds the next one as its
// sixth value.
TEST_F(RungStreamTest, LastRungHoldsNoNextRung) {
  RandomProgram program(7);
  BlockNodePtr head = program.Make(2, 3);
  objstream::Bytes body = SaveRungs(*head, nullptr);
  objstream::Reader r(body);
  RawSelf stream;
  ASSERT_FALSE(r.Read(stream));
  for (int rung = 0; rung < 3; ++rung) {
    objstream::Reader values(stream.bytes);
    std::int64_t id = -1;
    std::string comment;
    ladder_display::ElementPtr frame;
    LinkData graph;
    std::vector<TxtData> labels;
    ASSERT_FALSE(values.Read(id));
    EXPECT_EQ(id, rung);
    ASSERT_FALSE(values.Read(comment));
    ASSERT_FALSE(values.Read(frame));
    ASSERT_FALSE(values.Read(graph));
    ASSERT_FALSE(values.Read(labels));
    RawSelf next;
    platform::Error err = values.Read(next);
    EXPECT_EQ(objstream::IsEndOfStream(err), rung == 2);
    stream = std::move(next);
  }
}

// Programs grown at random save and read back into the same graph, wherever the cursor stands.
// Reading registers every node as a terminal listener, which sets its flag: from the first
// reading on, saving and reading again gives the same bytes.
TEST_F(RungStreamTest, RandomProgramsComeBack) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed);
    BlockNodePtr head = program.Make(1 + int(seed % 6), 2 + int(seed % 15));
    // The cursor on some node of some rung, or on a rung.
    std::vector<std::shared_ptr<node_build::Editable>> places;
    for (BlockNode* rung = head.get(); rung; rung = rung->Next.get()) {
      places.push_back(rung->shared_from_this());
      node_build::ForEachNode(rung->Head, [&](const GraphicNodePtr& n) { places.push_back(n); });
    }
    auto cursor = places[(seed * 7919) % places.size()];
    objstream::Bytes body = SaveRungs(*head, cursor);
    std::int64_t rung = cursorRungPosition(head.get(), cursor.get());
    objstream::Bytes file = documentOf(rung, saveload::CursorNodeIndex, body);

    LoadedLadder loaded = LoadLadder(file, topic);
    ASSERT_FALSE(loaded.error) << loaded.error.Message();
    EXPECT_EQ(DescribeRungs(loaded.head.get()), DescribeRungs(head.get()));
    expectLinksAgree(loaded.head.get());
    EXPECT_EQ(registered(), countNodesAndLabels(head.get()));
    // The cursor comes back on the same place.
    json where = DescribeLoadCursor(loaded.head.get());
    saveload::LoadCursor = cursor;
    EXPECT_EQ(where, DescribeLoadCursor(head.get()));
    objstream::Bytes saved = SaveRungs(*loaded.head, saveload::LoadCursor.lock());
    LoadedLadder again = LoadLadder(documentOf(rung, saveload::CursorNodeIndex, saved), topic);
    ASSERT_FALSE(again.error);
    EXPECT_EQ(SaveRungs(*again.head, saveload::LoadCursor.lock()), saved);
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
}

// Programs made by the randomised ladder editor (insertions, deletions and cursor moves at
// random places, rungs laid out now and then) save and read back into the same graph with the
// cursor in the same place, at many points of their editing.
TEST_F(RungStreamTest, EditedProgramsComeBack) {
  for (unsigned seed : {3u, 1234u, 20240611u}) {
    rungtest::Editor editor(seed);
    testing::internal::CaptureStdout(); // the refusals' lines
    for (int i = 0; i < 2400; ++i) {
      editor.step(i);
      if (node_build::BlockNodePtr rung = editor.cursor().LookupBlock(editor.list());
          rung && i % 7 == 0 && !rung->Pre.expired()) {
        rung->Layout();
      }
      if (i % 200 != 199) {
        continue;
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(i));
      const BlockNodePtr& list = editor.list();
      node_build::EditablePtr cursor = editor.cursor().Get();
      objstream::Bytes body = SaveRungs(*list, cursor);
      const bool onLabel = dynamic_cast<node_build::TxtNode*>(cursor.get()) != nullptr;
      std::int64_t rung = onLabel ? 0 : cursorRungPosition(list.get(), cursor.get());
      LoadedLadder loaded = LoadLadder(documentOf(rung, saveload::CursorNodeIndex, body), topic);
      ASSERT_FALSE(loaded.error) << loaded.error.Message();
      EXPECT_EQ(DescribeRungs(loaded.head.get()), DescribeRungs(list.get()));
      expectLinksAgree(loaded.head.get());
      json where = DescribeLoadCursor(loaded.head.get());
      saveload::LoadCursor = onLabel ? std::shared_ptr<node_build::Editable>(list) : cursor;
      EXPECT_EQ(where, DescribeLoadCursor(list.get()));
      event::EventRegistry().UnRegister(topic, "", nullptr);
    }
    (void)testing::internal::GetCapturedStdout();
  }
}

// The cases of the cursor: on the node at position 2 of rung 2, on a rung, on a label.
TEST_F(RungStreamTest, CursorComesBackWhereItWasSaved) {
  RandomProgram program(3);
  BlockNodePtr head = program.Make(3, 0);
  // Rung 2: head, contact, contact, coil in series.
  BlockNode& second = *head->Next->Next;
  GraphicNodePtr last = second.Head;
  std::vector<GraphicNodePtr> series;
  for (const char* type : {"LD", "LD", "COIL"}) {
    auto n = std::make_shared<GraphicNode>(
        std::make_shared<ladder_display::LD>(type, type, shape::AreaInfo{0, 0, 48, 48, 1}));
    last->Next.push_back(n);
    n->Pre.push_back(last);
    last = n;
    series.push_back(n);
  }
  auto label = std::make_shared<node_build::TxtNode>(ladder_display::Txt(), series[0]);
  second.TxtList.push_back(label);

  struct Case {
    std::shared_ptr<node_build::Editable> cursor;
    std::int64_t header[2];
    const char* on;
  } cases[] = {
      {series[1], {2, 2}, "node"},
      {second.shared_from_this(), {2, -1}, "rung"},
      {label, {0, -1}, "rung"}, // a label's document reopens on the list head
  };
  for (const Case& c : cases) {
    objstream::Bytes body = SaveRungs(*head, c.cursor);
    std::int64_t rung = dynamic_cast<node_build::TxtNode*>(c.cursor.get())
                            ? 0
                            : cursorRungPosition(head.get(), c.cursor.get());
    EXPECT_EQ(rung, c.header[0]);
    EXPECT_EQ(saveload::CursorNodeIndex, c.header[1]);
    LoadedLadder loaded = LoadLadder(documentOf(rung, saveload::CursorNodeIndex, body), topic);
    ASSERT_FALSE(loaded.error);
    json where = DescribeLoadCursor(loaded.head.get());
    EXPECT_EQ(where["on"], c.on);
    EXPECT_EQ(where["rung_position"], c.header[0]);
    EXPECT_EQ(where["node_index"], c.header[1]);
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
  // A node index beyond the rung's nodes finds none: the rung takes the cursor.
  objstream::Bytes body = SaveRungs(*head, nullptr);
  LoadedLadder loaded = LoadLadder(documentOf(2, 40, body), topic);
  ASSERT_FALSE(loaded.error);
  EXPECT_EQ(DescribeLoadCursor(loaded.head.get())["on"], "rung");
  EXPECT_EQ(saveload::LoadCursor.lock(), loaded.head->Next->Next);
}

// Rungs register before their nodes and their nodes before their labels, and the bus asks the
// newest first: a click where a label, its node and the rung overlap goes to the label.
TEST_F(RungStreamTest, LabelsAndNodesAnswerBeforeTheirRung) {
  auto frame = std::make_shared<ladder_display::Block>("Block", "Block1");
  frame->Pos = {0, 0, 1000, 200, 1};
  RungParts parts;
  parts.frame = frame;
  parts.graph = contactAndCoil();
  parts.labels.push_back(
      TxtData{ladder_display::Txt("BOOL", "Start", "ld#0", "empty", {50, 0, 48, 48, 1}), 1, true});
  saveload::ListenerChanName = topic;
  auto rung = std::make_shared<BlockNode>();
  ASSERT_FALSE(rung->DecodeSelf(parts.Stream()));
  auto moves = nodetest::listen(topic, node_build::MoveCursorEvent);
  auto clickAt = [&](double x, double y) {
    moves->payloads.clear();
    event::EventRegistry().Send(topic, node_build::ItemSelectEvent, nodetest::click(x, y));
    return moves->payloads.size() == 1 ? moves->payloads[0] : nullptr;
  };
  EXPECT_EQ(clickAt(60, 10), rung->TxtList.at(0).get());
  node_build::UnRegisterItemSelect(topic, rung->TxtList[0].get());
  EXPECT_EQ(clickAt(60, 10), rung->Head->Next.at(0).get());
  EXPECT_EQ(clickAt(500, 150), rung.get());
}

// A damaged rung after good ones ends the list at the rung before it, withdraws whatever it
// registered and says so in one line; the rungs before it stay.
TEST_F(RungStreamTest, DamagedRungEndsTheList) {
  auto graphWith = [](std::vector<LinkArrow> arrows) {
    LinkData graph = contactAndCoil();
    graph.Arrow = std::move(arrows);
    return graph;
  };
  struct Case {
    const char* what;
    std::function<void(RungParts&)> damage;
  } cases[] = {
      {"cyclic graph",
       [&](RungParts& p) {
         p.graph = graphWith({{0, 1}, {1, 2}, {2, 1}});
       }},
      {"arrow outside the nodes",
       [&](RungParts& p) {
         p.graph = graphWith({{0, 1}, {1, 3}});
       }},
      {"head with a predecessor",
       [&](RungParts& p) {
         p.graph = graphWith({{0, 1}, {2, 0}});
       }},
      {"no nodes", [](RungParts& p) { p.graph = LinkData{}; }},
      {"frame that is no rung frame",
       [](RungParts& p) {
         p.frame = std::make_shared<ladder_display::LD>("Block", "", shape::AreaInfo{});
       }},
      {"no frame", [](RungParts& p) { p.frame = nullptr; }},
      {"next rung that is no rung",
       [](RungParts& p) {
         p.next = objstream::Bytes{1, 2, 3};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RungParts damaged;
    damaged.id = 2;
    damaged.graph = contactAndCoil();
    c.damage(damaged);
    RungParts first;
    first.graph = contactAndCoil();
    first.next = damaged.Stream();
    RungParts head;
    head.id = 0;
    head.graph = contactAndCoil();
    head.next = first.Stream();
    objstream::Bytes body;
    {
      objstream::Writer w;
      ASSERT_FALSE(w.Write(RawSelf{head.Stream()}));
      body = w.Take();
    }
    saveload::ListenerChanName = topic;
    saveload::CursorBlockIndex = 2;
    saveload::CursorNodeIndex = 1;
    testing::internal::CaptureStdout();
    objstream::Reader r(body);
    auto list = std::make_shared<BlockNode>();
    platform::Error err = r.Read(*list);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(err) << err.Message();
    ASSERT_NE(list->Next, nullptr);
    BlockNode* kept = list->Next.get();
    bool nextOnly = std::string(c.what) == "next rung that is no rung";
    if (nextOnly) {
      // The damaged part is only the rung after rung 2: rung 2 itself is kept.
      ASSERT_NE(kept->Next, nullptr);
      kept = kept->Next.get();
    }
    EXPECT_EQ(kept->Next, nullptr);
    EXPECT_EQ(printed.rfind(
                  "Error: Rung list ends after rung " + std::to_string(kept->BlockID) + ": ", 0),
              0u)
        << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_EQ(registered(), countNodesAndLabels(list.get()));
    // The cursor was on the damaged rung: it stands on nothing that is in the document.
    EXPECT_EQ(saveload::LoadCursor.expired(), !nextOnly);
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
  // The list head itself damaged: the list cannot be read, and nothing stays registered.
  RungParts head;
  head.id = 0;
  head.graph = graphWith({{0, 1}, {1, 1}});
  auto list = std::make_shared<BlockNode>();
  saveload::ListenerChanName = topic;
  EXPECT_TRUE(list->DecodeSelf(head.Stream()).Failed());
  EXPECT_EQ(registered(), 0u);
}

// Cut at every byte, or with any byte changed, a small document gives an error or a shorter
// list, never a crash or a hang.
TEST_F(RungStreamTest, DamagedDocumentsNeverBreakTheReader) {
  objstream::Bytes file = ReadBytes(DocumentPath("ladder-one-rung.graph"));
  ASSERT_FALSE(file.empty());
  testing::internal::CaptureStdout();
  std::size_t whole = 0;
  auto tryRead = [&](std::span<const uint8_t> damaged) {
    LoadedLadder loaded = LoadLadder(damaged, topic);
    if (!loaded.error) {
      std::size_t rungs = 0;
      for (const BlockNode* r = loaded.head.get(); r; r = r->Next.get()) {
        ++rungs;
      }
      EXPECT_LE(rungs, 2u);
      whole += rungs == 2;
      EXPECT_EQ(registered(), countNodesAndLabels(loaded.head.get()));
    }
    loaded.head.reset();
    event::EventRegistry().UnRegister(topic, "", nullptr);
  };
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    tryRead(std::span(file).first(cut));
  }
  EXPECT_GT(whole, 0u); // cut after the rung list, the list itself is whole
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (uint8_t change : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xff)}) {
      objstream::Bytes damaged = file;
      damaged[at] ^= change;
      tryRead(damaged);
    }
  }
  testing::internal::GetCapturedStdout();
}

// A program of many rungs nests as deep as it is long; it is written and read without nesting
// calls, and without copying each rung's tail into every rung before it.
TEST_F(RungStreamTest, LongProgram) {
  RandomProgram program(11);
  constexpr int kRungs = 5000;
  BlockNodePtr head = program.Make(kRungs, 1);
  objstream::Bytes body = SaveRungs(*head, head->Next);
  LoadedLadder loaded = LoadLadder(documentOf(1, -1, body), "");
  ASSERT_FALSE(loaded.error) << loaded.error.Message();
  int rungs = 0;
  for (const BlockNode* r = loaded.head.get(); r; r = r->Next.get()) {
    EXPECT_EQ(r->BlockID, rungs);
    ++rungs;
  }
  EXPECT_EQ(rungs, kRungs + 1);
  EXPECT_EQ(saveload::LoadCursor.lock(), loaded.head->Next);
  EXPECT_EQ(DescribeRungs(loaded.head.get()), DescribeRungs(head.get()));
  event::EventRegistry().UnRegister("", "", nullptr);
}

TEST_F(RungStreamTest, RungWithoutHeadOrFrameIsNotWritten) {
  RandomProgram program(5);
  BlockNodePtr head = program.Make(2, 2);
  head->Next->Next->Head.reset();
  objstream::Writer w;
  EXPECT_TRUE(w.Write(*head).Failed());
  EXPECT_TRUE(w.Data().empty());
  head = program.Make(1, 1);
  head->Next->Item.reset();
  EXPECT_TRUE(w.Write(*head).Failed());
}

} // namespace
