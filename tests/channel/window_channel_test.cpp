// The diagram window channel: the replies of WinChannel with their markers and failure paths,
// the request table of the reading side (field rules, number reading, the unknown-request path),
// and the window a connection owns.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channel/win_channel.h"
#include "graph/event/event.h"
#include "graph/shape/shape.h"
#include "graph/stream_types.h"
#include "platform/numtext.h"
#include "support/fake_ws.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeWs;

// Upper limit for waits on the writer's thread. The polling loop at the end leaves as soon as its
// condition holds, so a passing run does not spend these seconds.
constexpr auto kWait = 20s;
const std::string kTopic = "/ladder-diagram/unit";

// Everything that reached it, as "name payload" texts.
class Recorder final : public event::ListenerBase {
public:
  // Appends at once, so seen keeps the order of delivery. The topic is left out of the text, which
  // is enough because recordOn registers a recorder on kTopic alone.
  bool Update(const std::string&, const std::string& name,
              const event::EventPtr& payload) override {
    seen.push_back(name + " " + describe(payload));
    return true;
  }
  // Turns a payload into comparable text by trying one kind after another. The null check comes
  // first, so a missing payload ("-") differs from an empty text ("Text{}"). A kind not listed
  // gives "other", which makes a wrong payload show up in a comparison. A drag of Local:a1 to 12.5
  // and 40 reads "Drag{Local:a1,12.5,40}".
  static std::string describe(const event::EventPtr& payload) {
    if (!payload) {
      return "-";
    }
    if (const auto* t = shape::PayloadAs<shape::Text>(payload)) {
      return "Text{" + t->Txt + "}";
    }
    if (const auto* p = shape::PayloadAs<shape::Point>(payload)) {
      return "Point{" + platform::FormatNumber(p->X) + "," + platform::FormatNumber(p->Y) + "}";
    }
    if (const auto* i = shape::PayloadAs<shape::Input>(payload)) {
      return "Input{" + i->Id + "," + i->Value + "}";
    }
    if (const auto* d = shape::PayloadAs<shape::DragInfo>(payload)) {
      return "Drag{" + d->Id + "," + platform::FormatNumber(d->Pos.X) + "," +
             platform::FormatNumber(d->Pos.Y) + "}";
    }
    return "other";
  }
  std::vector<std::string> seen;
};

// One connection's writer on a fake page.
struct Page {
  // Ends the writer even when a failed ASSERT leaves the test early. After finish() this is a
  // second Finish on the same writer, so Finish has to bear being repeated.
  ~Page() { writer->Finish(); }
  // Messages are written on another thread, so the order matters: end the queue, wait until the
  // page is closed, and only then read. Reading earlier could miss messages still waiting to be
  // written.
  std::vector<std::string> finish() {
    writer->Finish();
    EXPECT_TRUE(ws->waitClosed(kWait));
    return ws->written();
  }
  // Has to stay above writer: members are initialised in the order they are declared, and the
  // writer starts on this connection.
  std::shared_ptr<FakeWs> ws = std::make_shared<FakeWs>();
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(ws);
};

class WindowChannel : public ::testing::Test {
protected:
  // Runs before each test, so the registration has to bear repeated calls in one process.
  void SetUp() override { graph::RegisterStreamTypes(); }
  // The registry is shared by the whole process, so listeners left here would reach the next test.
  // An empty name with a null listener clears the whole topic. Only kTopic is cleared; a test that
  // uses another topic must clear that one itself.
  void TearDown() override { event::EventRegistry().UnRegister(kTopic, "", nullptr); }

  // A channel of the page registered on the topic, as the connection registers it.
  std::shared_ptr<channel::WinChannel> channelOn(Page& page, const std::string& topic = kTopic) {
    // The end and the registrations below must name the same topic, because a reply with empty
    // data ends the topic through this object and the rows then expect no listener left on it.
    auto end = std::make_shared<channel::TopicEnd>(topic);
    auto ch = std::make_shared<channel::WinChannel>(page.writer, end);
    for (const char* name : channel::kWinChannelEvents) {
      event::EventRegistry().Register(topic, name, ch, false);
    }
    return ch;
  }
  // One recorder serves all the names, so seen also shows the order between events of different
  // names.
  std::shared_ptr<Recorder> recordOn(const std::vector<std::string>& names) {
    auto r = std::make_shared<Recorder>();
    for (const std::string& name : names) {
      event::EventRegistry().Register(kTopic, name, r, false);
    }
    return r;
  }
};

