/*
 * Runs the sampling loop and the log relay against a simulated PLC on a pseudo-terminal and checks
 * what reaches a fake page connection and the service folder. A typical test writes a monitor
 * file, starts startDebug on a second thread, waits for rows on the connection, sets the stop
 * flag, joins the thread and then compares rows, serial requests, printed text and output files.
 * The fixture's PLC memory, connection and writer are shared by all runs within a test, so
 * messages add up from one run to the next. Results of the run thread may be read only after the
 * join. The last two tests need no PLC and check file names, request text and time stamps
 * directly.
 */
#include "monitor/sampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "monitor/port_owner.h"
#include "platform/serial_port.h"
#include "support/debug_plc.h"
#include "support/fake_ws.h"
#include "support/plc_line.h"
#include "support/thread_state.h"

namespace {

using namespace std::chrono_literals;
using monitor::MonitorTiming;

// The test PLC answers at once, so a long read time-out costs nothing and keeps a loaded machine
// from ending a run by mistake; only the test of silence waits one out, a short one.
MonitorTiming answered() {
  MonitorTiming t;
  t.readTimeout = 10s;
  return t;
}

// SilenceEndsTheRunQuietlyAndWritesNothing expects at least 250 ms to pass, so its bound must stay
// below this time-out if either is changed.
MonitorTiming silence() {
  MonitorTiming t;
  t.readTimeout = 300ms;
  return t;
}

// Builds the expected request text independently of monitor::readRequest. Upper-case hex has no
// leading zeros, so 0x20000A10 gives "$m20000A10#00". With a 64-bit long the longest result is 21
// characters plus the terminator, which fits the buffer.
std::string hexUpper(unsigned long v) {
  char b[32];
  std::snprintf(b, sizeof b, "$m%lX#00", v);
  return b;
}

// std::getline yields no extra empty line after a final newline, so "a\nb\n" gives two lines and
// an empty text none. The line counts compared with row counts rely on this.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The values of a row after its "monr", time stamp and tab.
std::vector<std::string> rowValues(const std::string& row) {
  std::vector<std::string> values;
  std::size_t at = row.find('\t');
  // Each value lies between two tabs, and a tab at the very end stops the loop:
  // "monr...\t42\t-1\t" gives "42" and "-1". If the last value has no closing tab, next is npos
  // and substr cuts the oversized length at the end of the row.
  while (at != std::string::npos && at + 1 < row.size()) {
    std::size_t next = row.find('\t', at + 1);
    values.push_back(row.substr(at + 1, next - at - 1));
    at = next;
  }
  return values;
}

// A service folder holding the test image as the firmware, a PLC on a pseudo-terminal named
// like one, and the debug monitor serving the image's variables.
class Sampling : public testsupport::PlcSuite {
protected:
  void SetUp() override {
    PlcSuite::SetUp();
    monitor::releasePortTag();
    plc_.setWord(addr("var_int16"), 0x2A);
    // The low byte 0xFF is -1 as a signed 8-bit value, which is what the INT8 column must show.
    plc_.setWord(addr("var_int8"), 0xFFFFFFFF);
    // This is the 32-bit float nearest to 0.1. Rows show it as 0.1, while the table file shows it
    // widened to 64 bits, 0.10000000149011612.
    plc_.setWord(addr("var_float32"), 0x3DCCCCCD);
    // The double 1.0 is 0x3FF0000000000000. Its low word is stored at the variable's address and
    // its high word four bytes above, so reading it takes two requests.
    plc_.setWord(addr("var_float64"), 0x00000000);
    plc_.setWord(addr("var_float64") + 4, 0x3FF00000);
    plc_.setWord(addr("var_int32"), 0x80000000);
  }

  // Names go between double quotes without escaping, so they must not hold quotes or backslashes.
  // Each call writes the same watch.yaml, so a later call replaces the file of an earlier run.
  std::string monitorFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "Type: monitor\nDataEntries:\n";
    for (const auto& [name, type] : entries) {
      text += "  - Name: \"" + name + "\"\n    DataType: " + type + "\n";
    }
    std::string path = folder().file("watch.yaml");
    testsupport::writeFile(path, text);
    return path;
  }

