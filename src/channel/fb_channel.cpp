/*
 * Answers palette requests by way of the event registry: the read loop turns a message into an
 * event on the shared topic, and the registered listeners turn that event into a tagged reply on
 * their own connection's writer. The serving function starts the writer, registers the listeners,
 * reads until the connection ends, and takes the listeners off the topic before it finishes the
 * writer.
 */
#include "channel/fb_channel.h"

#include <mutex>

#include "channel/reply.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_FB/library.h"
#include "graph/shape/shape.h"
#include "platform/locks.h"
#include "platform/out.h"

namespace channel {

namespace {

constexpr const char* kTopic = "fblist";
constexpr const char* kListFb = "listfb";
constexpr const char* kShowFb = "showfb";
constexpr const char* kShowFbDoc = "showfbdoc";

// The request and its separator; what follows is the payload.
constexpr std::size_t kCommandLength = 5;

void reply(platform::WsWriter& writer, const std::string& data, const char* tag,
           const char* emptyReport, const std::string& topic) {
  if (data.empty()) {
    platform::Println(emptyReport);
    // The empty name and null listener cover the whole topic, so the listeners of other
    // connections go too, unlike OwnChannels::End, which names one channel at a time.
    event::EventRegistry().UnRegister(topic, "", nullptr);
    return;
  }
  QueueDataReply(writer, tag, data);
}

void sendPalette() {
  shape::FBList list{platform::List<shape::FBCmd>(ladder_FB::FBCmdList)};
  event::EventRegistry().Send(kTopic, kListFb, shape::MakePayload(std::move(list)));
}

} // namespace

bool FbChannel::Update(const std::string& topic, const std::string& name,
                       const event::EventPtr& payload) {
  if (name == kListFb) {
    if (const auto* list = shape::PayloadAs<shape::FBList>(payload)) {
      reply(*writer_, list->GetData(), "fblr", "Error: fblist get data failed", topic);
    }
  } else if (name == kShowFb) {
    if (const auto* display = shape::PayloadAs<shape::DisplayList>(payload)) {
      reply(*writer_, display->GetData(), "thbr", "Error: fbthumbnail get data failed", topic);
    }
  } else if (name == kShowFbDoc) {
    if (const auto* text = shape::PayloadAs<shape::Text>(payload)) {
      reply(*writer_, text->Txt, "docr", "Error: fbdoc get data failed", topic);
    }
  } else {
    platform::Println("Error: Action not supported", name);
  }
  return true;
}

void HandleFbListRequest(const std::string& message) {
  // SplitFields returns at least one field, so an empty message gives an empty command and is
  // dropped below.
  std::string command = SplitFields(message)[0];
  bool withPayload = command == "thbq" || command == "docq" || command == "rlfq";
  if (command != "fblq" && !withPayload) {
    return;
  }
  // A bare "thbq" has four characters, and substr(5) on it would throw; "thbq/" has exactly five
  // and passes with an empty payload.
  if (withPayload && message.size() < kCommandLength) {
    platform::Println("Error: fblist request without its payload:", message);
    return;
  }
  // Cut from the message, not taken from the split fields, so "docq/a/b" keeps the payload "a/b".
  std::string payload = withPayload ? message.substr(kCommandLength) : std::string();
  if (command == "fblq") {
    sendPalette();
  } else if (command == "thbq") {
    event::EventRegistry().Send(kTopic, kShowFb,
                                shape::MakePayload(ladder_FB::GetFbThumbnail(payload)));
  } else if (command == "docq") {
    event::EventRegistry().Send(kTopic, kShowFbDoc,
                                shape::MakePayload(shape::Text{ladder_FB::GetFbDoc(payload)}));
  } else {
    ladder_FB::LocalFBRefresh(payload);
    sendPalette();
  }
}

void ServeFbList(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Error: Upgrade failed:");
  if (!conn) {
    return;
  }
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(conn);
  // Installs the failure handler before any channel is registered, since from then on another
  // page's request can write here.
  OwnChannels own(kTopic, *writer);
  for (const char* name : {kListFb, kShowFb, kShowFbDoc}) {
    own.Register(name, std::make_shared<FbChannel>(writer));
  }
  platform::Error ended = platform::ReadEach(*conn, [](std::string& message) {
    // Held for one message at a time, not while waiting for the next.
    std::lock_guard<std::mutex> hold(platform::diagramStateLock);
    HandleFbListRequest(message);
  });
  platform::Println("Error: ReadMessage failed fblist:", ended);
  own.End();
  writer->Finish();
}

} // namespace channel
