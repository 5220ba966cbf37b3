// plc-companion: the local companion service of the browser-based PLC programming page.
#include <cstdlib>

#include "channel/fb_channel.h"
#include "channel/win_channel.h"
#include "channel/ws_channel.h"
#include "compile/repo_addr.h"
#include "downloader/serve.h"
#include "file/local_service.h"
#include "graph/ladder_FB/startup.h"
#include "graph/pattern/pattern.h"
#include "graph/stream_types.h"
#include "monitor/serve.h"
#include "platform/cmdline.h"
#include "platform/console.h"
#include "platform/http_rules.h"
#include "platform/logger.h"
#include "platform/options.h"
#include "platform/websocket.h"

namespace {

// Every path that no other route takes.
void serveRoot(platform::HttpRequest& request) {
  // The empty reply is the same whatever the path or method.
  request.RespondEmpty();
}

platform::Options parseOptions(int argc, char** argv) {
  platform::Options options;
  // The repository option parses into a type of its own, so its addresses reach the options only
  // by the copy made after parsing.
  compile::repoAddrType repo;
  platform::CommandLine commandLine("plc-companion");
  commandLine.AddValue("repo", &repo, "Repository addresses, e.g. https://fb-repo.example.com");
  commandLine.AddInt64("port", &options.port, "Port");
  commandLine.AddString("bind", &options.bind, "Bind");
  commandLine.AddString("cert", &options.cert, "Certificate file");
  commandLine.AddString("key", &options.key, "Private Key file");
  commandLine.AddString("pattern", &options.pattern, "e.g. black");
  commandLine.AddString("hashpath", &options.hashpath, "Hash path");
  commandLine.AddString("signeddefs", &options.signeddefs, "Signed DEFS");
  commandLine.AddList("origin", &options.origin,
                      "Allowed WebSocket origins, e.g. https://ide.example.com",
                      platform::CheckOriginEntry);
  // Whatever follows the options is ignored.
  (void)commandLine.ParseOrExit(platform::ProgramArguments(argc, argv));
  options.repo = repo.Addrs;
  return options;
}

} // namespace

// Start-up order matters: options are stored before the pattern and the server read them, stream
// types are registered before the library loads, and routes are in place before the port opens.
// Control stays in Serve for the life of the service.
int main(int argc, char** argv) {
  platform::PrepareConsole();
  platform::SetOptions(parseOptions(argc, argv));
  // Read back from the store, because the parsed options were a temporary that is gone by now.
  const platform::Options& options = platform::GetOptions();

  pattern::SetPatternColor(options.pattern);

  graph::RegisterStreamTypes();

  platform::ServerOptions serverOptions;
  serverOptions.bind = options.bind;
  serverOptions.port = options.port;
  serverOptions.allowedOrigins = options.origin;
  platform::HttpServer server(serverOptions);
  server.Handle("/ws", channel::ServeWs);
  server.Handle("/ladder-diagram/", channel::ServeLadderDiagram);
  server.Handle("/fblist", channel::ServeFbList);
  server.Handle("/local-service", file::ServeLocalService);
  server.Handle("/monitor", monitor::ServeMonitor);
  server.Handle("/downloader", downloader::ServeDownloader);
  server.Handle("/", serveRoot);

  ladder_FB::LoadLibraryAtStartup();

  // Opening the port is a step apart from serving, so a port that cannot be opened ends the
  // process with a logged error before any request is taken.
  if (platform::Error err = server.Listen()) {
    platform::Log(err);
    return EXIT_FAILURE;
  }
  // Asked once listening has succeeded; the warning is only logged and start-up goes on.
  if (!server.IsLoopback()) {
    platform::Log("Warning: bind address", options.bind,
                  "is not a loopback address: the service is reachable from the network without "
                  "any authentication");
  }
  // Reaching the lines after this call means that serving has ended, so the result is logged and
  // the exit code is a failure whatever the cause.
  platform::Error err = server.Serve();
  platform::Log(err);
  return EXIT_FAILURE;
}
