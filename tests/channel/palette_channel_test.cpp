// The reply side of the page and palette channels: what reaches the page, and how empty data and
// failed writes end the shared topic.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channel/fb_channel.h"
#include "channel/ws_channel.h"
#include "graph/event/event.h"
#include "graph/shape/shape.h"
#include "support/fake_ws.h"

namespace {

using testsupport::FakeWs;

struct Registered {
  std::shared_ptr<FakeWs> ws = std::make_shared<FakeWs>();
  std::vector<std::shared_ptr<event::Listener>> channels;
};

// A palette connection with its three channels on "fblist", as the endpoint registers them.
Registered palette() {
  Registered r;
  for (const char* name : {"listfb", "showfb", "showfbdoc"}) {
    auto channel = std::make_shared<channel::FbChannel>(r.ws);
    event::EventRegistry().Register("fblist", name, channel, false);
    r.channels.push_back(channel);
  }
  return r;
}

class PaletteChannel : public ::testing::Test {
protected:
  void TearDown() override { event::EventRegistry().UnRegister("fblist", "", nullptr); }
};

TEST_F(PaletteChannel, RepliesToEveryConnectionWithTheirMarkers) {
  Registered a = palette();
  Registered b = palette();
  event::EventRegistry().Send("fblist", "showfbdoc",
                              shape::MakePayload(shape::Text{"Copy(IN := ); "}));
  shape::FBList list{platform::List<shape::FBCmd>({{"Local:p", "p1", "FB", "A<B"}})};
  event::EventRegistry().Send("fblist", "listfb", shape::MakePayload(list));
  std::vector<std::string> want = {
      "docrCopy(IN := ); ", "eofr",
      R"(fblr[{"path":"Local:p","id":"p1","type":"FB","name":"A\u003cB"}])", "eofr"};
  EXPECT_EQ(a.ws->written(), want);
  EXPECT_EQ(b.ws->written(), want);
}

TEST_F(PaletteChannel, PayloadsOfAnotherKindAreIgnoredAndUnknownEventsReported) {
  Registered a = palette();
  event::EventRegistry().Send("fblist", "showfb", shape::MakePayload(shape::Text{"x"}));
  event::EventRegistry().Send("fblist", "listfb", nullptr);
  testing::internal::CaptureStdout();
  a.channels[0]->Update("fblist", "selectfb", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Action not supported selectfb\n");
  EXPECT_TRUE(a.ws->written().empty());
  EXPECT_EQ(event::EventRegistry().CountTopic("fblist"), 3u);
}

TEST_F(PaletteChannel, EmptyDataEndsTheTopic) {
  Registered a = palette();
  testing::internal::CaptureStdout();
  event::EventRegistry().Send("fblist", "showfbdoc", shape::MakePayload(shape::Text{""}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: fbdoc get data failed\n");
  EXPECT_TRUE(a.ws->written().empty());
  EXPECT_EQ(event::EventRegistry().CountTopic("fblist"), 0u);
}

// A page that is gone: both messages are tried, each failure reported, and the topic ends for
// every connection.
TEST_F(PaletteChannel, FailedWriteEndsTheTopic) {
  Registered gone = palette();
  Registered open = palette();
  gone.ws->hangUp();
  testing::internal::CaptureStdout();
  event::EventRegistry().Send("fblist", "showfbdoc", shape::MakePayload(shape::Text{"T(); "}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: WriteMessage failed: connection closed\n"
            "Error: WriteMessage eofr failed: connection closed\n");
  EXPECT_EQ(event::EventRegistry().CountTopic("fblist"), 0u);
  // The delivery under way still reached the open page, which registered last and so came first.
  EXPECT_EQ(open.ws->written(), (std::vector<std::string>{"docrT(); ", "eofr"}));
}

TEST(PageChannel, WindowNameWrittenAloneAndFailureEndsTheTopic) {
  auto ws = std::make_shared<FakeWs>();
  auto page = std::make_shared<channel::WsChannel>(ws);
  event::EventRegistry().Register("ws", "createchannel", page, false);
  event::EventRegistry().Send(
      "ws", "createchannel", shape::MakePayload(shape::Text{"window/\"/ladder-diagram/0&a&new\""}));
  EXPECT_EQ(ws->written(), std::vector<std::string>{"window/\"/ladder-diagram/0&a&new\""});
  ws->hangUp();
  testing::internal::CaptureStdout();
  event::EventRegistry().Send("ws", "createchannel", shape::MakePayload(shape::Text{"x"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: WriteMessage failed: connection closed\n");
  EXPECT_EQ(event::EventRegistry().CountTopic("ws"), 0u);
}

} // namespace
