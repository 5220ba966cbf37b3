/*
 * Exchanges request and answer frames with the PLC over a serial port, for two kinds of run.
 * startDebug resolves the variables once, then in each cycle has sampleCycle fill a text row and
 * the Series, sends the row, and after a stop hands the Series to writeOutputs. getLogs shares
 * readAnswer but uses a parser that takes lines of other lengths too. Each run finds and opens the
 * port itself and holds it until it returns, and a Series lives for one run only.
 */
#include "monitor/sampling.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include "monitor/data_type.h"
#include "monitor/find_dev.h"
#include "monitor/frame.h"
#include "platform/files.h"
#include "platform/numtext.h"
#include "platform/out.h"
#include "platform/plot.h"
#include "platform/serial_port.h"

namespace monitor {

namespace {

using platform::Error;
using platform::Result;
using platform::SerialPort;

// How the wait for one answer ended while the port itself worked; a port failure travels as the
// error of the Result instead.
enum class Answer { Frame, StopSeen, TimedOut, Overlong };

// Reads until the parser has a whole frame. The stop flag is looked at before every read.
Result<Answer> readAnswer(SerialPort& port, FrameParser& parser, const std::atomic<bool>& stop) {
  // An answer may be longer than this or arrive in pieces; the parser keeps its state between Feed
  // calls, so the loop simply reads on while it is pending.
  char buffer[64];
  for (;;) {
    if (stop) {
      return Answer::StopSeen;
    }
    auto n = port.Read(buffer, sizeof buffer);
    if (!n) {
      return n.TakeError();
    }
    // No bytes and no error is taken as the read timeout, so a silent PLC can delay the reaction
    // to a stop by up to readTimeout.
    if (*n == 0) {
      return Answer::TimedOut;
    }
    switch (parser.Feed(std::string_view(buffer, *n))) {
    case FrameParser::Outcome::Complete:
      return Answer::Frame;
    case FrameParser::Outcome::Overlong:
      return Answer::Overlong;
    case FrameParser::Outcome::Pending:
      break;
    }
  }
}

double unixSeconds() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // For present-day times a double steps by about 0.24 microseconds, far finer than the pause
  // between entries.
  return static_cast<double>(ns.count()) * 1e-9;
}

// What ended a cycle early.
enum class CycleEnd { Done, RunOver };

// One cycle over the entries: appends the values to the row and the points to the series.
// RunOver with no error: the run ends quietly (a time-out or an overlong answer).
Result<CycleEnd> sampleCycle(SerialPort& port, const std::vector<SymbolEntry>& entries,
                             const std::atomic<bool>& stop, const MonitorTiming& timing,
                             std::string& row, Series& series, bool& sampledAny) {
  // Taken once, so all points of a cycle share one time although their values are read one after
  // another.
  const double t = unixSeconds();
  bool stopped = false;
  for (const SymbolEntry& entry : entries) {
    // There is no address to ask for. The entry leaves no empty column either, so the values after
    // it move left in the row.
    if (entry.Missing) {
      continue;
    }
    // Must not exceed 2, the size of answers.
    const int words = wordCount(entry.Ty);
    std::string answers[2];
    bool complete = true;
    for (int w = 0; w < words; ++w) {
      // Words lie four bytes apart: a two-word entry at 0x20000010 asks for "$m20000010#00" and
      // then "$m20000014#00".
      if (Error err = port.Write(readRequest(entry.Addr + 4 * static_cast<std::uint64_t>(w)))) {
        return err;
      }
      // Once a stop was seen, the remaining requests are still written but no answer is read. The
      // cycle then ends as Done, not RunOver, so startDebug still sends the partial row and writes
      // the outputs.
      if (stopped) {
        complete = false;
        continue;
      }
      FrameParser parser(FrameParser::Kind::Sample);
      auto answer = readAnswer(port, parser, stop);
      if (!answer) {
        return answer.TakeError();
      }
      switch (*answer) {
      case Answer::Frame:
        answers[w] = parser.data();
        break;
      case Answer::StopSeen:
        stopped = true;
        complete = false;
        break;
      case Answer::TimedOut:
      case Answer::Overlong:
        return CycleEnd::RunOver;
      }
    }
    // A stop between the two halves of a 64-bit value drops the value whole.
    if (complete) {
      // A 64-bit value comes as two words, the higher address holding the high half.
      const std::string text = words == 2 ? answers[1] + answers[0] : answers[0];
      // With "00000001" read first and "00000002" second, the text given here is
      // "0000000200000001".
      auto value = dataType(entry.Ty, text);
      if (!value) {
        return value.TakeError();
      }
      row += sampleText(*value);
      row += '\t';
      series[entry.Name].emplace_back(t, sampleValue(*value));
      sampledAny = true;
    }
    std::this_thread::sleep_for(timing.entryPause);
  }
  return CycleEnd::Done;
}

// The table of one series: "time,value" lines in the service's number text. It replaces the
// table of an earlier run whole, or not at all.
Error writeTable(const std::string& path, const std::vector<std::pair<double, double>>& points) {
  Result<platform::FileReplacement> table = platform::FileReplacement::Begin(path, 0644);
  if (!table) {
    return table.TakeError();
  }
  std::string chunk;
  for (const auto& [t, v] : points) {
    chunk += platform::FormatNumber(t);
    chunk += ',';
    chunk += platform::FormatNumber(v);
    chunk += '\n';
    // Passing the text on in pieces of about 64 KiB keeps a long run from needing its whole table
    // in memory as text.
    if (chunk.size() >= 65536) {
      if (Error err = table->Write(chunk)) {
        return err;
      }
      chunk.clear();
    }
  }
  if (Error err = table->Write(chunk)) {
    return err;
  }
  return table->Commit();
}

} // namespace

