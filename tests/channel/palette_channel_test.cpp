// The reply side of the page and palette channels: what reaches each page, how empty data ends
// the shared topic, and how a failed write ends only the channels of its own connection; a
// page's channel is in place before the page sees its connection open.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "channel/fb_channel.h"
#include "channel/reply.h"
#include "channel/ws_channel.h"
#include "graph/event/event.h"
#include "graph/shape/shape.h"
#include "support/fake_ws.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeWs;

constexpr auto kWait = 20s;

// One page connection as its endpoint sets it up: a writer, and the connection's own channels
// on the shared topic.
struct Page {
  explicit Page(const char* topic) : own(topic, *writer) {}
  ~Page() {
    own.End();
    writer->Finish();
  }

  // Everything queued for the page, once the writer has written it; the page takes no more.
  std::vector<std::string> finish() {
    writer->Finish();
    EXPECT_TRUE(ws->waitClosed(kWait));
    return ws->written();
  }

  std::shared_ptr<FakeWs> ws = std::make_shared<FakeWs>();
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(ws);
  channel::OwnChannels own;
};

std::unique_ptr<Page> palette() {
  auto page = std::make_unique<Page>("fblist");
  for (const char* name : {"listfb", "showfb", "showfbdoc"}) {
    page->own.Register(name, std::make_shared<channel::FbChannel>(page->writer));
  }
  return page;
}

std::unique_ptr<Page> windowNames() {
  auto page = std::make_unique<Page>("ws");
  page->own.Register("createchannel", std::make_shared<channel::WsChannel>(page->writer));
  return page;
}

// Waits until the topic holds n channels (a failure path runs on the writer's thread).
bool topicHolds(const char* topic, std::size_t n) {
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (event::EventRegistry().CountTopic(topic) != n) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Standard output sent to a file that can be read while another thread still prints into it:
// the reads open the file afresh, so the printing side's position is never moved.
class StdoutFile {
public:
  StdoutFile() : saved_(dup(1)), file_(std::fopen(dir_.file("stdout").c_str(), "wb")) {
    std::fflush(stdout);
    dup2(fileno(file_), 1);
  }
  ~StdoutFile() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    std::fclose(file_);
  }
  StdoutFile(const StdoutFile&) = delete;
  StdoutFile& operator=(const StdoutFile&) = delete;

  // What was printed, once it holds the number of lines or the wait is over.
  std::string waitLines(std::size_t lines) {
    auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
      std::string text = testsupport::readFile(dir_.file("stdout"));
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines ||
          std::chrono::steady_clock::now() > deadline) {
        return text;
      }
      std::this_thread::sleep_for(1ms);
    }
  }

private:
  testsupport::TempDir dir_;
  int saved_;
  std::FILE* file_;
};

class PaletteChannel : public ::testing::Test {
protected:
  void TearDown() override {
    event::EventRegistry().UnRegister("fblist", "", nullptr);
    event::EventRegistry().UnRegister("ws", "", nullptr);
  }
};

TEST_F(PaletteChannel, RepliesToEveryConnectionWithTheirMarkers) {
  auto a = palette();
  auto b = palette();
  event::EventRegistry().Send("fblist", "showfbdoc",
                              shape::MakePayload(shape::Text{"Copy(IN := ); "}));
  shape::FBList list{platform::List<shape::FBCmd>({{"Local:p", "p1", "FB", "A<B"}})};
  event::EventRegistry().Send("fblist", "listfb", shape::MakePayload(list));
  std::vector<std::string> want = {
      "docrCopy(IN := ); ", "eofr",
      R"(fblr[{"path":"Local:p","id":"p1","type":"FB","name":"A\u003cB"}])", "eofr"};
  EXPECT_EQ(a->finish(), want);
  EXPECT_EQ(b->finish(), want);
}

TEST_F(PaletteChannel, PayloadsOfAnotherKindAreIgnoredAndUnknownEventsReported) {
  auto a = palette();
  event::EventRegistry().Send("fblist", "showfb", shape::MakePayload(shape::Text{"x"}));
  event::EventRegistry().Send("fblist", "listfb", nullptr);
  testing::internal::CaptureStdout();
  channel::FbChannel(a->writer).Update("fblist", "selectfb", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Action not supported selectfb\n");
  EXPECT_EQ(event::EventRegistry().CountTopic("fblist"), 3u);
  EXPECT_TRUE(a->finish().empty());
}

TEST_F(PaletteChannel, EmptyDataEndsTheTopic) {
  auto a = palette();
  testing::internal::CaptureStdout();
  event::EventRegistry().Send("fblist", "showfbdoc", shape::MakePayload(shape::Text{""}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: fbdoc get data failed\n");
  EXPECT_EQ(event::EventRegistry().CountTopic("fblist"), 0u);
  EXPECT_TRUE(a->finish().empty());
}

// A page that is gone: both messages of the reply fail and are reported, and only its own three
// channels end; the other page keeps getting replies.
TEST_F(PaletteChannel, AFailedWriteEndsOnlyThatConnectionsChannels) {
  auto gone = palette();
  auto open = palette();
  gone->ws->hangUp();
  {
    // The writer's thread reports both failures, the second after the channels have ended.
    StdoutFile out;
    event::EventRegistry().Send("fblist", "showfbdoc", shape::MakePayload(shape::Text{"T(); "}));
    ASSERT_TRUE(topicHolds("fblist", 3u));
    EXPECT_EQ(out.waitLines(2), "Error: WriteMessage failed: connection closed\n"
                                "Error: WriteMessage eofr failed: connection closed\n");
  }
  EXPECT_TRUE(gone->ws->closed());
  event::EventRegistry().Send("fblist", "showfbdoc", shape::MakePayload(shape::Text{"U(); "}));
  EXPECT_EQ(open->finish(), (std::vector<std::string>{"docrT(); ", "eofr", "docrU(); ", "eofr"}));
}

TEST_F(PaletteChannel, WindowNamesAloneAndAFailureEndsOnlyThatPage) {
  auto a = windowNames();
  auto b = windowNames();
  const std::string first = "window/\"/ladder-diagram/0&a&new\"";
  event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{first}));
  ASSERT_EQ(b->ws->waitWritten(1, kWait), std::vector<std::string>{first});
  b->ws->hangUp();
  testing::internal::CaptureStdout();
  event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"x"}));
  ASSERT_TRUE(topicHolds("ws", 1u));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: WriteMessage failed: connection closed\n");
  event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"y"}));
  EXPECT_EQ(a->finish(), (std::vector<std::string>{first, "x", "y"}));
}

