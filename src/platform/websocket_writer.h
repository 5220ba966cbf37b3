// The writer of one WebSocket connection: its ordered queue of outgoing messages and the thread
// that writes them, so that a page that stops reading holds up nobody but itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/websocket.h"

namespace platform {

// How far a connection may fall behind: a queue that would pass either bound gives the
// connection up.
struct WriterLimits {
  std::size_t maxBytes = 64 * 1024 * 1024;
  std::size_t maxMessages = 10000;
};

// Which message of a queued reply could not be written.
enum class WritePart { Message, EndMarker };

// Senders only queue: Send returns as soon as the message is on the queue, and the writer's own
// thread writes the messages in the order they were queued. A write that makes no progress
// within the connection's write deadline fails; so does a send that would take the queue past
// its limits. The first failure closes the connection at once, reports the reply that failed to
// the failure handler and drops whatever is still queued; from then on nothing is taken.
//
// writeLock, the lock of this one queue, is held only to put a message on the queue or take one
// off it, never while a message is written or the failure handler runs.
class WsWriter {
public:
  // The endpoint's failed-write path. For a reply queued with its end marker it is called for
  // the message and then, since the marker is still tried, for the marker; otherwise once.
  using FailureHandler = std::function<void(WritePart part, const Error& err)>;

  // Starts the writer thread of the connection.
  static std::shared_ptr<WsWriter> Start(std::shared_ptr<WsConnection> connection,
                                         WriterLimits limits = {});

  // Finishes the writer (see Finish); the thread ends on its own once the queue is written.
  ~WsWriter();
  WsWriter(const WsWriter&) = delete;
  WsWriter& operator=(const WsWriter&) = delete;

  // Sets the failed-write path; set it before the first send. It runs on the writer's thread,
  // or on the sender's when the queue overflows, and never under a lock of the writer.
  void OnFailure(FailureHandler handler);

  // Queues one message. An error when the writer takes no more messages (it failed or was
  // finished), or when the message would take the queue past its limits, which is a failure.
  Error Send(std::string message);
  // Queues a message and its end marker as one: nothing queued by another thread comes between
  // them.
  Error SendWithEnd(std::string message, std::string_view end);

  // Takes no further messages; those already queued are still written, then the connection is
  // closed. Returns at once.
  void Finish();

  struct State;

private:
  explicit WsWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

} // namespace platform
