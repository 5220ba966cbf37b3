#include "channel/win_channel.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "channel/reply.h"
#include "graph/diagram/fbd_body.h"
#include "graph/diagram/var_lists.h"
#include "graph/factory/factory.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/node_build/cursor.h"
#include "graph/shape/shape.h"
#include "graph/widget/gridlayout.h"
#include "platform/locks.h"
#include "platform/log_text.h"
#include "platform/numtext.h"
#include "platform/out.h"

namespace channel {

namespace {

// Printed for a request that needs a document when the window has none (or, for "gbpq", when
// its document is not a ladder document).
constexpr const char* kNoDocument = "Can not find ladder data in window";
constexpr const char* kUnknownEvent = "Error: Unknown event:";
constexpr const char* kShortRequest = "Error: window request without its fields:";
constexpr const char* kNoWindowBuilt = "Error: no window of the kind could be made:";
constexpr const char* kActionNotSupported = "Error: Action not supported11";
constexpr std::string_view kDisplayTag = "dspr";

constexpr const char* kFBDKind = "FBD";
constexpr const char* kDefaultKind = "default";
// The insert kind that only "setq" carries out: "istq/fb" is acknowledged and goes no further.
constexpr const char* kPaletteInsert = "fb";

// "setq" and its separator; the palette id is everything after them.
constexpr std::size_t kCommandLength = 5;
// Between the coordinates of a drag request and the palette id.
constexpr std::string_view kDragSeparator = "&&";

// The text after the first n "/" of the message: the value of a request whose value may hold
// "/" itself. The caller has checked that the message has more than n fields.
std::string restAfterFields(const std::string& message, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    at = message.find('/', at) + 1;
  }
  return message.substr(at);
}

std::string joinFields(const std::vector<std::string>& fields) {
  std::string text = "[";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += i ? " " : "";
    text += fields[i];
  }
  return text + "]";
}

event::EventPtr textPayload(std::string text) {
  return shape::MakePayload(shape::Text{std::move(text)});
}

// The document of a window: the first item of its grid layout that is a diagram.
diagram::Diagram* documentOf(const widget::Window& window) {
  auto layout = std::dynamic_pointer_cast<widget::GirdLayout>(window.Item);
  if (!layout) {
    return nullptr;
  }
  for (const widget::WidgetPtr& item : layout->Items) {
    if (auto* doc = dynamic_cast<diagram::Diagram*>(item.get())) {
      return doc;
    }
  }
  return nullptr;
}

} // namespace

platform::Result<WindowPath> SplitWindowPath(const std::string& path) {
  std::vector<std::string> parts = SplitFields(path, '&');
  if (parts.size() < 3) {
    return platform::Error("a window path needs a window, a document path and old or new");
  }
  std::string document = parts[1];
  for (std::size_t i = 2; i + 1 < parts.size(); ++i) {
    document += "&" + parts[i];
  }
  return WindowPath{parts.front(), document, parts.back()};
}

void TopicEnd::End() {
  ended_ = true;
  event::EventRegistry().UnRegister(topic_, "", nullptr);
}

// ---- replies ----

void WinChannel::dataReply(const char* tag, const std::string& data, const char* emptyReport) {
  if (data.empty() && emptyReport) {
    platform::Println(emptyReport);
    end_->End();
    return;
  }
  QueueDataReply(*writer_, tag, data);
}

void WinChannel::displayReply(const shape::DisplayList& display) {
  // The list is written straight after its tag, into room for as much as the last one took: a
  // large document's redraw is neither copied into its reply nor grown piece by piece.
  std::string message;
  message.reserve(lastDisplayBytes_);
  message.append(kDisplayTag);
  if (!display.AppendData(message)) {
    platform::Println("Error: WinChannel get data failed");
    end_->End();
    return;
  }
  lastDisplayBytes_ = message.size();
  (void)writer_->SendWithEnd(std::move(message), kEndOfReply);
}

