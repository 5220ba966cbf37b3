#include "monitor/endpoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "monitor/port_owner.h"
#include "support/debug_plc.h"
#include "support/fake_ws.h"
#include "support/plc_line.h"
#include "support/thread_state.h"

namespace {

using namespace std::chrono_literals;

// Short stop waits and retry pauses keep the tests fast. The read time-out stays long: the test
// PLC answers at once, so only a silent one waits it out, and a loaded machine never ends a run
// by mistake.
monitor::MonitorTiming quick() {
  monitor::MonitorTiming t;
  t.readTimeout = 5s;
  t.stopWait = 200ms;
  t.retryPause = 100ms;
  return t;
}

// Time enough for any wait that ends as soon as its condition holds.
constexpr auto kPatience = 20s;

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// One "/monitor" connection served on its own thread, with the PLC's debug monitor on a
// pseudo-terminal and the test image as the firmware.
class MonitorEndpoint : public testsupport::PlcSuite {
protected:
  void SetUp() override {
    PlcSuite::SetUp();
    monitor::releasePortTag();
    plc_.setWord(addr("var_int16"), 42);
    testsupport::writeFile(folder().file("watch.yaml"), "Type: monitor\nDataEntries:\n"
                                                        "- {Name: var_int16, DataType: INT16}\n"
                                                        "- {Name: nowhere, DataType: INT8}\n");
  }
  void start(const monitor::MonitorTiming& timing = quick()) {
    serving_ = std::thread(
        [this, timing] { monitor::serveMonitorConnection(ws_, folder().path(), timing); });
  }
  void TearDown() override {
    ws_->endInput();
    if (serving_.joinable()) {
      serving_.join();
    }
    // Tasks end within a read time-out once their flags are set.
    EXPECT_TRUE(tasksEnd());
  }

  // Waits until every task thread has ended.
  static bool tasksEnd() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (monitor::monitorTasksRunning() > 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // The next message that satisfies pred after `after` messages, within the time.
  std::string next(std::size_t after, std::chrono::milliseconds timeout = kPatience) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      auto w = ws_->written();
      if (w.size() > after) {
        return w[after];
      }
      std::this_thread::sleep_for(2ms);
    }
    return "";
  }
  std::string waitFor(const char* prefix, std::chrono::milliseconds timeout = kPatience) {
    return ws_->waitFor([&](const std::string& m) { return startsWith(m, prefix); }, timeout);
  }
  // Replies other than pushed rows and log lines.
  std::vector<std::string> replies() {
    std::vector<std::string> out;
    for (const auto& m : ws_->written()) {
      if (!startsWith(m, "monr") && !startsWith(m, "lgdr")) {
        out.push_back(m);
      }
    }
    return out;
  }
  // Waits until the page has been answered n times (rows and log lines aside).
  bool repliesReach(std::size_t n, std::chrono::milliseconds timeout = kPatience) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (replies().size() < n) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  testsupport::DebugPlc plc_{line_.pty};
  std::shared_ptr<testsupport::FakeWs> ws_ = std::make_shared<testsupport::FakeWs>();
  std::thread serving_;
};

TEST_F(MonitorEndpoint, SymbolRequests) {
  start();
  std::string file = folder().file("watch.yaml");
  ws_->push("gtsq" + file);
  ws_->push("gtsq" + folder().file("absent.yaml"));
  ws_->push("cksqvar_int8");
  ws_->push("cksqno_such_symbol");
  ws_->push("cksq");
  ws_->push("upsq" + file + "|[{\"name\":\"var_int8\",\"ty\":\"INT8\",\"missing\":true}]");
  ws_->push("gtsq" + file);
  ws_->push("upsq" + file + "|[]|x");
  ws_->push("upsq" + file + "|not json");
  ws_->push("upsq" + file);
  ws_->push("gtsq" + file);
  ws_->push("ab");
  ws_->push("");
  ws_->push("whatever");
  ASSERT_TRUE(repliesReach(8));
  EXPECT_EQ(replies(), (std::vector<std::string>{
                           "gtsr[{\"name\":\"var_int16\",\"ty\":\"INT16\",\"missing\":false},"
                           "{\"name\":\"nowhere\",\"ty\":\"INT8\",\"missing\":true}]",
                           "gtsr[]",
                           "cksr",
                           "gtsr[{\"name\":\"var_int8\",\"ty\":\"INT8\",\"missing\":false}]",
                           "gtsr[{\"name\":\"var_int8\",\"ty\":\"INT8\",\"missing\":false}]",
                           "starng",
                           "starng",
                           "starng",
                       }));
}

