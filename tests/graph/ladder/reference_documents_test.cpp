// The reference documents built again with the ladder document's own commands, as their
// descriptions say they were made: the rungs, labels, text-id table and cursor must be those the
// reference describes, in the document and after its rung list is stored and read back.
#include <functional>
#include <string>

#include "graph/ladder_FB/library.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/save_load_state.h"
#include "graph/node_build/stored_graph.h"
#include "ladder_session.h"

namespace laddertest {
namespace {

using storedtest::json;
namespace saveload = node_build::saveload;

// Adds to Session what stored documents need: the stream types, a function-block library, and
// helpers that fail the test when a command does not take. The library and the saved cursor index
// are namespace-level state that outlives one test, hence the resets around it.
class ReferenceDocuments : public Session {
public:
  void SetUp() override {
    graph::RegisterStreamTypes();
    ladder_FB::ResetLibrary();
    library = std::string(PLC_FIXTURES_DIR) + "/objstream/defs/small.def";
    ladder_FB::LocalFBRefresh(library);
    Session::SetUp();
    resize(800, 600);
  }
  void TearDown() override {
    Session::TearDown();
    ladder_FB::ResetLibrary();
    saveload::Reset();
  }

  // A null target is a fatal failure, but it returns from this helper alone; the script runs on
  // until the HasFailure check after the build.
  void cursorOn(const event::EventPtr& target) {
    ASSERT_TRUE(target);
    send("MoveCursor", target);
  }
  // An insertion the document must accept: it redraws.
  void insert(const std::string& command, const std::string& paletteId = "") {
    // Without a palette id the event carries no payload; with one, the id travels as a Text
    // payload. A refused insertion draws no list, so the count of 1 separates accepted from
    // refused, and the printed reason goes into the message.
    auto shown = paletteId.empty() ? send(command) : text(command, paletteId);
    EXPECT_EQ(shown.size(), 1u) << command << " printed " << printed;
  }