  // Runs startDebug on a thread until `rows` rows arrived (or the run ended), then stops it.
  platform::Error runFor(const std::string& path, std::size_t rows, std::string* out = nullptr,
                         const MonitorTiming& timing = answered()) {
    std::atomic<bool> stop{false};
    platform::Error result;
    std::atomic<bool> ended{false};
    testing::internal::CaptureStdout();
    std::thread run([&] {
      result = monitor::startDebug(stop, path, *out_, folder().path(), timing);
      // Set after result is stored, so that a run that ends by itself releases the wait loop below
      // at once instead of after 20 seconds.
      ended = true;
    });
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Counts everything the connection has received during the test, including earlier runs. The
    // run goes on until it notices the stop flag, so more than `rows` rows can arrive and callers
    // check for a minimum.
    while (!ended && conn_->written().size() < rows &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    stop = true;
    // The join must come before result is read, since the run thread writes it without a lock, and
    // before the capture ends, so that the run's last output is included.
    run.join();
    std::string printed = testing::internal::GetCapturedStdout();
    if (out) {
      *out = printed;
    }
    return result;
  }

  // What the page has been sent, once the writer has written everything queued so far: a
  // marker goes through the writer behind it.
  std::vector<std::string> written() {
    // Only a marker that Send accepted is counted; waiting for a refused one would last the full
    // 20 seconds. The running count lets a test call this more than once, because earlier markers
    // stay in the connection's record.
    if (!out_->Send(kSettled)) {
      ++markers_;
    }
    std::vector<std::string> all = conn_->waitUntil(
        [this](const std::vector<std::string>& w) {
          return std::count(w.begin(), w.end(), kSettled) == markers_;
        },
        20s);
    // Removes the markers from the returned copy, so callers can count and index rows as if none
    // had been sent.
    all.erase(std::remove(all.begin(), all.end(), kSettled), all.end());
    return all;
  }

  static constexpr const char* kSettled = "settled";
  testsupport::DebugPlc plc_{line_.pty};
  std::shared_ptr<testsupport::FakeWs> conn_ = std::make_shared<testsupport::FakeWs>();
  // Members are initialised in declaration order, so conn_ must stay above out_, which starts its
  // writer on that connection.
  std::shared_ptr<platform::WsWriter> out_ = platform::WsWriter::Start(conn_);
  long markers_ = 0;
};

TEST_F(Sampling, RowsCarryEachTypeAndTheOutputsEveryPoint) {
  std::string path = monitorFile({{"var_int16", "INT16"},
                                  {"absent_var", "INT8"},
                                  {"var_int8", "INT8"},
                                  {"var_float32", "FLOAT32"},
                                  {"var_float64", "FLOAT64"},
                                  {"var_int32", "UINT32"}});
  std::string printed;
  platform::Error err = runFor(path, 4, &printed);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_NE(printed.find("Monitor done!\n"), std::string::npos) << printed;

  std::vector<std::string> rows = written();
  ASSERT_GE(rows.size(), 4u);
  const std::regex full(
      R"(monr\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\t42\t-1\t0\.1\t1\t-2147483648\t)");
  // The last row is left out because the stop may have cut it short after some of its values.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    EXPECT_TRUE(std::regex_match(rows[i], full)) << rows[i];
  }
  // The requests of one cycle, lower word first for the 64-bit variable; none for the absent one.
  std::vector<std::string> requests = plc_.requests();
  // Five variables make six requests, since the FLOAT64 one needs two words.
  std::vector<std::string> cycle = {
      hexUpper(addr("var_int16")),       hexUpper(addr("var_int8")),
      hexUpper(addr("var_float32")),     hexUpper(addr("var_float64")),
      hexUpper(addr("var_float64") + 4), hexUpper(addr("var_int32"))};
  ASSERT_GE(requests.size(), cycle.size());
  EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 6), cycle);

  // One table line per sample that a row shows, the value in 64-bit text.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"var_int16", "42"},
      {"var_int8", "-1"},
      {"var_float32", "0.10000000149011612"},
      {"var_float64", "1"},
      {"var_int32", "-2.147483648e+09"}};
  // The index v is also the column in a row, because the absent variable takes no column. With
  // three full rows and a last one holding two values, var_int8 (v = 1) needs four table lines and
  // var_float32 (v = 2) three.
  for (std::size_t v = 0; v < tables.size(); ++v) {
    std::size_t shown = 0;
    for (const auto& row : rows) {
      shown += rowValues(row).size() > v;
    }
    const auto& [name, value] = tables[v];
    std::vector<std::string> lines =
        splitLines(testsupport::readFile(folder().file(name + ".csv")));
    EXPECT_EQ(lines.size(), shown) << name;
    for (const auto& line : lines) {
      std::size_t comma = line.find(',');
      // The time column is seconds since 1970 in exponent form, so the pattern holds for values
      // from 1e9 up to 2e9.
      EXPECT_TRUE(std::regex_match(line.substr(0, comma), std::regex(R"(1\.\d+e\+09)"))) << line;
      EXPECT_EQ(line.substr(comma + 1), value) << name;
    }
    std::string png = testsupport::readFile(folder().file(name + ".png"));
    // The signature and the header up to width and height take 24 bytes. Checking the size first
    // also keeps substr from throwing on an empty file.
    ASSERT_GE(png.size(), 24u) << name;
    EXPECT_EQ(png.substr(1, 3), "PNG");
  }
  EXPECT_FALSE(std::filesystem::exists(folder().file("absent_var.csv")));
}

