// The PLC's debug monitor on the far end of a pseudo-terminal: answers memory reads from a word
// table and log reads from a queue of lines, and records every request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty.h"

namespace testsupport {

class DebugPlc {
public:
  explicit DebugPlc(const Pty& pty) : pty_(pty), thread_([this] { run(); }) {}
  ~DebugPlc() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    released_.notify_all();
    thread_.join();
  }

  void setWord(std::uint64_t address, std::uint32_t value) {
    std::lock_guard<std::mutex> hold(lock_);
    words_[address] = value;
  }
  // The next answers, sent as they are instead of the table's.
  void queueRaw(std::string answer) {
    std::lock_guard<std::mutex> hold(lock_);
    raw_.push_back(std::move(answer));
  }
  void queueLog(std::string line) {
    std::lock_guard<std::mutex> hold(lock_);
    logs_.push_back(std::move(line));
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  // Keep every answer back (requests are still recorded) until release(): a test can then act
  // while the code under test is known to be waiting for an answer.
  void hold() {
    std::lock_guard<std::mutex> hold(lock_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      held_ = false;
    }
    released_.notify_all();
  }
  // Waits until an answer is being kept back by hold(); false when the time ran out first.
  bool holdsAnAnswer(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    return arrived_.wait_for(hold, timeout, [&] { return holding_; });
  }
  // Waits until more than `count` requests have arrived; false when the time ran out first.
  bool requestsExceed(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    return arrived_.wait_for(hold, timeout, [&] { return requests_.size() > count; });
  }
  // Stop answering (requests are still recorded).
  std::atomic<bool> silent{false};

private:
  static std::string frame(const std::string& data) {
    unsigned sum = 0;
    for (char c : data) {
      sum += static_cast<unsigned char>(c);
    }
    char cs[3];
    std::snprintf(cs, sizeof cs, "%02X", sum & 0xFF);
    return "$" + data + "#" + cs;
  }

  std::string answer(const std::string& request) {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.push_back(request);
    arrived_.notify_all();
    if (!raw_.empty()) {
      std::string a = raw_.front();
      raw_.pop_front();
      return a;
    }
    if (request.rfind("$L", 0) == 0) {
      std::string line;
      if (!logs_.empty()) {
        line = logs_.front();
        logs_.pop_front();
      }
      return frame(line);
    }
    std::uint64_t address = std::stoull(request.substr(2, request.find('#') - 2), nullptr, 16);
    char word[16];
    auto found = words_.find(address);
    std::snprintf(word, sizeof word, "%08X", found == words_.end() ? 0u : found->second);
    return frame(word);
  }

  void run() {
    std::string pending;
    while (!stop_) {
      pending += pty_.receive(1, std::chrono::milliseconds(20));
      // A request is "$", its text and "#00".
      std::size_t hash = pending.find('#');
      if (hash == std::string::npos || pending.size() < hash + 3) {
        continue;
      }
      std::size_t dollar = pending.rfind('$', hash);
      std::string request =
          dollar == std::string::npos ? std::string() : pending.substr(dollar, hash + 3 - dollar);
      pending.erase(0, hash + 3);
      if (request.empty()) {
        continue;
      }
      std::string a = answer(request);
      {
        std::unique_lock<std::mutex> hold(lock_);
        if (held_ && !stop_) {
          holding_ = true;
          arrived_.notify_all();
        }
        released_.wait(hold, [&] { return !held_ || stop_; });
        holding_ = false;
      }
      if (!silent) {
        pty_.send(a);
      }
    }
  }

  const Pty& pty_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable arrived_;
  std::condition_variable released_;
  bool held_ = false;
  bool holding_ = false;
  std::map<std::uint64_t, std::uint32_t> words_;
  std::deque<std::string> raw_;
  std::deque<std::string> logs_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

} // namespace testsupport