event::EventPtr text(const std::string& t) {
  return shape::MakePayload(shape::Text{t});
}

// Used in the reply rows as a payload of the wrong kind, which must be ignored without a message
// or a report.
event::EventPtr point() {
  return shape::MakePayload(shape::Point{1, 2});
}

// One call of Update and all its visible results: the exact messages in order, the exact standard
// output, and whether the topic is emptied.
struct ReplyCase {
  std::string name;
  event::EventPtr payload;
  std::vector<std::string> written;
  std::string printed;
  bool topicEnds;
};

TEST_F(WindowChannel, EveryReplyRow) {
  shape::VarDefList one{platform::List<shape::LocalCmd>({{"in#0", "a<b", "BOOL"}})};
  shape::TextInfo lost;
  // JSON has no NaN, so this list is of the right kind but cannot be written as text. It reaches
  // the empty-data path through a failed marshal and therefore prints two lines, where an empty
  // text prints one.
  lost.Position.X = std::nan("");
  shape::DisplayList unwritable{platform::List<shape::DisplayCmd>({shape::Primitive(lost)})};
  const std::vector<ReplyCase> cases = {
      {"senddisplaylist",
       shape::MakePayload(shape::DisplayList{}),
       {"dsprnull", "eofr"},
       "",
       false},
      {"inlist",
       shape::MakePayload(one),
       {R"(inlr[{"id":"in#0","name":"a\u003cb","type":"BOOL"}])", "eofr"},
       "",
       false},
      {"outlist",
       shape::MakePayload(shape::VarDefList{platform::List<shape::LocalCmd>({})}),
       {"oulr[]", "eofr"},
       "",
       false},
      {"inoutlist", shape::MakePayload(one), {"iolr" + one.GetData(), "eofr"}, "", false},
      {"locallist", shape::MakePayload(one), {"lolr" + one.GetData(), "eofr"}, "", false},
      {"pouname", text("Motor"), {"pnarMotor", "eofr"}, "", false},
      {"poutype", text("Program"), {"pourProgram", "eofr"}, "", false},
      // An empty unit name or type is an answer like any other.
      {"pouname", text(""), {"pnar", "eofr"}, "", false},
      {"poutype", text(""), {"pour", "eofr"}, "", false},
      {"getblockpos", text("headtail"), {"gbprheadtail", "eofr"}, "", false},
      {"getgraphmode", text("FBD"), {"gmgrFBD", "eofr"}, "", false},
      {"newgraph", text("a"), {"newra", "eofr"}, "", false},
      {"opengraph", text("b"), {"opnrb", "eofr"}, "", false},
      {"esc", nullptr, {"escr"}, "", false},
      {"line", nullptr, {"dslr"}, "", false},
      {"destroywin", nullptr, {"destroywin"}, "", false},
      {"insert", text("fb"), {"istr"}, "", false},
      // Empty data: the row's report, nothing written, and the window's topic ends.
      {"senddisplaylist",
       shape::MakePayload(unwritable),
       {},
       "Marshal failed: json: unsupported value: NaN\nError: WinChannel get data failed\n",
       true},
      {"getblockpos", text(""), {}, "Error: block pos get data failed\n", true},
      {"getgraphmode", text(""), {}, "Error: set newgraphmode failed\n", true},
      {"newgraph", text(""), {}, "Error:  new graph file failed\n", true},
      {"opengraph", text(""), {}, "Error: open graph file failed\n", true},
      {"selectfb", text(""), {}, "Error: select fb data failed\n", true},
      // Payloads the reply does not read: an unknown request named like the reply.
      {"pouname", point(), {}, "", false},
      {"senddisplaylist", point(), {}, "", false},
      {"inlist", text("x"), {}, "", false},
      {"esc", point(), {}, "", false},
      {"insert", point(), {}, "", false},
      {"selectfb", point(), {}, "", false},
      {"ItemSelect", nullptr, {}, "Error: Action not supported11 ItemSelect\n", false},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name + " " + Recorder::describe(c.payload));
    // Each row needs its own page, since finish() closes the connection.
    Page page;
    auto ch = channelOn(page);
    testing::internal::CaptureStdout();
    // Update is called directly and not through the registry, so its result can be checked: it is
    // true in every row, including those that fail or ignore the payload.
    EXPECT_TRUE(ch->Update(kTopic, c.name, c.payload));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.printed);
    // 16 is one registration for each name in kWinChannelEvents and changes with that list. Empty
    // data ends the topic on the calling thread, so no waiting is needed before the count.
    EXPECT_EQ(event::EventRegistry().CountTopic(kTopic), c.topicEnds ? 0u : 16u);
    EXPECT_EQ(page.finish(), c.written);
    // Without this the channel of this row would stay registered, and the next row would count 32
    // instead of 16.
    event::EventRegistry().UnRegister(kTopic, "", nullptr);
  }
}