// With the PLC answering, the task sees its flag at once, writes its outputs and frees the tag
// itself, so the stop finds the tag free and answers nothing. The stop waits long enough for
// the outputs to be written on a slow machine.
TEST_F(MonitorEndpoint, SamplingStartsStopsAndLeavesItsOutputs) {
  monitor::MonitorTiming timing = quick();
  timing.stopWait = 5s;
  start(timing);
  ws_->push("strq" + folder().file("watch.yaml"));
  EXPECT_EQ(next(0), "strr");
  std::string row = waitFor("monr");
  EXPECT_TRUE(row.size() > 4 && row.substr(row.size() - 4) == "\t42\t") << row;
  // The port is taken: a second start and a log relay get no answer at all.
  ws_->push("strq" + folder().file("watch.yaml"));
  ws_->push("lgsq");
  ws_->push("stpq");
  ws_->push("?");
  ASSERT_TRUE(repliesReach(2));
  EXPECT_EQ(replies(), (std::vector<std::string>{"strr", "starng"}));
  EXPECT_EQ(monitor::currentPortOwner(), "");
  EXPECT_TRUE(tasksEnd());
  EXPECT_TRUE(std::filesystem::exists(folder().file("var_int16.csv")));
  EXPECT_TRUE(std::filesystem::exists(folder().file("var_int16.png")));
  EXPECT_FALSE(std::filesystem::exists(folder().file("nowhere.csv")));
}

// A PLC that does not answer keeps the task in its read past the stop's wait: the stop frees
// the tag and answers; the task, ending later, leaves the tag alone. The read time-out is far
// longer than the stop's wait, so the task is certainly still reading when the wait is over.
TEST_F(MonitorEndpoint, StopsOfTasksStillReadingAreAnswered) {
  monitor::MonitorTiming timing = quick();
  timing.readTimeout = 3s;
  timing.stopWait = 200ms;
  plc_.silent = true;
  start(timing);
  ws_->push("strq" + folder().file("watch.yaml"));
  ASSERT_TRUE(plc_.requestsExceed(0, kPatience)) << "the task never asked the PLC";
  ASSERT_TRUE(testsupport::waitUntilOtherThreadsSleep(kPatience)) << "the task is not reading";
  ws_->push("stpq");
  ASSERT_TRUE(repliesReach(2));
  EXPECT_EQ(replies(), (std::vector<std::string>{"strr", "stpr"}));
  EXPECT_EQ(monitor::currentPortOwner(), "");
  // The stopped task may still hold the port itself; a new start claims the tag regardless, and
  // its task gets the port once the stopped one has let it go.
  std::size_t asked = plc_.requests().size();
  ws_->push("lgsq");
  ASSERT_TRUE(plc_.requestsExceed(asked, kPatience)) << "the log task never asked the PLC";
  ASSERT_TRUE(testsupport::waitUntilOtherThreadsSleep(kPatience)) << "the task is not reading";
  ws_->push("lgeq");
  ASSERT_TRUE(repliesReach(4));
  EXPECT_EQ(replies(), (std::vector<std::string>{"strr", "stpr", "lgsr", "lger"}));
  EXPECT_EQ(monitor::currentPortOwner(), "");
  ASSERT_TRUE(tasksEnd());
  EXPECT_FALSE(std::filesystem::exists(folder().file("var_int16.csv")))
      << "a run that a time-out ended writes nothing";
}

