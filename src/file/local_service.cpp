#include "file/local_service.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "graph/diagram/fbd_body.h"
#include "graph/event/event.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder/ladder_diagram.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/log_text.h"
#include "platform/options.h"
#include "platform/out.h"
#include "platform/tar_gz.h"
#include "platform/websocket_writer.h"

namespace file {
namespace {

constexpr std::string_view kExportRequest = "cvtq";
constexpr std::string_view kExportReply = "cvtr";
constexpr std::string_view kUnknownReply = "star";
constexpr std::string_view kUnknownText = "Invalid cmd from agent! ";
constexpr std::string_view kEndOfReply = "eofr";

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// Whether the name stays below the folder it is put in.
bool staysInside(std::string_view name) {
  if (name.empty() || isSeparator(name.front()) || name.find(':') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) {
      ++end;
    }
    if (name.substr(start, end - start) == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// The unit's text of the document file read into a throw-away document of that kind. A file
// that did not load whole gives none: what was read of it would pass for the whole unit.
template <class Doc> platform::Result<std::string> generate(const std::string& path) {
  auto doc = std::make_shared<Doc>();
  doc->WorkDir = path;
  (void)doc->LoadGraph();
  if (!doc->LoadedWhole()) {
    return platform::Error("the document did not load whole");
  }
  if (platform::Error err = doc->CodeGenerate()) {
    return err;
  }
  return doc->CodePrint();
}

// The unit's text of the document file, read into throw-away documents; an error when it
// cannot be generated. The caller holds diagramStateLock.
platform::Result<std::string> unitText(const std::string& path) {
  // The documents' nodes register under the empty topic while they read; taking the topic
  // away whole afterwards leaves nothing of this request on the bus.
  struct Unregister {
    ~Unregister() { event::EventRegistry().UnRegister("", "", nullptr); }
  } unregister;
  // The window's own kind probe: it reads the file as an FBD document without making one, so a
  // ladder file is told apart without the line a document prints for a file it cannot read.
  if (diagram::ProbeKind(path) == std::string_view(diagram::kFBDKind)) {
    return generate<fbd::FBDiagram>(path);
  }
  return generate<ladder::LadderDiagram>(path);
}

// The archive of one "cvtq" payload; the empty archive when anything fails.
std::string exportArchive(std::string_view payload, const std::string& exportDir) {
  std::optional<std::string> name = ExportName(payload);
  if (!name) {
    return platform::EmptyTarGz();
  }
  std::string path(payload.substr(0, payload.find(',')));
  std::lock_guard hold(platform::diagramStateLock);
  platform::Result<std::string> text = unitText(path);
  if (!text) {
    return platform::EmptyTarGz();
  }
  // "\" separates folders here as "/" does, on every system.
  std::string file = *name;
  for (char& c : file) {
    if (c == '\\') {
      c = '/';
    }
  }
  // The archive first: a unit the page does not get is not written either.
  platform::Result<std::string> archive = platform::TarGzOneFile(*name, *text);
  if (!archive || platform::ReplaceFile(exportDir + "/" + file, *text, 0644)) {
    return platform::EmptyTarGz();
  }
  return std::move(*archive);
}

} // namespace

std::optional<std::string> ExportName(std::string_view payload) {
  std::size_t comma = payload.find(',');
  if (comma == std::string_view::npos || payload.find(',', comma + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view path = payload.substr(0, comma);
  std::string_view root = payload.substr(comma + 1);
  if (!path.starts_with(root)) {
    return std::nullopt;
  }
  std::string name = std::string(path.substr(root.size())) + ".st";
  if (name.starts_with('/')) {
    name.erase(0, 1);
  }
  if (name.starts_with('\\')) {
    name.erase(0, 1);
  }
  if (!staysInside(name)) {
    return std::nullopt;
  }
  return name;
}

std::string Answer(std::string_view message, const std::string& exportDir) {
  std::string_view command = message.substr(0, kExportRequest.size());
  if (command == kExportRequest) {
    return std::string(kExportReply) + exportArchive(message.substr(command.size()), exportDir);
  }
  return std::string(kUnknownReply) + std::string(kUnknownText) + std::string(command);
}

void ServeLocalService(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "File upgrade failed:");
  if (!conn) {
    return;
  }
  // Replies go through the connection's writer; a failed one is not reported.
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(conn);
  (void)platform::ReadEach(*conn, [&writer](std::string& message) {
    platform::Println("R:", platform::LogText(message));
    std::string answer = Answer(message, platform::ServiceTempDir());
    if (answer.starts_with(kUnknownReply)) {
      (void)writer->SendWithEnd(std::move(answer), kEndOfReply);
      return;
    }
    (void)writer->Send(std::move(answer));
  });
  writer->Finish();
}

} // namespace file