// The channel answers "istr" and then sends a second event named "insert" plus the text, so "ld"
// becomes "insertld". The listener below queues its drawing during that call, so forwarding first
// would put "dspr" ahead of "istr".
TEST_F(WindowChannel, InsertIsAcknowledgedBeforeItIsForwarded) {
  Page page;
  auto ch = channelOn(page);
  // The document draws when the forwarded insert reaches it.
  struct Document final : event::ListenerBase {
    explicit Document(Page& p) : page(p) {}
    bool Update(const std::string&, const std::string& name, const event::EventPtr&) override {
      (void)page.writer->SendWithEnd("dspr[" + name + "]", "eofr");
      return true;
    }
    Page& page;
  };
  auto doc = std::make_shared<Document>(page);
  event::EventRegistry().Register(kTopic, "insertld", doc, false);
  event::EventRegistry().Register(kTopic, "insertfb", doc, false);
  event::EventRegistry().Send(kTopic, "insert", text("ld"));
  event::EventRegistry().Send(kTopic, "insert", text("fb"));
  event::EventRegistry().Send(kTopic, "selectfb", text("Local:x1"));
  // The selectfb reply is its marker alone; the text Local:x1 is not sent back.
  EXPECT_EQ(page.finish(), (std::vector<std::string>{"istr", "dspr[insertld]", "eofr", "istr",
                                                     "dspr[insertfb]", "eofr", "setr", "eofr"}));
}

// Two windows of one page, drawing from two threads: a display list and its marker are never
// parted, and every message arrives whole.
TEST_F(WindowChannel, TwoChannelsOnOneConnectionKeepEachReplyWhole) {
  Page page;
  const std::string other = kTopic + "-2";
  auto a = channelOn(page);
  auto b = channelOn(page, other);
  constexpr int kTimes = 1000;
  // The label goes into Id and the counter into Str, so each written list tells which thread drew
  // it and as which number.
  auto draw = [](const std::string& topic, const std::string& label) {
    for (int i = 0; i < kTimes; ++i) {
      shape::TextInfo t;
      t.Id = label;
      t.Str = std::to_string(i);
      shape::DisplayList list{platform::List<shape::DisplayCmd>({shape::Primitive(t)})};
      event::EventRegistry().Send(topic, "senddisplaylist", shape::MakePayload(std::move(list)));
    }
  };
  std::thread first(draw, kTopic, "a");
  std::thread second(draw, other, "b");
  // Both threads must be done before finish(), which ends the writer; a list sent later would be
  // missing from the count.
  first.join();
  second.join();
  std::vector<std::string> written = page.finish();
  // TearDown clears only kTopic, so the second topic is cleared here.
  event::EventRegistry().UnRegister(other, "", nullptr);
  // Two threads draw 1000 lists each, and each list takes two messages: 4000 in all.
  ASSERT_EQ(written.size(), 4u * kTimes);
  // The number expected next from each window. The text searched for includes the closing quote,
  // so 1 does not match 10.
  int next[2] = {0, 0};
  // Steps over pairs: even places hold a list and odd places its marker. Two lists mixed as
  // "dspr", "dspr", "eofr", "eofr" would fail at index 1.
  for (std::size_t i = 0; i < written.size(); i += 2) {
    ASSERT_EQ(written[i].substr(0, 4), "dspr") << i;
    ASSERT_EQ(written[i + 1], "eofr") << i;
    int who = written[i].find(R"("id":"a")") != std::string::npos ? 0 : 1;
    // Each window's lists arrive in the order it drew them.
    EXPECT_NE(written[i].find(R"("str":")" + std::to_string(next[who]++) + "\""),
              std::string::npos);
  }
  EXPECT_EQ(next[0], kTimes);
  EXPECT_EQ(next[1], kTimes);
}

