// The memory lines a walk over a rung read last time, asked for all at once before the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/line_hints.h"

namespace node_build {

// A rung's records are found link by link (a node, its successor list, the successor, its
// element), so a walk over a rung that has left the cache waits for each record in turn. A rung
// notes where the records of its last walk lay and, before the next, asks for every one of those
// lines together, so that their waits overlap. The addresses are hints to the processor only:
// they are never read through, and one that no longer holds a record costs nothing but the
// fetch.
//
// Walks over a list of rungs go in list order, so a rung's walk also asks for the next rung's
// lines, a few at each step (Ahead), and notes the lines that the next rung's own notes lie on
// (Note of a ReadAhead): the notes of the rung after that are then at hand when their turn comes.
class ReadAhead {
public:
  static constexpr std::size_t kLine = 64;
  // A rung whose walk reads more lines than this keeps only the first ones.
  static constexpr std::size_t kMaxLines = 4096;

  // Asks for every line noted.
  void Fetch() const {
    for (std::uintptr_t line : lines_) {
      __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
  }
  // Asks for every line noted unless the walk before handed them out already (Ahead): a rung
  // walked after the one before it in the list finds its lines asked for.
  void FetchUnlessAhead() {
    if (ahead_) {
      ahead_ = false;
      return;
    }
    Fetch();
  }
  // The lines noted, for the walk before this one to ask for as it goes. The notes must stay as
  // they are until that walk ends.
  graph::LineHints Ahead() {
    ahead_ = true;
    return graph::LineHints(lines_.data(), lines_.data() + lines_.size());
  }

  // The notes of a new walk follow; they replace the last walk's, whose memory they reuse.
  void Start() { count_ = 0; }
  // The lines of [p, p + bytes).
  void Note(const void* p, std::size_t bytes) {
    const auto from = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{kLine - 1};
    const auto to = reinterpret_cast<std::uintptr_t>(p) + bytes;
    for (std::uintptr_t line = from; line < to; line += kLine) {
      noteLine(line);
    }
  }
  template <class T> void Note(const T* p) { Note(p, sizeof(T)); }
  // The lines that other's notes lie on.
  void Note(const ReadAhead& other) {
    Note(other.lines_.data(), other.lines_.size() * sizeof(other.lines_[0]));
  }
  // Drops what the walk ended before; a walk that read the same lines writes nothing.
  void Finish() {
    if (count_ < lines_.size()) {
      lines_.resize(count_);
    }
  }

  std::size_t size() const { return lines_.size(); }

private:
  void noteLine(std::uintptr_t line) {
    // A line just noted (two fields of one record) is asked for once.
    if (count_ > 0 && lines_[count_ - 1] == line) {
      return;
    }
    if (count_ < lines_.size()) {
      // Written only when it changed, so that a redraw leaves these lines clean.
      if (lines_[count_] != line) {
        lines_[count_] = line;
      }
    } else if (count_ < kMaxLines) {
      lines_.push_back(line);
    } else {
      return;
    }
    ++count_;
  }

  std::vector<std::uintptr_t> lines_;
  std::size_t count_ = 0;
  // Whether the lines were handed out by Ahead since the last walk.
  bool ahead_ = false;
};

} // namespace node_build
