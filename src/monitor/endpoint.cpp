#include "monitor/endpoint.h"

#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

#include "monitor/port_owner.h"
#include "monitor/symbols.h"
#include "platform/log_text.h"
#include "platform/out.h"

namespace monitor {

namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;
using Writer = std::shared_ptr<platform::WsWriter>;

std::atomic<int> tasksRunning{0};

void reply(platform::WsWriter& out, std::string_view text) {
  // A failed reply drops the connection, which the next read notices.
  (void)out.Send(std::string(text));
}

// The loop of a task thread: a run, again and again, until its own flag is set. The task owns a
// share of the connection's writer and of the flag, so either may outlive the read loop.
template <class Run>
void runTask(const Flag& stop, std::string_view tag, const MonitorTiming& timing, Run run) {
  while (!*stop) {
    platform::Error err = run();
    if (err) {
      // The error may name the monitor file the page sent.
      platform::Println(platform::LogText(err.Message()));
      std::this_thread::sleep_for(timing.retryPause);
    }
  }
  releasePortIf(tag);
}

void startTask(std::function<void()> body) {
  ++tasksRunning;
  std::thread([body = std::move(body)] {
    body();
    --tasksRunning;
  }).detach();
}

void runMonitorTask(const std::string& path, const Flag& monitorStop, const Writer& out,
                    const std::string& folder, const MonitorTiming& timing) {
  startTask([=] {
    runTask(monitorStop, ownerSampling, timing,
            [&] { return startDebug(*monitorStop, path, *out, folder, timing); });
  });
}

void runLogTask(const Flag& logStop, const Writer& out, const MonitorTiming& timing) {
  startTask([=] {
    runTask(logStop, ownerLogRelay, timing, [&] { return getLogs(*logStop, *out, timing); });
  });
}

// "stpq" and "lgeq": stop the connection's task, give it time, then free the tag if that kind
// of task still holds it.
void stopAndRelease(platform::WsWriter& out, const Flag& stop, std::string_view tag,
                    std::string_view answer, const MonitorTiming& timing) {
  stop->store(true);
  std::this_thread::sleep_for(timing.stopWait);
  if (releasePortIf(tag)) {
    reply(out, answer);
  }
}

// "upsq": the monitor file path and the entries' JSON, split at the one "|".
void updateSymbols(std::string_view payload) {
  std::size_t bar = payload.find('|');
  if (bar == std::string_view::npos || payload.find('|', bar + 1) != std::string_view::npos) {
    return;
  }
  auto entries = parseSymbolsJson(payload.substr(bar + 1));
  if (!entries) {
    return;
  }
  (void)saveSymbol(std::string(payload.substr(0, bar)), *entries);
}

// When the page goes: the tasks see their flags, and the tag is freed at once if that kind of
// task holds it. Neither waits for its task.
void stopLogOnClose(const Flag& logStop) {
  logStop->store(true);
  releasePortIf(ownerLogRelay);
}

void stopMonitorOnClose(const Flag& monitorStop) {
  monitorStop->store(true);
  releasePortIf(ownerSampling);
}

} // namespace

int monitorTasksRunning() {
  return tasksRunning.load();
}

void serveMonitorConnection(const std::shared_ptr<platform::WsConnection>& conn,
                            const std::string& folder, const MonitorTiming& timing) {
  // Replies of the read loop and the tasks' rows share the one writer, so they keep their order.
  Writer out = platform::WsWriter::Start(conn);
  Flag monitorStop = std::make_shared<std::atomic<bool>>(false);
  Flag logStop = std::make_shared<std::atomic<bool>>(false);
  const std::string elfPath = folder + "/" + firmwareImageName;
  for (;;) {
    auto message = conn->ReadMessage();
    if (!message) {
      break;
    }
    std::string_view request = *message;
    std::string_view command = request.substr(0, 4);
    std::string_view payload = request.size() > 4 ? request.substr(4) : std::string_view();
    if (request.size() < 4) {
      reply(*out, "starng");
    } else if (command == "strq") {
      if (claimPort(ownerSampling)) {
        monitorStop = std::make_shared<std::atomic<bool>>(false);
        // The start reply goes first, so no row can come before it.
        reply(*out, "strr");
        runMonitorTask(std::string(payload), monitorStop, out, folder, timing);
      }
    } else if (command == "stpq") {
      stopAndRelease(*out, monitorStop, ownerSampling, "stpr", timing);
    } else if (command == "lgsq") {
      if (claimPort(ownerLogRelay)) {
        logStop = std::make_shared<std::atomic<bool>>(false);
        reply(*out, "lgsr");
        runLogTask(logStop, out, timing);
      }
    } else if (command == "lgeq") {
      stopAndRelease(*out, logStop, ownerLogRelay, "lger", timing);
    } else if (command == "gtsq") {
      auto entries = getSymbols(std::string(payload), elfPath);
      auto json =
          entries ? symbolsJson(*entries) : platform::Result<std::string>(entries.TakeError());
      reply(*out, json ? "gtsr" + *json : std::string("gtsr[]"));
    } else if (command == "cksq") {
      auto found = checkSymbol(std::string(payload), elfPath);
      if (found && *found) {
        reply(*out, "cksr");
      }
    } else if (command == "upsq") {
      updateSymbols(payload);
    } else {
      reply(*out, "starng");
    }
  }
  platform::Println("Debug done!");
  stopLogOnClose(logStop);
  stopMonitorOnClose(monitorStop);
  out->Finish();
}

} // namespace monitor