TEST_F(Sampling, SilenceEndsTheRunQuietlyAndWritesNothing) {
  plc_.silent = true;
  std::string path = monitorFile({{"var_int16", "INT16"}});
  auto start = std::chrono::steady_clock::now();
  // Asking for 1000 rows that never come makes runFor wait for the run to end by itself. A run
  // that ignored the time-out would show as a 20 second wait.
  platform::Error err = runFor(path, 1000, nullptr, silence());
  EXPECT_FALSE(err) << err.Message();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_TRUE(written().empty());
  EXPECT_FALSE(std::filesystem::exists(folder().file("var_int16.csv")));
}

TEST_F(Sampling, AnOverlongAnswerEndsTheRunQuietly) {
  // A start mark and 200 digits with no '#' to close them. The run must give up on it without an
  // error and without a row.
  plc_.queueRaw("$" + std::string(200, '1'));
  std::string path = monitorFile({{"var_int16", "INT16"}});
  platform::Error err = runFor(path, 1000);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_TRUE(written().empty());
}

TEST_F(Sampling, MalformedAnswersAreSkippedUntilAWholeOne) {
  // Seven digits instead of eight, a stray character and a frame broken off at '^' come before the
  // whole answer 0000002A, which is 42.
  plc_.queueRaw("$0000002#00x$12^$0000002A#00");
  std::string path = monitorFile({{"var_int16", "INT16"}});
  platform::Error err = runFor(path, 1);
  EXPECT_FALSE(err) << err.Message();
  ASSERT_FALSE(written().empty());
  EXPECT_EQ(rowValues(written()[0]), std::vector<std::string>{"42"});
}

TEST_F(Sampling, DecodingFailuresEndTheRunBeforeAnyRow) {
  // The INT16 entry comes first and can be read, yet the type that cannot be decoded in second
  // place still keeps the row from being sent.
  std::string path = monitorFile({{"var_int16", "INT16"}, {"var_int8", "BOOL"}});
  EXPECT_EQ(runFor(path, 1).Message(), "unknown error");
  // Unlike the malformed answers that are skipped, this one has its eight characters and its end
  // mark, but "zz" is not hex, so the run ends with an error.
  plc_.queueRaw("$0000zz2A#00");
  path = monitorFile({{"var_int16", "INT16"}});
  EXPECT_EQ(runFor(path, 1).Message(), "invalid number");
  EXPECT_TRUE(written().empty());
}