TEST_F(PaletteChannel, AWindowRequestWithoutItsPathIsPrintedOnOneLine) {
  testing::internal::CaptureStdout();
  channel::HandleWsRequest("evtq/ld/\"a\nfi: size 4");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: evtq request without a quoted document path: evtq/ld/\"a\\nfi: size 4\n");
}

// A page that went away while a write to it was under way: the write fails once let go.
class StalledWs : public platform::WsConnection {
public:
  platform::Result<std::string> ReadMessage() override {
    return platform::Error("connection closed");
  }
  platform::Error WriteBinary(std::string_view) override {
    std::unique_lock<std::mutex> hold(lock_);
    writing_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return released_; });
    return platform::Error("connection closed");
  }
  void Close() override {}

  void waitWriting() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return writing_; });
  }
  void release() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    changed_.notify_all();
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool writing_ = false;
  bool released_ = false;
};

// A page's channel is gone with its connection when a write to that page fails at last. The
// failure ends that page's channels, and no other: not even a channel of a page opened since in
// the very memory the gone one had.
TEST_F(PaletteChannel, AWriteThatFailsAfterItsPageEndedEndsNoOtherPage) {
  alignas(channel::WsChannel) unsigned char place[sizeof(channel::WsChannel)];
  auto inPlace = [&place](std::shared_ptr<platform::WsWriter> writer) {
    return std::shared_ptr<channel::WsChannel>(new (place) channel::WsChannel(std::move(writer)),
                                               [](channel::WsChannel* c) { c->~WsChannel(); });
  };
  auto stalled = std::make_shared<StalledWs>();
  auto goneWriter = platform::WsWriter::Start(stalled);
  {
    channel::OwnChannels gone("ws", *goneWriter);
    gone.Register("createchannel", inPlace(goneWriter));
    event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"a"}));
    stalled->waitWriting();
    gone.End();
  }
  goneWriter->Finish();

  auto ws = std::make_shared<FakeWs>();
  auto writer = platform::WsWriter::Start(ws);
  channel::OwnChannels open("ws", *writer);
  open.Register("createchannel", inPlace(writer));
  std::string printed;
  {
    StdoutFile out;
    stalled->release();
    printed = out.waitLines(1);
  }
  EXPECT_EQ(printed, "Error: WriteMessage failed: connection closed\n");
  event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"b"}));
  EXPECT_EQ(ws->waitWritten(1, kWait), std::vector<std::string>{"b"});
  open.End();
  writer->Finish();
}

// A page's upgrade request: its answer is where another page's request may be handled, at the
// moment this page sees its connection open. Without a connection the upgrade is refused.
class OpeningRequest : public platform::HttpRequest {
public:
  OpeningRequest(std::shared_ptr<FakeWs> ws, std::function<void()> whenAnswered)
      : ws_(std::move(ws)), whenAnswered_(std::move(whenAnswered)) {}
  const std::string& Path() const override { return path_; }
  platform::Result<std::shared_ptr<platform::WsConnection>> Upgrade() override {
    whenAnswered_();
    if (!ws_) {
      return platform::Error("origin not allowed");
    }
    return std::shared_ptr<platform::WsConnection>(ws_);
  }
  void RespondEmpty() override {}
  void Respond(unsigned, std::string_view) override {}

private:
  std::string path_ = "/ws";
  std::shared_ptr<FakeWs> ws_;
  std::function<void()> whenAnswered_;
};

TEST_F(PaletteChannel, ANameHandedOutAsAPageOpensReachesIt) {
  auto other = windowNames();
  auto ws = std::make_shared<FakeWs>();
  OpeningRequest request(ws, [] {
    event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"a"}));
  });
  ws->push("x");
  ws->endInput();
  testing::internal::CaptureStdout();
  channel::ServeWs(request);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: ReadMessage failed chan: connection closed\n");
  ASSERT_TRUE(ws->waitClosed(kWait));
  EXPECT_EQ(ws->written(), std::vector<std::string>{"a"});
  EXPECT_EQ(other->finish(), std::vector<std::string>{"a"});
  EXPECT_EQ(event::EventRegistry().CountTopic("ws"), 1u) << "the other page's channel stays";
}

TEST_F(PaletteChannel, ARefusedPageLeavesNoChannel) {
  auto other = windowNames();
  OpeningRequest request(nullptr, [] {
    event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"a"}));
  });
  testing::internal::CaptureStdout();
  channel::ServeWs(request);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Upgrade failed: origin not allowed\n");
  EXPECT_EQ(event::EventRegistry().CountTopic("ws"), 1u);
  event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"b"}));
  EXPECT_EQ(other->finish(), (std::vector<std::string>{"a", "b"}));
}

} // namespace
