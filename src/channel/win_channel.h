// The diagram window channel "/ladder-diagram/": one diagram window per connection. The reading
// side turns the page's requests into events on the window's topic or into calls of the window's
// document; WinChannel, the writing side, turns the events meant for the page into replies.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "graph/diagram/diagram.h"
#include "graph/event/event.h"
#include "graph/shape/shape.h"
#include "graph/widget/window.h"
#include "platform/error.h"
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

namespace channel {

// The parts of a window's request path, split at every "&".
struct WindowPath {
  // "/ladder-diagram/" and the window number: the topic of every event of the window.
  std::string Topic;
  // The window's document file: every part between the first and the last, joined again with
  // "&", so a folder such as "R&D" stays in the path.
  std::string DocumentPath;
  // "old" or "new"; only printed.
  std::string State;
};

// Fails when the path has fewer than three parts.
platform::Result<WindowPath> SplitWindowPath(const std::string& path);

// The events WinChannel is registered for on its window's topic.
inline constexpr std::array<const char*, 16> kWinChannelEvents = {
    "senddisplaylist", "destroywin",   "insert",  "selectfb", "inlist",      "outlist",
    "inoutlist",       "locallist",    "poutype", "pouname",  "getblockpos", "opengraph",
    "newgraph",        "getgraphmode", "line",    "esc"};

// The end of a window's topic, shared by its channel and its connection's failed-write path:
// once ended, the topic is unregistered whole and the window gives the page no more replies.
class TopicEnd {
public:
  explicit TopicEnd(std::string topic) : topic_(std::move(topic)) {}
  const std::string& Topic() const { return topic_; }
  // Unregisters the whole topic and remembers it; safe from any thread.
  void End();
  bool Ended() const { return ended_.load(); }

private:
  const std::string topic_;
  std::atomic<bool> ended_{false};
};

// The writing side of one window connection, a listener on the window's topic. Data replies go
// out as the tag followed by the data in one message and "eofr" after it, queued together on the
// connection's writer; "istr", "escr" and "dslr" go out alone. It forwards "insert" + the kind
// after "istr" and "insertfb" before "setr". Empty data prints the reply's report and ends the
// topic; a payload of another kind than the reply reads (an unknown request named like a reply)
// is ignored without a word.
class WinChannel final : public event::ListenerBase {
public:
  WinChannel(std::shared_ptr<platform::WsWriter> writer, std::shared_ptr<TopicEnd> end)
      : writer_(std::move(writer)), end_(std::move(end)) {}

  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

private:
  void dataReply(const char* tag, const std::string& data, const char* emptyReport);
  void displayReply(const shape::DisplayList& display);

  std::shared_ptr<platform::WsWriter> writer_;
  std::shared_ptr<TopicEnd> end_;
  // The size of the last display reply: the next one, as a rule as large, gets its room at once.
  std::size_t lastDisplayBytes_ = 0;
};

// The reading side of one window connection: its topic, its document path, its channel and its
// current window, which it owns. Requests are handled one at a time on the connection's thread.
class WindowSession {
public:
  // Registers the channel on the topic for kWinChannelEvents. The writer's failed-write path is
  // the caller's to set (it ends the topic through End()).
  WindowSession(WindowPath path, std::shared_ptr<platform::WsWriter> writer);
  // Unregisters the whole topic; the window, its layout and its document go with the session.
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Handles one request. The caller holds platform::diagramStateLock.
  void Handle(const std::string& message);

  // The window that "newq" or "opnq" built last, and its document; null before either.
  const std::shared_ptr<widget::Window>& CurrentWindow() const { return window_; }
  diagram::Diagram* Document() const { return document_; }
  const std::shared_ptr<TopicEnd>& TopicEnding() const { return end_; }

private:
  struct Request;
  using Run = void (WindowSession::*)(const Request&);
  struct Row;
  static const Row kRows[];

  void send(const std::string& name, event::EventPtr payload) const;
  void registerChannel() const;
  void openWindow(const std::string& kind, bool reopen);

  void newWindow(const Request& r);
  void reopenWindow(const Request& r);
  void probeMode(const Request& r);
  void save(const Request& r);
  void ignore(const Request& r);
  void insert(const Request& r);
  void selectBlock(const Request& r);
  void erase(const Request& r);
  void edit(const Request& r);
  void list(const Request& r);
  void unitType(const Request& r);
  void unitName(const Request& r);
  void moveBlock(const Request& r);
  void blockPosition(const Request& r);
  void drag(const Request& r);
  void pointer(const Request& r);
  void line(const Request& r);
  void escape(const Request& r);
  void unknown(const Request& r);

  const WindowPath path_;
  const std::shared_ptr<TopicEnd> end_;
  const std::shared_ptr<WinChannel> channel_;
  std::shared_ptr<widget::Window> window_;
  diagram::Diagram* document_ = nullptr;
};

// The handler of "/ladder-diagram/", one window per call.
void ServeLadderDiagram(platform::HttpRequest& request);

} // namespace channel