TEST_F(Sampling, NoVariablesMeansEmptyRowsPacedAndNoTraffic) {
  std::string path = monitorFile({{"absent_a", "INT8"}, {"absent_b", "FLOAT64"}});
  const MonitorTiming timing = answered();
  std::atomic<bool> stop{false};
  testing::internal::CaptureStdout();
  // Taken before the thread starts, so that the measured time covers the whole run and the upper
  // bound on rows stays valid.
  auto begin = std::chrono::steady_clock::now();
  std::thread run([&] { (void)monitor::startDebug(stop, path, *out_, folder().path(), timing); });
  // A few rows, over a time in which a loop without its pause would send thousands.
  auto deadline = begin + 20s;
  while ((conn_->written().size() < 10 || std::chrono::steady_clock::now() - begin < 300ms) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  stop = true;
  run.join();
  auto took = std::chrono::steady_clock::now() - begin;
  testing::internal::GetCapturedStdout();
  std::vector<std::string> rows = written();
  ASSERT_GE(rows.size(), 10u);
  // Each row is followed by its pause, however slowly the machine runs.
  EXPECT_LE(rows.size(), static_cast<std::size_t>(took / timing.idlePause) + 1)
      << "a cycle with nothing sampled pauses";
  for (const auto& row : rows) {
    EXPECT_TRUE(std::regex_match(row, std::regex(R"(monr[-0-9]{10} [:.0-9]{15}\t)"))) << row;
  }
  EXPECT_TRUE(plc_.requests().empty());
}

TEST_F(Sampling, StopWhileWaitingStillSendsTheRowSoFar) {
  std::string path = monitorFile({{"var_int16", "INT16"}, {"var_int8", "INT8"}});
  // The answers are held back before the thread starts; otherwise the first one could arrive
  // before the stop flag is set.
  plc_.hold();
  std::atomic<bool> stop{false};
  platform::Error err;
  testing::internal::CaptureStdout();
  std::thread run(
      [&] { err = monitor::startDebug(stop, path, *out_, folder().path(), answered()); });
  // Stop while the first answer is awaited, the run blocked in its read: that read still
  // completes, the second request still goes out, and its answer is not waited for.
  bool waiting = plc_.requestsExceed(0, 20s) && testsupport::waitUntilOtherThreadsSleep(20s);
  // The stop flag must be set before the answer is released, so that the run finds it set as soon
  // as its read returns.
  stop = true;
  plc_.release();
  run.join();
  testing::internal::GetCapturedStdout();
  // Checked only after the join, because leaving the test while the thread is still joinable would
  // end the whole program.
  ASSERT_TRUE(waiting) << "the run never waited for its first answer";
  EXPECT_FALSE(err) << err.Message();
  std::vector<std::string> rows = written();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rowValues(rows[0]), std::vector<std::string>{"42"}) << rows[0];
  // The run does not wait for the second answer, so the PLC may record that request after the
  // thread has ended.
  ASSERT_TRUE(plc_.requestsExceed(1, 20s));
  EXPECT_EQ(plc_.requests(),
            (std::vector<std::string>{hexUpper(addr("var_int16")), hexUpper(addr("var_int8"))}));
}

TEST_F(Sampling, AClosedPageEndsTheRunWithoutOutputs) {
  std::string path = monitorFile({{"var_int16", "INT16"}});
  conn_->hangUp();
  platform::Error err = runFor(path, 1);
  EXPECT_TRUE(err.Failed());
  EXPECT_FALSE(std::filesystem::exists(folder().file("var_int16.csv")));
  EXPECT_FALSE(std::filesystem::exists(folder().file("var_int16.png")));
}