bool WinChannel::Update(const std::string& topic, const std::string& name,
                        const event::EventPtr& payload) {
  // The data replies: the event, its tag, the payload kind, and what empty data reports (none:
  // the empty text is a valid answer).
  struct TextReply {
    const char* name;
    const char* tag;
    const char* emptyReport;
  };
  static constexpr TextReply kTextReplies[] = {
      {"pouname", "pnar", nullptr},
      {"poutype", "pour", nullptr},
      {"getblockpos", "gbpr", "Error: block pos get data failed"},
      {"getgraphmode", "gmgr", "Error: set newgraphmode failed"},
      {"newgraph", "newr", "Error:  new graph file failed"},
      {"opengraph", "opnr", "Error: open graph file failed"},
  };
  static constexpr TextReply kListReplies[] = {
      {"inlist", "inlr", "Error:get local data failed"},
      {"outlist", "oulr", "Error:get local data failed"},
      {"inoutlist", "iolr", "Error:get local data failed"},
      {"locallist", "lolr", "Error:get local data failed"},
  };
  // The bare replies answer events that carry nothing; one with a payload is a page request of
  // the same name, forwarded as an unknown event, and is not answered.
  static constexpr std::pair<const char*, const char*> kBareReplies[] = {
      {"esc", "escr"}, {"line", "dslr"}, {"destroywin", "destroywin"}};

  if (name == "senddisplaylist") {
    if (const auto* display = shape::PayloadAs<shape::DisplayList>(payload)) {
      displayReply(*display);
    }
    return true;
  }
  if (name == "insert") {
    const auto* kind = shape::PayloadAs<shape::Text>(payload);
    if (!kind) {
      return true;
    }
    QueueBareReply(*writer_, "istr");
    // An empty kind would name this very event again.
    if (!kind->Txt.empty() && kind->Txt != kPaletteInsert) {
      event::EventRegistry().Send(topic, "insert" + kind->Txt, payload);
    }
    return true;
  }
  if (name == "selectfb") {
    const auto* id = shape::PayloadAs<shape::Text>(payload);
    if (!id) {
      return true;
    }
    if (id->Txt.empty()) {
      platform::Println("Error: select fb data failed");
      end_->End();
      return true;
    }
    // The document inserts the block and redraws first, so its display list comes before "setr".
    event::EventRegistry().Send(topic, ladder::kInsertFB, payload);
    (void)writer_->SendWithEnd("setr", kEndOfReply);
    return true;
  }
  for (const auto& [event, tag] : kBareReplies) {
    if (name == event) {
      if (!payload) {
        QueueBareReply(*writer_, tag);
      }
      return true;
    }
  }
  for (const TextReply& row : kTextReplies) {
    if (name == row.name) {
      if (const auto* text = shape::PayloadAs<shape::Text>(payload)) {
        dataReply(row.tag, text->Txt, row.emptyReport);
      }
      return true;
    }
  }
  for (const TextReply& row : kListReplies) {
    if (name == row.name) {
      if (const auto* list = shape::PayloadAs<shape::VarDefList>(payload)) {
        dataReply(row.tag, list->GetData(), row.emptyReport);
      }
      return true;
    }
  }
  platform::Println(kActionNotSupported, name);
  return true;
}

// ---- requests ----

struct WindowSession::Request {
  const std::string& message;
  std::vector<std::string> fields;

  const std::string& command() const { return fields[0]; }
  double number(std::size_t i) const { return platform::ParseRequestNumber(fields[i]); }
  void malformed() const { platform::Println(kShortRequest, platform::LogText(message)); }
};

struct WindowSession::Row {
  const char* command;
  // How many "/" fields the request needs, the command included.
  std::size_t fields;
  bool needsDocument;
  Run run;
};

// Tested in this order; the first match wins, and a command that matches none is unknown.
const WindowSession::Row WindowSession::kRows[] = {
    {"newq", 2, false, &WindowSession::newWindow},
    {"opnq", 2, false, &WindowSession::reopenWindow},
    {"gmgq", 1, false, &WindowSession::probeMode},
    {"save", 1, true, &WindowSession::save},
    {"destroywin", 1, false, &WindowSession::ignore},
    {"istq", 2, false, &WindowSession::insert},
    {"setq", 1, false, &WindowSession::selectBlock},
    {"delq", 1, false, &WindowSession::erase},
    {"edtq", 3, false, &WindowSession::edit},
    {"inlq", 2, true, &WindowSession::list},
    {"oulq", 2, true, &WindowSession::list},
    {"iolq", 2, true, &WindowSession::list},
    {"lolq", 2, true, &WindowSession::list},
    {"pouq", 2, true, &WindowSession::unitType},
    {"pnaq", 2, true, &WindowSession::unitName},
    {"refq", 3, false, &WindowSession::ignore},
    {"mvbq", 2, false, &WindowSession::moveBlock},
    {"gbpq", 1, true, &WindowSession::blockPosition},
    {"dgmq", 1, false, &WindowSession::drag},
    {"dgeq", 1, false, &WindowSession::drag},
    {"mousedown", 3, false, &WindowSession::pointer},
    {"mousemove", 3, false, &WindowSession::pointer},
    {"mouseup", 3, false, &WindowSession::pointer},
    {"dslq", 1, false, &WindowSession::line},
    {"escq", 1, false, &WindowSession::escape},
    {"resize", 3, false, &WindowSession::pointer},
};

