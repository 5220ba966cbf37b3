/*
 * Runs each character through a three-mode state machine whose state outlives the call, so a frame
 * may be split over several chunks.
 */
#include "monitor/frame.h"

namespace monitor {

FrameParser::Outcome FrameParser::Feed(std::string_view chunk) {
  for (char c : chunk) {
    // Tested before the character is used: 128 data characters may still be followed by "#", but
    // after 129 even that is refused.
    if (data_.size() > maxData) {
      if (kind_ == Kind::Sample) {
        return Outcome::Overlong;
      }
      reset();
      continue;
    }
    switch (c) {
    case '#':
      mode_ = Mode::Checksum;
      continue;
    case '$':
      mode_ = Mode::Data;
      continue;
    case '^':
      reset();
      continue;
    default:
      break;
    }
    switch (mode_) {
    case Mode::Idle:
      reset();
      break;
    case Mode::Data:
      data_ += c;
      break;
    case Mode::Checksum:
      checksum_ += c;
      if (checksum_.size() == 2) {
        if (kind_ == Kind::Log || data_.size() == 8) {
          return Outcome::Complete;
        }
        reset();
      }
      break;
    }
  }
  return Outcome::Pending;
}

} // namespace monitor