// ---- the reading side ----

TEST(WindowPath, TheDocumentPathIsEverythingBetweenTopicAndState) {
  struct Case {
    std::string path;
    std::vector<std::string> parts;
  };
  // The split is at the first and the last "&", so those inside the path stay. In
  // "/ladder-diagram/3&&&&x" the outer two of the four are used up, which leaves "&&" as the path
  // and "x" as the state.
  const std::vector<Case> cases = {
      {"/ladder-diagram/3&/srv/plc/pump.graph&old",
       {"/ladder-diagram/3", "/srv/plc/pump.graph", "old"}},
      {"/ladder-diagram/3&/srv/R&D/a&b.graph&new",
       {"/ladder-diagram/3", "/srv/R&D/a&b.graph", "new"}},
      {"/ladder-diagram/3&&", {"/ladder-diagram/3", "", ""}},
      {"/ladder-diagram/3&&&&x", {"/ladder-diagram/3", "&&", "x"}},
  };
  for (const Case& c : cases) {
    auto split = channel::SplitWindowPath(c.path);
    ASSERT_TRUE(split) << c.path;
    EXPECT_EQ((std::vector<std::string>{split->Topic, split->DocumentPath, split->State}), c.parts);
  }
  // Two separate "&" are needed; with one or none there is no result, not a partly filled one.
  EXPECT_FALSE(channel::SplitWindowPath("/ladder-diagram/3&pump.graph"));
  EXPECT_FALSE(channel::SplitWindowPath("/ladder-diagram/3"));
}

class WindowRequests : public WindowChannel {
protected:
  // The session goes first, while the page and its writer still exist, and takes its own
  // registrations along. The base then clears what the test itself registered.
  void TearDown() override {
    session.reset();
    WindowChannel::TearDown();
  }
  void handle(const std::string& message) { session->Handle(message); }

  // The order of these members matters: doc is made from dir, and the session from doc and the
  // writer of page.
  testsupport::TempDir dir;
  std::string doc = dir.file("unit.graph");
  Page page;
  std::unique_ptr<channel::WindowSession> session = std::make_unique<channel::WindowSession>(
      channel::WindowPath{kTopic, doc, "new"}, page.writer);
};

struct RequestCase {
  std::string request;
  // What reached the topic's listeners, or nothing.
  std::string event;
  std::string printed;
};

