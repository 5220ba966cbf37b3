#include "monitor/endpoint.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "monitor/port_owner.h"
#include "monitor/symbols.h"
#include "platform/locks.h"
#include "platform/out.h"

namespace monitor {

namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;
using Connection = std::shared_ptr<platform::WsConnection>;

std::atomic<int> tasksRunning{0};

void reply(platform::WsConnection& conn, std::string_view text) {
  std::lock_guard<std::mutex> hold(platform::writeLock);
  // A failed reply is left to the next read to notice.
  (void)conn.WriteBinary(text);
}

// The loop of a task thread: a run, again and again, until its own flag is set. The task owns a
// share of the connection and of the flag, so either may outlive the read loop.
template <class Run>
void runTask(const Flag& stop, std::string_view tag, const MonitorTiming& timing, Run run) {
  while (!*stop) {
    platform::Error err = run();
    if (err) {
      platform::Println(err.Message());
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

void runMonitorTask(const std::string& path, const Flag& monitorStop, const Connection& conn,
                    const std::string& folder, const MonitorTiming& timing) {
  startTask([=] {
    runTask(monitorStop, ownerSampling, timing,
            [&] { return startDebug(*monitorStop, path, *conn, folder, timing); });
  });
}

void runLogTask(const Flag& logStop, const Connection& conn, const MonitorTiming& timing) {
  startTask([=] {
    runTask(logStop, ownerLogRelay, timing, [&] { return getLogs(*logStop, *conn, timing); });
  });
}

// "stpq" and "lgeq": stop the connection's task, give it time, then free the tag if that kind
// of task still holds it.
void stopAndRelease(platform::WsConnection& conn, const Flag& stop, std::string_view tag,
                    std::string_view answer, const MonitorTiming& timing) {
  stop->store(true);
  std::this_thread::sleep_for(timing.stopWait);
  if (releasePortIf(tag)) {
    reply(conn, answer);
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

void serveMonitorConnection(const Connection& conn, const std::string& folder,
                            const MonitorTiming& timing) {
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
      reply(*conn, "starng");
    } else if (command == "strq") {
      if (claimPort(ownerSampling)) {
        monitorStop = std::make_shared<std::atomic<bool>>(false);
        // The start reply goes first, so no row can come before it.
        reply(*conn, "strr");
        runMonitorTask(std::string(payload), monitorStop, conn, folder, timing);
      }
    } else if (command == "stpq") {
      stopAndRelease(*conn, monitorStop, ownerSampling, "stpr", timing);
    } else if (command == "lgsq") {
      if (claimPort(ownerLogRelay)) {
        logStop = std::make_shared<std::atomic<bool>>(false);
        reply(*conn, "lgsr");
        runLogTask(logStop, conn, timing);
      }
    } else if (command == "lgeq") {
      stopAndRelease(*conn, logStop, ownerLogRelay, "lger", timing);
    } else if (command == "gtsq") {
      auto entries = getSymbols(std::string(payload), elfPath);
      auto json =
          entries ? symbolsJson(*entries) : platform::Result<std::string>(entries.TakeError());
      reply(*conn, json ? "gtsr" + *json : std::string("gtsr[]"));
    } else if (command == "cksq") {
      auto found = checkSymbol(std::string(payload), elfPath);
      if (found && *found) {
        reply(*conn, "cksr");
      }
    } else if (command == "upsq") {
      updateSymbols(payload);
    } else {
      reply(*conn, "starng");
    }
  }
  platform::Println("Debug done!");
  stopLogOnClose(logStop);
  stopMonitorOnClose(monitorStop);
  conn->Close();
}

} // namespace monitor