WindowSession::WindowSession(WindowPath path, std::shared_ptr<platform::WsWriter> writer)
    : path_(std::move(path)), end_(std::make_shared<TopicEnd>(path_.Topic)),
      channel_(std::make_shared<WinChannel>(std::move(writer), end_)) {
  registerChannel();
}

WindowSession::~WindowSession() {
  event::EventRegistry().UnRegister(path_.Topic, "", nullptr);
}

void WindowSession::registerChannel() const {
  for (const char* name : kWinChannelEvents) {
    event::EventRegistry().Register(path_.Topic, name, channel_, false);
  }
}

void WindowSession::send(const std::string& name, event::EventPtr payload) const {
  event::EventRegistry().Send(path_.Topic, name, payload);
}

void WindowSession::Handle(const std::string& message) {
  Request request{message, SplitFields(message)};
  for (const Row& row : kRows) {
    if (request.command() != row.command) {
      continue;
    }
    if (request.fields.size() < row.fields) {
      request.malformed();
      return;
    }
    if (row.needsDocument && !document_) {
      platform::Println(kNoDocument);
      return;
    }
    (this->*row.run)(request);
    return;
  }
  unknown(request);
}

void WindowSession::openWindow(const std::string& kind, bool reopen) {
  // Only the new document answers: the earlier window, document and nodes leave the topic and
  // are freed before the new ones are made. A topic that a failure or empty data ended stays
  // without its channel.
  event::EventRegistry().UnRegister(path_.Topic, "", nullptr);
  if (!end_->Ended()) {
    registerChannel();
  }
  document_ = nullptr;
  window_.reset();
  const std::string& topic = path_.Topic;
  const std::string& file = path_.DocumentPath;
  if (kind == kFBDKind) {
    factory::FBDFactory fbd;
    window_ = reopen ? fbd.ReOpen(topic, file) : fbd.Build(topic, file);
  } else {
    factory::LadderFactory ladder;
    window_ = reopen ? ladder.ReOpen(topic, file) : ladder.Build(topic, file);
  }
  document_ = window_ ? documentOf(*window_) : nullptr;
  if (!document_) {
    platform::Println(kNoWindowBuilt, platform::LogText(kind));
    window_.reset();
  }
}

void WindowSession::newWindow(const Request& r) {
  openWindow(r.fields[1], false);
  if (document_ && r.fields[1] != kDefaultKind) {
    // A failed save has printed its line; the page is not told.
    (void)document_->SaveGraph();
  }
}

void WindowSession::reopenWindow(const Request& r) {
  openWindow(r.fields[1], true);
}

void WindowSession::probeMode(const Request&) {
  send("getgraphmode", textPayload(diagram::ProbeKind(path_.DocumentPath)));
}

void WindowSession::save(const Request&) {
  // A failed save has printed its line; the page is not told.
  (void)document_->SaveGraph();
}

void WindowSession::ignore(const Request&) {}

void WindowSession::insert(const Request& r) {
  if (r.fields[1].empty()) {
    r.malformed();
    return;
  }
  send("insert", textPayload(r.fields[1]));
}

void WindowSession::selectBlock(const Request& r) {
  if (r.message.size() < kCommandLength) {
    r.malformed();
    return;
  }
  send("selectfb", textPayload(r.message.substr(kCommandLength)));
}

void WindowSession::erase(const Request&) {
  send(ladder::kDelete, nullptr);
}

void WindowSession::edit(const Request& r) {
  send(ladder::kEdit, shape::MakePayload(shape::Input{r.fields[1], restAfterFields(r.message, 2)}));
}