TEST_F(WindowRequests, FieldsPayloadsAndNumbers) {
  // The list also holds names that no row expects to arrive, such as "refq", "nothing" and the
  // empty one, so a request forwarded under its raw name would be noticed.
  auto recorder = recordOn({"insert", "selectfb", "delete", "edit", "moveblock", "dragmove",
                            "dragend", "mousedown", "mousemove", "mouseup", "line", "esc", "resize",
                            "selectinput", "destroywin", "refq", "nothing", ""});
  const std::string shortLine = "Error: window request without its fields: ";
  // Surplus fields are dropped, but the value of edtq is all that follows the id:
  // "edtq/ld#0/a/b//" gives "a/b//". Text that is no number reads as 0, even " 1" with its space,
  // while 0x1p4 is 16 and 1_000 is 1000. In "dgeq/x/-3e2/9&&" x gives 0, -3e2 gives -300, the 9 is
  // dropped and the id is empty. The selectinput row is both sent on and reported as unknown.
  const std::vector<RequestCase> cases = {
      {"istq/ld", "insert Text{ld}", ""},
      {"istq/ld/extra", "insert Text{ld}", ""},
      {"istq/", "", shortLine + "istq/\n"},
      {"istq", "", shortLine + "istq\n"},
      {"setq/Local:/x/lib.def3", "selectfb Text{Local:/x/lib.def3}", ""},
      {"setq", "", shortLine + "setq\n"},
      {"delq", "delete -", ""},
      {"edtq/ld#0/a/b//", "edit Input{ld#0,a/b//}", ""},
      {"edtq/ld#0/", "edit Input{ld#0,}", ""},
      {"edtq/ld#0", "", shortLine + "edtq/ld#0\n"},
      {"mvbq/below", "moveblock Text{below}", ""},
      {"mvbq", "", shortLine + "mvbq\n"},
      {"dgmq/12.5/40&&Local:a1&&rest", "dragmove Drag{Local:a1,12.5,40}", ""},
      {"dgeq/x/-3e2/9&&", "dragend Drag{,0,-300}", ""},
      {"dgmq/1&&id", "", shortLine + "dgmq/1&&id\n"},
      {"dgmq/1/2", "", shortLine + "dgmq/1/2\n"},
      {"mousedown/0x1p4/1_000", "mousedown Point{16,1000}", ""},
      {"mousemove/inf/-Infinity", "mousemove Point{+Inf,-Inf}", ""},
      {"mouseup/ 1/2 ", "mouseup Point{0,0}", ""},
      {"mouseup/1", "", shortLine + "mouseup/1\n"},
      {"resize/wide/600", "resize Point{0,600}", ""},
      {"dslq", "line -", ""},
      {"escq", "esc -", ""},
      {"refq/a/b", "", ""},
      {"refq/a", "", shortLine + "refq/a\n"},
      {"destroywin", "", ""},
      {"selectinput/10/20", "selectinput Point{10,20}",
       "Error: Unknown event: [selectinput 10 20]\n"},
      {"nothing/1", "", "Error: Unknown event: [nothing 1]\n"},
      {"/", "", "Error: Unknown event: [ ]\n"},
      {"ISTQ/ld/1", "", "Error: Unknown event: [ISTQ ld 1]\n"},
      // Request texts are printed on one line, whatever they hold.
      {"nothing/a\nR: x\x1b", "", "Error: Unknown event: [nothing a\\nR: x\\x1b]\n"},
      {"dgmq/1\r\n&&id", "", shortLine + "dgmq/1\\r\\n&&id\n"},
      // Requests that need a document, before there is one; the fields are checked first.
      {"save", "", "Can not find ladder data in window\n"},
      {"gbpq", "", "Can not find ladder data in window\n"},
      {"pouq/x", "", "Can not find ladder data in window\n"},
      {"pnaq/x", "", "Can not find ladder data in window\n"},
      {"inlq/add/x", "", "Can not find ladder data in window\n"},
      {"lolq", "", shortLine + "lolq\n"},
      {"pnaq", "", shortLine + "pnaq\n"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.request);
    // The recorder is shared by all rows, so what earlier requests left has to go first.
    recorder->seen.clear();
    testing::internal::CaptureStdout();
    handle(c.request);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    std::vector<std::string> want;
    if (!c.event.empty()) {
      want.push_back(c.event);
    }
    EXPECT_EQ(recorder->seen, want);
  }
}

