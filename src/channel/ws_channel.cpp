/*
 * Answers a page's request for a diagram window with a fresh window name. The request is checked,
 * the size of the named file decides between old and new, and the name goes out as an event on the
 * shared topic instead of straight back to the asking connection. The channels registered there
 * queue it on their own writers, so the asking page gets its reply the same way as the others.
 */
#include "channel/ws_channel.h"

#include <mutex>

#include "channel/reply.h"
#include "graph/shape/shape.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/out.h"

namespace channel {

std::atomic<long long> windowCount{0};

namespace {

constexpr const char* kTopic = "ws";
constexpr const char* kCreateChannel = "createchannel";

} // namespace

bool WsChannel::Update(const std::string&, const std::string& name,
                       const event::EventPtr& payload) {
  if (name != kCreateChannel) {
    platform::Println("Error: Action not supported", name);
    return true;
  }
  if (const shape::Text* text = shape::PayloadAs<shape::Text>(payload)) {
    QueueBareReply(*writer_, text->Txt);
  }
  return true;
}

void HandleWsRequest(const std::string& message) {
  std::vector<std::string> fields = SplitFields(message);
  if (fields[0] != "evtq") {
    return;
  }
  if (fields.size() < 2) {
    platform::Println("Error: evtq request without a kind:", message);
    return;
  }
  if (fields[1] != "ld") {
    return;
  }
  // The path is whatever lies between the first two double quotes; with one quote or none, close
  // is npos and the request is dropped.
  std::size_t open = message.find('"');
  std::size_t close = open == std::string::npos ? open : message.find('"', open + 1);
  if (close == std::string::npos) {
    platform::Println("Error: evtq request without a quoted document path:", message);
    return;
  }
  std::string path = message.substr(open + 1, close - open - 1);
  platform::Result<platform::FileStatus> info = platform::StatFile(path);
  if (!info) {
    platform::Println("fi: err", info.GetError());
    return;
  }
  std::string state;
  // An existing but empty file counts as new, just as its size says.
  if (info->Size > 0) {
    platform::Println("fi: size", info->Size);
    state = "&old";
  } else {
    platform::Println("fi: size 0");
    state = "&new";
  }
  // Taken and increased in one step; only a name that is sent uses a number up.
  long long number = windowCount.fetch_add(1);
  // Number 3 and a non-empty "/a/b.ld" give window/"/ladder-diagram/3&/a/b.ld&old", with the
  // quotes sent as part of the text.
  std::string window = "/ladder-diagram/" + std::to_string(number);
  event::EventRegistry().Send(
      kTopic, kCreateChannel,
      shape::MakePayload(shape::Text{"window/\"" + window + "&" + path + state + "\""}));
}

void ServeWs(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Error: Upgrade failed:");
  if (!conn) {
    return;
  }
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(conn);
  OwnChannels own(kTopic, *writer);
  own.Register(kCreateChannel, std::make_shared<WsChannel>(writer));
  platform::Error ended = platform::ReadEach(*conn, [](std::string& message) {
    // Taken per message, so the lock is not held while waiting for the next one.
    std::lock_guard<std::mutex> hold(platform::diagramStateLock);
    HandleWsRequest(message);
  });
  platform::Println("Error: ReadMessage failed chan:", ended);
  own.End();
  writer->Finish();
}

} // namespace channel
