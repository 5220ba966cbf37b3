#include "platform/websocket_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/logger.h"

namespace platform {

namespace {

constexpr const char* kNotTaking = "use of closed WebSocket connection";

// One queued reply: a message, and its end marker when it has one.
struct Item {
  std::string message;
  std::string end;
  bool withEnd = false;

  std::size_t parts() const { return withEnd ? 2 : 1; }
  std::size_t bytes() const { return message.size() + end.size(); }
};

} // namespace

struct WsWriter::State {
  explicit State(std::shared_ptr<WsConnection> c, WriterLimits l)
      : connection(std::move(c)), limits(l) {}

  const std::shared_ptr<WsConnection> connection;
  const WriterLimits limits;

  std::mutex writeLock;
  std::condition_variable changed;
  // Guarded by writeLock. queuedParts and queuedBytes count the reply being written as well.
  std::deque<Item> queue;
  std::size_t queuedParts = 0;
  std::size_t queuedBytes = 0;
  bool finishing = false;
  bool failed = false;
  FailureHandler onFailure;

  // Marks the writer failed and drops the queue; true for the first failure only, which the
  // caller then reports. The connection is dropped at once: a peer that stopped reading would
  // never take a close handshake.
  bool fail() {
    {
      std::lock_guard<std::mutex> hold(writeLock);
      if (failed) {
        return false;
      }
      failed = true;
      queue.clear();
      queuedParts = 0;
      queuedBytes = 0;
    }
    changed.notify_all();
    connection->Abort();
    return true;
  }

  void report(WritePart part, const Error& err) {
    FailureHandler handler;
    {
      std::lock_guard<std::mutex> hold(writeLock);
      handler = onFailure;
    }
    if (handler) {
      handler(part, err);
    }
  }

  Error push(Item item) {
    std::unique_lock<std::mutex> hold(writeLock);
    if (failed || finishing) {
      return Error(kNotTaking);
    }
    if (queuedParts + item.parts() > limits.maxMessages ||
        queuedBytes + item.bytes() > limits.maxBytes) {
      hold.unlock();
      Error err("the page has fallen too far behind: its outgoing queue is full");
      if (fail()) {
        report(WritePart::Message, err);
        if (item.withEnd) {
          report(WritePart::EndMarker, err);
        }
      }
      return err;
    }
    queuedParts += item.parts();
    queuedBytes += item.bytes();
    queue.push_back(std::move(item));
    hold.unlock();
    changed.notify_one();
    return Error::Success();
  }

  // The writer thread: everything queued so far, in queue order, in one go, until the writer is
  // finished and its queue written, or a write fails.
  void run() {
    std::deque<Item> batch;
    std::vector<std::string_view> messages;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(writeLock);
        changed.wait(hold, [this] { return failed || finishing || !queue.empty(); });
        if (failed) {
          return;
        }
        if (queue.empty()) {
          break; // finishing, and everything written
        }
        batch.swap(queue);
      }
      messages.clear();
      std::size_t parts = 0;
      std::size_t bytes = 0;
      for (const Item& item : batch) {
        messages.push_back(item.message);
        if (item.withEnd) {
          messages.push_back(item.end);
        }
        parts += item.parts();
        bytes += item.bytes();
      }
      Error err;
      std::size_t written = connection->WriteEach(messages, err);
      if (written < messages.size()) {
        failedAt(batch, written, err);
        return;
      }
      batch.clear();
      std::lock_guard<std::mutex> hold(writeLock);
      if (!failed) { // a failure has set the counts to nothing already
        queuedParts -= parts;
        queuedBytes -= bytes;
      }
    }
    connection->Close();
  }

  // Reports the reply of the batch whose message number `at` failed.
  void failedAt(const std::deque<Item>& batch, std::size_t at, const Error& err) {
    for (const Item& item : batch) {
      if (at >= item.parts()) {
        at -= item.parts();
        continue;
      }
      bool marker = at == 1;
      // After a failed message its marker is still tried, as a reply written in place would be;
      // it fails as well.
      Error markerErr =
          !marker && item.withEnd ? connection->WriteBinary(item.end) : Error::Success();
      if (fail()) {
        report(marker ? WritePart::EndMarker : WritePart::Message, err);
        if (markerErr) {
          report(WritePart::EndMarker, markerErr);
        }
      }
      return;
    }
  }
};

std::shared_ptr<WsWriter> WsWriter::Start(std::shared_ptr<WsConnection> connection,
                                          WriterLimits limits) {
  auto state = std::make_shared<State>(std::move(connection), limits);
  try {
    std::thread([state] { state->run(); }).detach();
  } catch (const std::system_error& e) {
    // Out of threads: the connection cannot be served; every send is refused.
    Log("WebSocket writer cannot start:", e.what());
    (void)state->fail();
  }
  return std::shared_ptr<WsWriter>(new WsWriter(std::move(state)));
}

WsWriter::~WsWriter() {
  Finish();
}

void WsWriter::OnFailure(FailureHandler handler) {
  std::lock_guard<std::mutex> hold(state_->writeLock);
  state_->onFailure = std::move(handler);
}

Error WsWriter::Send(std::string message) {
  return state_->push(Item{std::move(message), {}, false});
}

Error WsWriter::SendWithEnd(std::string message, std::string_view end) {
  return state_->push(Item{std::move(message), std::string(end), true});
}

void WsWriter::Finish() {
  {
    std::lock_guard<std::mutex> hold(state_->writeLock);
    state_->finishing = true;
  }
  state_->changed.notify_all();
}

} // namespace platform