  // Path of the definition file, and also the stem of the palette ids: appending 1 or 3 names the
  // entry that insertfb places.
  std::string library;
};

TEST_F(ReferenceDocuments, BuiltWithTheCommandsTheyAreTheReference) {
  struct Case {
    const char* name;
    std::function<void(ReferenceDocuments&)> build;
  } cases[] = {
      {"ladder-one-rung",
       [](ReferenceDocuments& t) {
         t.insert("insertld");
         t.edit("ld#0", "Start");
         t.insert("insertcoil");
         t.edit("coil_#1", "Motor");
       }},
      {"ladder-branch",
       [](ReferenceDocuments& t) {
         // A contact goes before the contact the cursor is on; a coil only ends a path.
         t.insert("insertldn");
         t.edit("ldn#0", "Stop");
         t.insert("insertld");
         t.edit("ld#1", "Start");
         // ld#1 went in front of ldn#0 and took the cursor, so the cursor has to return to the
         // path's end before the coil.
         t.cursorOn(t.node("ldn#0"));
         t.insert("insertcoil");
         t.edit("coil_#2", "Motor");
         t.cursorOn(t.node("ld#1"));
         t.insert("insertor");
         t.edit("or_#3", "Motor");
         t.insert("insertblock");
         t.insert("insertld");
         t.edit("ld#4", "Auto");
         // One branch takes two numbers, 5 for branchF_ and 6 for branchS_, so the next coil is
         // number 7.
         t.insert("insertnewbranch");
         t.cursorOn(t.node("branchF_#5"));
         t.insert("insertcoil");
         t.edit("coil_#7", "Lamp");
         t.cursorOn(t.node("branchS_#6"));
         t.insert("insertcoils");
         t.edit("coils_#8", "Horn");
         // Ends on a rung rather than a node, so the stored position comes straight from its
         // BlockID, 2.
         t.cursorOn(t.rung(2));
       }},
      {"ladder-three-rungs",
       [](ReferenceDocuments& t) {
         t.insert("insertld");
         t.edit("ld#0", "A");
         t.insert("insertcoil");
         t.edit("coil_#1", "X");
         t.insert("insertblock");
         t.insert("insertldn");
         t.edit("ldn#2", "B");
         t.insert("insertcoils");
         t.edit("coils_#3", "Y");
         t.insert("insertblock");
         t.insert("insertld");
         t.edit("ld#4", "C");
         // Lands before ld#4 and takes the cursor, so coilr_#6 needs the cursor back on ld#4, the
         // end of the path.
         t.insert("insertld");
         t.edit("ld#5", "D");
         t.cursorOn(t.node("ld#4"));
         t.insert("insertcoilr");
         t.edit("coilr_#6", "Y");
         t.cursorOn(t.node("ld#4"));
       }},
      {"ladder-fb",
       [](ReferenceDocuments& t) {
         // The block uses up numbers 0 to 6, the last figure in ids such as FB_IN#1#2, so the
         // contact after it is ld#7 and the coil coil_#8.
         t.insert("insertfb", t.library + "1");
         t.insert("insertld");
         t.edit("ld#7", "Start");
         t.cursorOn(t.node("FB_NAME#0#0"));
         t.insert("insertcoil");
         t.edit("coil_#8", "Motor");
         t.edit("FB_IN#1#2", "Sensor");
         t.edit("FB_IN#2#3", "0.5");
         t.edit("FB_OUT#1#4", "Done");
         t.edit("FB_INOUT_IN#0#6", "Counter");
         t.insert("insertblock");
         t.insert("insertfb", t.library + "3");
         t.edit("Function_Ret#0#10", "Speed");
         t.edit("FB_IN#1#11", "Raw");
         t.edit("FB_IN#2#12", "2.5");
         // A label is neither a rung nor a graphic node, so position below stays 0 for this
         // document.
         t.cursorOn(t.label("FB_NAME#0#0"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(std::string("/a/b/") + c.name + ".graph");
    resize(800, 600);
    c.build(*this);
    // The build returns nothing, so its failures are picked up here, before a half-built document
    // is compared. HasFailure covers the whole test: a mismatch in an earlier document stops the
    // loop here too.
    ASSERT_FALSE(HasFailure());
    json expected = storedtest::ReadJson(storedtest::DocumentPath(std::string(c.name) + ".json"));
    EXPECT_EQ(storedtest::DescribeRungs(doc->ListHead.get()), expected["rungs"]);
    EXPECT_EQ(json(doc->InputIdx), expected["input_idx"]);

    // Stored and read back as a document is.
    node_build::EditablePtr cursor = doc->Cursor.Get();
    // Keep the save ahead of the reads of CursorNodeIndex, in the check and in the header below.
    objstream::Bytes body = storedtest::SaveRungs(*doc->ListHead, cursor);
    std::int64_t position = 0;
    if (auto rung = std::dynamic_pointer_cast<BlockNode>(cursor)) {
      position = rung->BlockID;
    } else if (auto n = std::dynamic_pointer_cast<GraphicNode>(cursor)) {
      position = node_build::GetParentBlock(*n, doc->ListHead)->BlockID;
    }
    EXPECT_EQ(position, expected["header"]["cursor_rung"]);
    EXPECT_EQ(saveload::CursorNodeIndex, expected["header"]["cursor_node"]);
    // Laid out and drawn once, the stored values are the reference's, geometry included.
    objstream::Bytes reference =
        storedtest::ReadBytes(storedtest::DocumentPath(std::string(c.name) + ".graph"));
    {
      objstream::Reader r(reference);
      std::int64_t skip = 0;
      ASSERT_FALSE(r.Read(skip));
      ASSERT_FALSE(r.Read(skip));
      // The reference starts with two integers, the same pair the header below writes. Subtracting
      // this offset from the one after the next read cuts out exactly the bytes of the rung list.
      std::size_t start = r.Consumed();
      storedtest::SkippedValue rungs;
      ASSERT_FALSE(r.Read(rungs));
      EXPECT_EQ(storedtest::CanonicalDump(body, false),
                storedtest::CanonicalDump(std::span(reference).subspan(start, r.Consumed() - start),
                                          false));
    }
    objstream::Writer header;
    ASSERT_FALSE(header.Write(position));
    ASSERT_FALSE(header.Write(saveload::CursorNodeIndex));
    objstream::Bytes file = header.Take();
    file.insert(file.end(), body.begin(), body.end());
    // A topic of its own keeps the reopened copy's listeners apart from those of the document
    // still open on topic.
    storedtest::LoadedLadder loaded = storedtest::LoadLadder(file, topic + "&reopened");
    ASSERT_FALSE(loaded.error) << loaded.error.Message();
    EXPECT_EQ(storedtest::DescribeRungs(loaded.head.get()), expected["rungs"]);
    json where = storedtest::DescribeLoadCursor(loaded.head.get());
    json want = expected["cursor_after_open"];
    EXPECT_EQ(where["on"], want["on"]);
    EXPECT_EQ(where["rung_position"], want["rung_position"]);
    EXPECT_EQ(where["node_index"], want["node_index"]);
    event::EventRegistry().UnRegister(topic + "&reopened", "", nullptr);
  }
}

} // namespace
} // namespace laddertest
