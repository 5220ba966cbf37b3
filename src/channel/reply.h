// Replies to the page: a tagged data message with its end marker, or a bare message, queued on
// the connection's writer; and the failed-write path that the page's endpoints share.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graph/event/event.h"
#include "platform/websocket_writer.h"

namespace channel {

// The marker after every data reply of the window and palette endpoints.
inline constexpr std::string_view kEndOfReply = "eofr";

// The fields of a text split at every separator ("/" between the fields of a request).
std::vector<std::string> SplitFields(std::string_view text, char separator = '/');

// Queues tag followed by data as one message and "eofr" after it, as one reply: no other message
// of the connection comes between them.
void QueueDataReply(platform::WsWriter& writer, std::string_view tag, std::string_view data);

// Queues one message alone.
void QueueBareReply(platform::WsWriter& writer, std::string message);

// The failed-write path of a page connection: prints "Error: WriteMessage failed:" (or
// "Error: WriteMessage eofr failed:" for the marker) and the error, then ends the connection's
// own channels with endChannels. endChannels must not own the writer.
platform::WsWriter::FailureHandler ReportFailedWrite(std::function<void()> endChannels);

// The channels of one connection on a topic that every connection of its endpoint shares. They
// end together, when the connection ends (End) or a write to it fails, and the channels of the
// other connections stay: every other page keeps getting its replies.
class OwnChannels {
public:
  // Channels of a connection that has no writer yet; see EndOnFailure.
  explicit OwnChannels(std::string topic);
  // Makes the writer's failed-write path report the failure and end these channels.
  OwnChannels(std::string topic, platform::WsWriter& writer);

  // Makes the writer's failed-write path report the failure and end these channels; call it
  // before anything is sent on the writer.
  void EndOnFailure(platform::WsWriter& writer);

  // Registers a channel of this connection for the event name (not terminal) and keeps it.
  void Register(const std::string& name, std::shared_ptr<event::Listener> channel);

  // Unregisters every channel of this connection.
  void End() const;

private:
  // Shared with the failure path, which may run on the writer's thread while channels are
  // still being registered, and after the connection and its channels are gone. So it holds the
  // channels weakly: a channel since made in the same memory is another page's, and stays.
  struct Entries {
    void End();

    std::string topic;
    std::mutex lock;
    std::vector<std::pair<std::string, std::weak_ptr<event::Listener>>> registered;
  };
  std::shared_ptr<Entries> entries_;
  std::vector<std::shared_ptr<event::Listener>> owned_;
};

} // namespace channel