TEST_F(WindowRequests, ASecondDocumentReplacesTheFirstWhole) {
  handle("newq/ladder");
  // A weak pointer, so that the test itself does not keep the window alive and expiry shows that
  // nobody else does.
  std::weak_ptr<widget::Window> first = session->CurrentWindow();
  ASSERT_FALSE(first.expired());
  // The count with one document open. After two replacements it must be the same; a listener left
  // by an earlier window would raise it.
  std::size_t registered = event::EventRegistry().CountTopic(kTopic);
  handle("istq/ld");
  handle("opnq/ladder");
  // The first window, its document and its nodes are gone, and off the topic.
  EXPECT_TRUE(first.expired());
  ASSERT_NE(session->Document(), nullptr);
  EXPECT_EQ(session->Document()->GetPOUName(), "unit");
  handle("newq/default");
  EXPECT_EQ(event::EventRegistry().CountTopic(kTopic), registered);
  handle("resize/800/600");
  handle("istq/ld");
  // A window left on the topic would also draw on the resize and the last insert, which would push
  // the number of lists above three.
  std::vector<std::string> written = page.finish();
  // The first window's insert, the resize and the last insert: one display list each.
  EXPECT_EQ(std::count_if(written.begin(), written.end(),
                          [](const std::string& m) { return m.rfind("dspr", 0) == 0; }),
            3);
}

TEST_F(WindowRequests, NewDocumentsAreSavedAtOnceUnlessDefault) {
  handle("newq/default");
  EXPECT_FALSE(std::filesystem::exists(doc));
  handle("newq/ladder");
  // file_size throws when the file does not exist, so this also fails if nothing was saved.
  EXPECT_GT(std::filesystem::file_size(doc), 0u);
  handle("gmgq");
  EXPECT_EQ(page.finish(), (std::vector<std::string>{"gmgrLadder", "eofr"}));
}

// The type is everything after the field name, slashes included. An unknown action such as bogus
// changes nothing but is still answered with the current list. An empty name gives the bare marker
// "pnar".
TEST_F(WindowRequests, ValuesMayHoldSlashesAndAnEmptyNameIsAnAnswer) {
  handle("newq/ladder");
  handle("lolq/add/x");
  handle("lolq/chg/local#0#type/ARRAY [0..1] OF A/B");
  handle("lolq/bogus/local#0");
  handle("pnaq/");
  handle("pouq/default");
  EXPECT_EQ(page.finish(),
            (std::vector<std::string>{
                R"(lolr[{"id":"local#0","name":"???","type":"???"}])", "eofr",
                R"(lolr[{"id":"local#0","name":"???","type":"ARRAY [0..1] OF A/B"}])", "eofr",
                R"(lolr[{"id":"local#0","name":"???","type":"ARRAY [0..1] OF A/B"}])", "eofr",
                "pnar", "eofr", "pourFunction Block", "eofr"}));
}

TEST_F(WindowRequests, TheEndOfTheConnectionLeavesNothingRegistered) {
  handle("newq/ladder");
  handle("istq/ld");
  std::weak_ptr<widget::Window> window = session->CurrentWindow();
  session.reset();
  EXPECT_TRUE(window.expired());
  // Checked before TearDown clears the topic, so the zero is the work of the session's own end.
  EXPECT_EQ(event::EventRegistry().CountTopic(kTopic), 0u);
}

// A page that has gone: the reply fails on the writer's thread and ends the window's topic,
// and a later document stays without its channel.
TEST_F(WindowRequests, AFailedWriteEndsTheTopic) {
  // The callback holds its own copy of the topic's end and not the session, since it runs on the
  // writer's thread.
  page.writer->OnFailure(
      [end = session->TopicEnding()](platform::WritePart, const platform::Error&) { end->End(); });
  page.ws->hangUp();
  handle("escq");
  // handle only queues the reply, and the failure comes later on the other thread, so the end has
  // to be waited for.
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!session->TopicEnding()->Ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(session->TopicEnding()->Ended());
  EXPECT_EQ(event::EventRegistry().CountTopic(kTopic), 0u);
  handle("newq/default");
  // The document is still created after the topic has ended, but no channel is registered again
  // for its display lists.
  EXPECT_EQ(event::EventRegistry().Count(kTopic, "senddisplaylist"), 0u);
  EXPECT_NE(session->Document(), nullptr);
}

} // namespace
