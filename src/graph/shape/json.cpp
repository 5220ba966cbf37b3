#include "graph/shape/json.h"

#include <array>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "platform/out.h"

namespace shape {

namespace {

// The groups still open while writing one command: the next command of each and its end.
// Drawing code nests only a few levels, so those live inline; deeper data spills to the heap.
class OpenGroups {
public:
  struct Frame {
    const DisplayCmd* next;
    const DisplayCmd* end;
    bool first;
  };

  bool empty() const { return size_ == 0; }
  Frame& top() { return size_ <= inline_.size() ? inline_[size_ - 1] : spill_.back(); }
  void push(Frame f) {
    if (size_ < inline_.size()) {
      inline_[size_] = f;
    } else {
      spill_.push_back(f);
    }
    ++size_;
  }
  void pop() {
    if (size_ > inline_.size()) {
      spill_.pop_back();
    }
    --size_;
  }

private:
  std::array<Frame, 16> inline_{};
  std::vector<Frame> spill_;
  std::size_t size_ = 0;
};

// Writes the head of cmd and either its whole record or the opening of its group (pushed).
void writeCommandStart(platform::JsonWriter& w, const DisplayCmd& cmd, OpenGroups& open) {
  w.Raw("{\"cmd\":");
  w.String(cmd.Cmd);
  w.Raw(",\"info\":");
  if (const auto* group = std::get_if<DisplayGroup>(&cmd.Info)) {
    if (group->IsNil()) {
      w.Raw("null}");
      return;
    }
    w.Raw('[');
    const DisplayCmd* items = group->Items().data();
    open.push({items, items + group->size(), true});
    return;
  }
  std::visit(
      [&w](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        if constexpr (requires { typename R::Record; }) {
          platform::WriteJson(w, *record);
        } else if constexpr (!std::is_same_v<R, DisplayGroup>) {
          platform::WriteJson(w, record);
        }
      },
      cmd.Info);
  w.Raw('}');
}

template <class L> bool appendList(const L& list, std::string& out) {
  if (platform::Error err = platform::AppendJson(out, list)) {
    platform::Println("Marshal failed:", err);
    return false;
  }
  return true;
}

template <class L> void marshalList(const L& list, std::string& out) {
  out.clear();
  (void)appendList(list, out);
}

template <class L> std::string marshalList(const L& list) {
  std::string out;
  marshalList(list, out);
  return out;
}

} // namespace

void JsonWrite(platform::JsonWriter& w, const DisplayCmd& cmd) {
  OpenGroups open;
  writeCommandStart(w, cmd, open);
  while (!open.empty()) {
    OpenGroups::Frame& frame = open.top();
    if (frame.next == frame.end) {
      w.Raw("]}");
      open.pop();
      continue;
    }
    if (!frame.first) {
      w.Raw(',');
    }
    frame.first = false;
    const DisplayCmd& next = *frame.next++;
    // May push, which invalidates frame; it is looked up again on the next round.
    writeCommandStart(w, next, open);
  }
}

std::string DisplayList::GetData() const {
  return marshalList(List);
}
void DisplayList::WriteData(std::string& buffer) const {
  marshalList(List, buffer);
}
bool DisplayList::AppendData(std::string& out) const {
  return appendList(List, out);
}
std::string FBList::GetData() const {
  return marshalList(List);
}
std::string VarDefList::GetData() const {
  return marshalList(List);
}

} // namespace shape
