// A WebSocket connection played by the test: it queues the page's messages and records replies.
// The endpoints write through a WsWriter, whose own thread delivers them: wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/websocket.h"

namespace testsupport {

class FakeWs : public platform::WsConnection {
public:
  // A message from the page.
  void push(std::string message) {
    std::lock_guard<std::mutex> hold(lock_);
    incoming_.push_back(std::move(message));
    changed_.notify_all();
  }
  // The page goes away: reads fail once the queue is empty, writes fail at once.
  void hangUp() {
    std::lock_guard<std::mutex> hold(lock_);
    hungUp_ = true;
    inputEnded_ = true;
    changed_.notify_all();
  }
  // The page sends nothing more: reads fail once the queue is empty; writes still arrive.
  void endInput() {
    std::lock_guard<std::mutex> hold(lock_);
    inputEnded_ = true;
    changed_.notify_all();
  }

  platform::Result<std::string> ReadMessage() override {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return !incoming_.empty() || inputEnded_ || closed_; });
    if (closed_ || incoming_.empty()) {
      return platform::Error("connection closed");
    }
    std::string m = std::move(incoming_.front());
    incoming_.pop_front();
    return m;
  }
  platform::Error WriteBinary(std::string_view data) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (hungUp_ || closed_) {
      return platform::Error("connection closed");
    }
    written_.emplace_back(data);
    changed_.notify_all();
    return platform::Error::Success();
  }
  void Close() override {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    changed_.notify_all();
  }

  std::vector<std::string> written() const {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
  }
  bool closed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return closed_;
  }
  // Waits until the connection is closed (a writer closes it once its queue is written).
  bool waitClosed(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, timeout, [&] { return closed_; });
  }
  // Waits until what is written satisfies the test, or the time is up; returns all written.
  template <class Pred>
  std::vector<std::string> waitUntil(Pred pred, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, timeout, [&] { return pred(written_); });
    return written_;
  }
  // Waits until at least n messages are written, or the time is up; returns all written.
  std::vector<std::string> waitWritten(std::size_t n, std::chrono::milliseconds timeout) {
    return waitUntil([n](const std::vector<std::string>& w) { return w.size() >= n; }, timeout);
  }
  // Waits until a written message satisfies the test, or the time is up; returns it or "".
  template <class Pred> std::string waitFor(Pred pred, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    std::string found;
    changed_.wait_for(hold, timeout, [&] {
      for (const auto& w : written_) {
        if (pred(w)) {
          found = w;
          return true;
        }
      }
      return false;
    });
    return found;
  }

private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> incoming_;
  std::vector<std::string> written_;
  bool hungUp_ = false;
  bool inputEnded_ = false;
  bool closed_ = false;
};

} // namespace testsupport
