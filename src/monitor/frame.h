// The framing of the PLC debug monitor's answers: "$", data, "#", two checksum characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace monitor {

class FrameParser {
public:
  enum class Kind {
    // A memory read: only a frame of exactly eight data characters counts; an overlong one ends
    // the reading.
    Sample,
    // A log line: any data length counts; an overlong frame is thrown away and reading goes on.
    Log,
  };
  enum class Outcome { Pending, Complete, Overlong };

  // Data beyond this many characters is not an answer of the debug monitor.
  static constexpr std::size_t maxData = 128;

  explicit FrameParser(Kind kind) : kind_(kind) {}

  // Takes one chunk read from the port. Complete: data() holds the frame and the rest of the
  // chunk is dropped. The checksum is never verified.
  Outcome Feed(std::string_view chunk);

  const std::string& data() const { return data_; }

private:
  enum class Mode { Idle, Data, Checksum };

  void reset() {
    data_.clear();
    checksum_.clear();
    mode_ = Mode::Idle;
  }

  Kind kind_;
  Mode mode_ = Mode::Idle;
  std::string data_;
  std::string checksum_;
};

} // namespace monitor