TEST_F(Sampling, NoPortOrABusyPort) {
  std::string path = monitorFile({{"var_int16", "INT16"}});
  std::string printed;
  {
    // Holds the port open for the first half; the end of the block closes it again.
    auto holder = platform::SerialPort::Open(folder().file("ttyACM0"), 115200);
    ASSERT_TRUE(holder);
    EXPECT_TRUE(runFor(path, 1, &printed).Failed());
    EXPECT_NE(printed.find("Port cannot be opened\n"), std::string::npos) << printed;
  }
  testsupport::ScopedEnv noPort("PLC_COMPANION_PORTS", folder().file("absent").c_str());
  EXPECT_EQ(runFor(path, 1, &printed).Message(), "no port found");
  EXPECT_EQ(printed, "No device found\n");
}

TEST_F(Sampling, LogLinesAreRelayedInOrder) {
  plc_.queueRaw("$boot ok#12");
  plc_.queueRaw("#00");
  plc_.queueRaw("$<b>&#00");
  // The text of 130 characters after the first '$' has no end mark and is dropped; relaying
  // resumes at the next '$' with "after".
  plc_.queueRaw("$" + std::string(129, 'x') + "y$after#00");
  std::atomic<bool> stop{false};
  platform::Error err;
  testing::internal::CaptureStdout();
  std::thread run([&] { err = monitor::getLogs(stop, *out_, answered()); });
  std::string last = conn_->waitFor([](const std::string& m) { return m == "lgdrafter"; }, 20s);
  stop = true;
  run.join();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(err);
  EXPECT_EQ(last, "lgdrafter");
  std::vector<std::string> got = written();
  // The relay keeps asking until it is stopped, so further messages may follow the four that are
  // compared.
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
            (std::vector<std::string>{"lgdrboot ok", "lgdr", "lgdr<b>&", "lgdrafter"}));
  for (const auto& r : plc_.requests()) {
    EXPECT_EQ(r, "$L0#00");
  }
}

TEST(MonitorOutputs, NamesThatWouldLeaveTheFolderGetNoFiles) {
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x", "tab\tname", "nul\x01", "../up"}) {
    EXPECT_FALSE(monitor::outputNameAllowed(bad)) << bad;
  }
  // The explicit length keeps the zero byte inside the name; a plain literal would end at "a" and
  // pass as a good name.
  EXPECT_FALSE(monitor::outputNameAllowed(std::string("a\0b", 3)));
  for (const char* good : {"counter", "a.b", "...", "motor speed", "é"}) {
    EXPECT_TRUE(monitor::outputNameAllowed(good)) << good;
  }
  testsupport::TempDir dir;
  monitor::Series series = {{"../escape", {{1.7e9, 1}}}, {"ok", {{1.7e9, 1}}}};
  // Writing into a subfolder makes "../escape" point into the temporary folder, where the test can
  // see whether a file appeared. The refused name is skipped without an error and "ok" is still
  // written.
  std::filesystem::create_directory(dir.file("sub"));
  ASSERT_FALSE(monitor::writeOutputs(series, dir.file("sub")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("sub/ok.csv")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("escape.csv")));
  EXPECT_EQ(monitor::writeOutputs(series, dir.file("absent")).Message(), "internal error");
}

TEST(MonitorRequests, AddressesInUpperCaseHex) {
  EXPECT_EQ(monitor::readRequest(0x20000a10), "$m20000A10#00");
  EXPECT_EQ(monitor::readRequest(0), "$m0#00");
  EXPECT_EQ(monitor::readRequest(0xFFFFFFFFFFFFFFFFull), "$mFFFFFFFFFFFFFFFF#00");
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  // Lets mktime decide on daylight saving, so the local time reads back the same in whatever zone
  // the test runs. The added 7 microseconds check that the fraction is padded to six digits.
  when.tm_isdst = -1;
  auto t = std::chrono::system_clock::from_time_t(std::mktime(&when)) + 7us;
  EXPECT_EQ(monitor::rowTimestamp(t), "2024-01-02 03:04:05.000007");
}

} // namespace