std::string readRequest(std::uint64_t address) {
  char buffer[32];
  // At most 2 + 16 + 3 characters and the closing NUL, 22 in all, so any 64-bit address fits the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "$m%llX#00", static_cast<unsigned long long>(address));
  return buffer;
}

std::string rowTimestamp(std::chrono::system_clock::time_point now) {
  auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  long fraction = static_cast<long>(micros % 1000000);
  // Division rounds toward zero, so times before 1970 leave a negative remainder: -1 microsecond
  // gives second 0 and fraction -1, corrected here to second -1 and fraction 999999.
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                fraction);
  return buffer;
}

bool outputNameAllowed(const std::string& name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (char c : name) {
    // Where char is signed, the bytes of non-ASCII UTF-8 letters are negative and would count as
    // control characters without this cast.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') {
      return false;
    }
  }
#if defined(_WIN32)
  // Windows opens its devices for these names, whatever the extension.
  std::string stem = name.substr(0, name.find('.'));
  // Upper case makes the comparison ignore case, so "nul.txt", with the stem "nul", is refused as
  // well.
  for (char& c : stem) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (stem == device) {
      return false;
    }
  }
  if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
      stem[3] >= '0' && stem[3] <= '9') {
    return false;
  }
#endif
  return true;
}

Error writeOutputs(const Series& series, const std::string& folder) {
  for (const auto& [name, points] : series) {
    // A name that cannot be a file name costs only its own outputs; the other series are still
    // written.
    if (!outputNameAllowed(name)) {
      continue;
    }
    platform::LinePlot plot;
    plot.Title = name;
    plot.Legend = name;
    plot.XLabel = "Time";
    plot.YLabel = "Value";
    plot.TimeAxis = true;
    plot.WidthPoints = 1440;
    plot.HeightPoints = 288;
    plot.X.reserve(points.size());
    plot.Y.reserve(points.size());
    for (const auto& [t, v] : points) {
      plot.X.push_back(t);
      plot.Y.push_back(v);
    }
    if (platform::SaveLinePlotPng(folder + "/" + name + ".png", plot)) {
      return Error("internal error");
    }
    // The plot is already saved here, so a failure can leave a new plot beside the table of an
    // earlier run.
    if (writeTable(folder + "/" + name + ".csv", points)) {
      return Error("internal error");
    }
  }
  return Error::Success();
}

Error startDebug(const std::atomic<bool>& stop, const std::string& path, platform::WsWriter& out,
                 const std::string& folder, const MonitorTiming& timing) {
  auto dev = findDev();
  if (!dev) {
    platform::Println("No device found");
    return dev.TakeError();
  }
  auto opened = SerialPort::Open(*dev, serialBaud);
  if (!opened) {
    platform::Println("Port cannot be opened");
    return opened.TakeError();
  }
  std::unique_ptr<SerialPort> port = std::move(*opened);
  // Read again for each run, so an edited monitor file or a rebuilt image counts from the next run
  // on. Addresses stay fixed within a run.
  auto entries = getSymbols(path, folder + "/" + firmwareImageName);
  if (!entries) {
    return entries.TakeError();
  }
  port->SetReadTimeout(timing.readTimeout);
  Series series;
  while (!stop) {
    std::string row = "monr" + rowTimestamp(std::chrono::system_clock::now()) + "\t";
    bool sampledAny = false;
    auto cycle = sampleCycle(*port, *entries, stop, timing, row, series, sampledAny);
    if (!cycle) {
      return cycle.TakeError();
    }
    // Leaves without writeOutputs: the points of this run are dropped, and plots and tables in the
    // folder stay as they were.
    if (*cycle == CycleEnd::RunOver) {
      return Error::Success();
    }
    if (Error err = out.Send(std::move(row))) {
      return err;
    }
    // With every entry missing, sampleCycle neither reads nor pauses, and this wait alone keeps
    // the loop from spinning.
    if (!sampledAny) {
      std::this_thread::sleep_for(timing.idlePause);
    }
  }
  if (Error err = writeOutputs(series, folder)) {
    return err;
  }
  platform::Println("Monitor done!");
  return Error::Success();
}

Error getLogs(const std::atomic<bool>& stop, platform::WsWriter& out, const MonitorTiming& timing) {
  auto dev = findDev();
  if (!dev) {
    return dev.TakeError();
  }
  auto opened = SerialPort::Open(*dev, serialBaud);
  if (!opened) {
    return opened.TakeError();
  }
  std::unique_ptr<SerialPort> port = std::move(*opened);
  port->SetReadTimeout(timing.readTimeout);
  while (!stop) {
    if (Error err = port->Write("$L0#00")) {
      return err;
    }
    // A new parser for each request, so no part of an earlier answer gets into this line.
    FrameParser parser(FrameParser::Kind::Log);
    auto answer = readAnswer(*port, parser, stop);
    if (!answer) {
      return answer.TakeError();
    }
    // Leaving the loop here leads to the closing message, whereas a stop noticed just after a line
    // was sent returns without it.
    if (*answer == Answer::StopSeen) {
      std::this_thread::sleep_for(timing.entryPause);
      break;
    }
    // A Log parser never reports Overlong, so this is the time-out.
    if (*answer != Answer::Frame) {
      return Error::Success();
    }
    // A page that is gone shows at its next read; the relay does not care.
    (void)out.Send("lgdr" + parser.data());
    if (stop) {
      return Error::Success();
    }
    std::this_thread::sleep_for(timing.entryPause);
  }
  platform::Println("Logging done!");
  return Error::Success();
}

} // namespace monitor