// The stop waits long enough for the log task to see its flag and free the tag itself.
TEST_F(MonitorEndpoint, LogRelayAndThePortTagRules) {
  monitor::MonitorTiming timing = quick();
  timing.stopWait = 2s;
  start(timing);
  plc_.queueLog("hello");
  ws_->push("lgsq");
  EXPECT_EQ(next(0), "lgsr");
  EXPECT_EQ(waitFor("lgdrhello"), "lgdrhello");
  ws_->push("strq" + folder().file("watch.yaml"));
  ws_->push("stpq");
  ws_->push("lgeq");
  ws_->push("?");
  ASSERT_TRUE(repliesReach(2));
  EXPECT_EQ(replies(), (std::vector<std::string>{"lgsr", "starng"}));
  EXPECT_EQ(monitor::currentPortOwner(), "");

  // While the flasher holds the port nothing starts, and stops leave its tag alone.
  ASSERT_TRUE(monitor::claimPort(monitor::ownerFlasher));
  ws_->push("strq" + folder().file("watch.yaml"));
  ws_->push("lgsq");
  ws_->push("stpq");
  ws_->push("lgeq");
  ws_->push("?");
  ASSERT_TRUE(repliesReach(3));
  EXPECT_EQ(replies().back(), "starng");
  EXPECT_EQ(replies().size(), 3u);
  EXPECT_EQ(monitor::currentPortOwner(), "fls");
  monitor::releasePortTag();
}

// The page goes while the task waits for the PLC: the tag is free before the task has ended,
// and the run, whose next row cannot be written, leaves no outputs.
TEST_F(MonitorEndpoint, APageThatGoesAwayFreesThePortAtOnce) {
  monitor::MonitorTiming timing = quick();
  timing.readTimeout = 30s; // the held answer is awaited, not timed out
  start(timing);
  ws_->push("strq" + folder().file("watch.yaml"));
  EXPECT_EQ(next(0), "strr");
  ASSERT_NE(waitFor("monr"), "");
  // From the next request on, the task waits for an answer that comes only after the page left.
  plc_.hold();
  ASSERT_TRUE(plc_.holdsAnAnswer(kPatience));
  ASSERT_TRUE(testsupport::waitUntilOtherThreadsSleep(kPatience)) << "the task is not reading";
  ws_->hangUp();
  serving_.join();
  serving_ = std::thread([] {});
  EXPECT_EQ(monitor::currentPortOwner(), "");
  EXPECT_TRUE(ws_->waitClosed(kPatience));
  EXPECT_EQ(monitor::monitorTasksRunning(), 1) << "the task is still waiting for the PLC";
  plc_.release();
  EXPECT_TRUE(tasksEnd());
  EXPECT_EQ(monitor::currentPortOwner(), "");
  EXPECT_FALSE(std::filesystem::exists(folder().file("var_int16.csv")));
}

// Runs that fail for want of a port are retried after each pause; the task sees its flag within
// one pause and frees the tag itself, so the stop, which waits far longer, answers nothing.
TEST_F(MonitorEndpoint, AFailingRunIsRetriedUntilStopped) {
  monitor::MonitorTiming timing = quick();
  timing.stopWait = 3s;
  testsupport::ScopedEnv noPort("PLC_COMPANION_PORTS", folder().file("absent").c_str());
  start(timing);
  ws_->push("strq" + folder().file("watch.yaml"));
  EXPECT_EQ(next(0), "strr");
  // Each failed run says so on standard output; a second such line shows a retry.
  std::size_t failures = 0;
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (failures < 2 && std::chrono::steady_clock::now() < deadline) {
    testing::internal::CaptureStdout();
    std::this_thread::sleep_for(50ms);
    std::string printed = testing::internal::GetCapturedStdout();
    for (std::size_t at = printed.find("No device found\n"); at != std::string::npos;
         at = printed.find("No device found\n", at + 1)) {
      ++failures;
    }
  }
  EXPECT_GE(failures, 2u);
  ws_->push("stpq");
  // Requests are served in order: this one is answered after the stop's wait.
  ws_->push("x");
  EXPECT_EQ(next(1), "starng");
  EXPECT_EQ(monitor::currentPortOwner(), "");
}

} // namespace