void WindowSession::list(const Request& r) {
  struct ListRow {
    const char* command;
    const char* kind;
    const char* event;
    const diagram::VarDefs& (diagram::Diagram::*get)() const;
  };
  static constexpr ListRow kLists[] = {
      {"inlq", diagram::kInputKind, "inlist", &diagram::Diagram::GetInputList},
      {"oulq", diagram::kOutputKind, "outlist", &diagram::Diagram::GetOutputList},
      {"iolq", diagram::kInOutKind, "inoutlist", &diagram::Diagram::GetInOutList},
      {"lolq", diagram::kLocalKind, "locallist", &diagram::Diagram::GetLocalList},
  };
  const ListRow* row = nullptr;
  for (const ListRow& candidate : kLists) {
    if (r.command() == candidate.command) {
      row = &candidate;
    }
  }
  const std::string& operation = r.fields[1];
  bool change = operation == "chg";
  bool member = change || operation == "add" || operation == "new" || operation == "del";
  if (member && r.fields.size() < (change ? 4u : 3u)) {
    r.malformed();
    return;
  }
  if (operation == "add" || operation == "new") {
    document_->AddMember(row->kind, r.fields[2]);
  } else if (operation == "del") {
    document_->RemoveMember(row->kind, r.fields[2]);
  } else if (change) {
    // The value is the rest of the request, so a name or type may hold "/".
    document_->ChangeMember(row->kind, r.fields[2], restAfterFields(r.message, 3));
  }
  send(row->event, shape::MakePayload(diagram::ListReply((document_->*row->get)())));
}

void WindowSession::unitType(const Request& r) {
  if (r.fields[1] != kDefaultKind) {
    document_->SetPOUType(r.fields[1]);
  }
  send("poutype", textPayload(document_->GetPOUType()));
}

void WindowSession::unitName(const Request& r) {
  if (r.fields[1] != kDefaultKind) {
    document_->SetPOUName(r.fields[1]);
  }
  send("pouname", textPayload(document_->GetPOUName()));
}

void WindowSession::moveBlock(const Request& r) {
  send(ladder::kMoveBlock, textPayload(r.fields[1]));
}

void WindowSession::blockPosition(const Request&) {
  if (!dynamic_cast<ladder::LadderDiagram*>(document_)) {
    platform::Println(kNoDocument);
    return;
  }
  auto head = std::dynamic_pointer_cast<node_build::BlockNode>(document_->GetListHead());
  send("getblockpos", textPayload(node_build::GetCurBlockPos(document_->GetCursor().Get(), head)));
}

void WindowSession::drag(const Request& r) {
  std::size_t at = r.message.find(kDragSeparator);
  std::vector<std::string> place = at == std::string::npos
                                       ? std::vector<std::string>{}
                                       : SplitFields(std::string_view(r.message).substr(0, at));
  if (place.size() < 3) {
    r.malformed();
    return;
  }
  std::string_view id = std::string_view(r.message).substr(at + kDragSeparator.size());
  id = id.substr(0, id.find(kDragSeparator));
  shape::Point pos{platform::ParseRequestNumber(place[1]), platform::ParseRequestNumber(place[2])};
  send(r.command() == "dgmq" ? "dragmove" : "dragend",
       shape::MakePayload(shape::DragInfo{std::string(id), pos}));
}

void WindowSession::pointer(const Request& r) {
  send(r.command(), shape::MakePayload(shape::Point{r.number(1), r.number(2)}));
}

void WindowSession::line(const Request&) {
  send("line", nullptr);
}

void WindowSession::escape(const Request&) {
  send("esc", nullptr);
}

void WindowSession::unknown(const Request& r) {
  platform::Println(kUnknownEvent, platform::LogText(joinFields(r.fields)));
  if (r.fields.size() < 3) {
    return;
  }
  // How "selectinput" and "isinblank" reach the documents.
  send(r.command(), shape::MakePayload(shape::Point{r.number(1), r.number(2)}));
}

// ---- the connection ----

void ServeLadderDiagram(platform::HttpRequest& request) {
  auto window = SplitWindowPath(request.Path());
  if (!window) {
    platform::Println("Error: Bad window path:", platform::LogText(request.Path()));
    request.Respond(400, "Bad Request: " + window.GetError().Message());
    return;
  }
  platform::Println("chanName:", platform::LogText(window->Topic),
                    platform::LogText(window->State));
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Error: Upgrade failed:");
  if (!conn) {
    return;
  }
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(conn);
  auto session = std::make_unique<WindowSession>(std::move(*window), writer);
  // The window's topic belongs to this connection alone: a failed or stalled write ends all of
  // it, on the writer's thread, while the other windows go on.
  writer->OnFailure(ReportFailedWrite([end = session->TopicEnding()] { end->End(); }));
  platform::Error ended = platform::ReadEach(*conn, [&session](std::string& message) {
    std::lock_guard<std::mutex> hold(platform::diagramStateLock);
    session->Handle(message);
  });
  platform::Println("Error: ReadMessage failed ladder:", ended);
  {
    // Unregisters the topic and frees the window with its document, under the lock that every
    // use of the documents' process-wide state runs under.
    std::lock_guard<std::mutex> hold(platform::diagramStateLock);
    session.reset();
  }
  writer->Finish();
}

} // namespace channel
