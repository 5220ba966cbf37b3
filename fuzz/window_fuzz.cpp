// Fuzzes what a page may send a diagram window: each input is a run of requests to one window
// connection, as the page's WebSocket messages. Most requests are made from a byte and a few
// arguments, so that runs reach deep into the ladder and FBD editors (rungs, branches, palette
// blocks, wires, drags, renames, variable lists, saving and reopening); a marked byte takes the
// text up to the next line break as one raw message. Nothing may crash, hang or grow without
// bound, and nothing of the window may stay registered once its connection is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "channel/win_channel.h"
#include "fuzz_support.h"
#include "graph/event/event.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/save_load_state.h"
#include "graph/pattern/pattern.h"
#include "graph/stream_types.h"
#include "platform/locks.h"
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

namespace {

// A page that takes every reply and never sends anything itself.
class Discard final : public platform::WsConnection {
public:
  platform::Result<std::string> ReadMessage() override {
    return platform::Error("connection closed");
  }
  platform::Error WriteBinary(std::string_view) override { return platform::Error::Success(); }
  void Close() override {}
};

void check(bool ok, const char* what) {
  fuzzsupport::Check(ok, "window fuzz", what);
}

// The window's document lives in a folder of its own; every input starts without it.
std::string folder;
std::string document;
std::string request;
// The library's definitions file; it is read for every input and let go after it, as a reload
// lets it go, so that nothing of one input stays for the next.
std::string library;
// The palette ids of the library, and a few that name nothing.
std::vector<std::string> paletteIds;
// One page connection for the whole run: its writer thread lives as long as the process, so that
// what it still holds after an input is never taken for a leak.
std::shared_ptr<platform::WsWriter> writer;

constexpr const char* kKinds[] = {
    "ld",    "ldn",       "ldr",        "or",       "orn",   "orabove", "coil", "coils",
    "coilr", "newbranch", "branchdown", "branchup", "block", "blockup", "fb",   "nothing"};
constexpr const char* kDocumentKinds[] = {"LD", "FBD", "default", ""};
constexpr const char* kLists[] = {"inlq", "oulq", "iolq", "lolq"};
constexpr const char* kListOperations[] = {"add", "new", "del", "chg", "get"};
constexpr const char* kNames[] = {"x", "Speed", "IN1", "", "a/b", "Q"};
constexpr const char* kTypes[] = {"BOOL", "INT", "REAL", "", "ARRAY [0..9] OF INT"};
constexpr const char* kUnitTypes[] = {"Function Block", "Function", "Program", "default", ""};
// Text-id forms of the elements, boxes, labels and pins the editors hand out.
constexpr const char* kTextIdForms[] = {"ld#",        "ldr#",        "coil#",
                                        "FB_NAME#0#", "FB_IN#0#",    "FB_IN#1#",
                                        "FB_OUT#0#",  "FB_INOUT#0#", "FB_RET#0#"};
constexpr const char* kPointers[] = {"mousedown", "mousemove",   "mouseup",
                                     "resize",    "selectinput", "isinblank"};

// Reads the input's bytes in turn; past the end it reads zeros.
class Bytes {
public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <class T, std::size_t N> const T& pick(const T (&table)[N]) { return table[byte() % N]; }
  const std::string& pick(const std::vector<std::string>& table) {
    return table[byte() % table.size()];
  }
  // A coordinate over a canvas of some 2,000 units, now and then far outside it or negative.
  std::string coordinate() {
    uint8_t b = byte();
    switch (b >> 6) {
    case 0:
      return std::to_string(int(b & 63) * 30);
    case 1:
      return std::to_string(int(b & 63) * 30 + byte() % 30);
    case 2:
      return std::to_string(-int(b & 63) * 97);
    default:
      return std::to_string((int(b & 63) << 16) | (int(byte()) << 8) | byte());
    }
  }
  std::string textId() { return std::string(pick(kTextIdForms)) + std::to_string(byte() % 24); }
  // The text up to the next line break, as it stands.
  std::string line() {
    std::string text;
    while (at_ < size_ && data_[at_] != '\n') {
      text.push_back(static_cast<char>(data_[at_++]));
    }
    if (at_ < size_) {
      ++at_;
    }
    return text;
  }

private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// One request made from the bytes.
std::string nextRequest(Bytes& in) {
  uint8_t op = in.byte();
  if (op >= 0xF0) {
    return in.line();
  }
  switch (op % 20) {
  case 0:
    return std::string("newq/") + in.pick(kDocumentKinds);
  case 1:
    return std::string("opnq/") + in.pick(kDocumentKinds);
  case 2:
    return "save";
  case 3:
  case 4:
  case 5:
    return std::string("istq/") + in.pick(kKinds);
  case 6:
    return "setq/" + in.pick(paletteIds);
  case 7:
    return "delq";
  case 8:
    return "edtq/" + in.textId() + "/" + in.pick(kNames);
  case 9: {
    std::string r =
        std::string(in.pick(kLists)) + "/" + in.pick(kListOperations) + "/" + in.pick(kNames);
    return r + "/" + in.pick(kTypes);
  }
  case 10:
    if (op & 32) {
      return std::string("pouq/") + in.pick(kUnitTypes);
    }
    return std::string("pnaq/") + in.pick(kNames);
  case 11:
    return std::string("mvbq/") + (op & 32 ? "up" : "down");
  case 12:
    return op & 32 ? "gbpq" : "gmgq";
  case 13:
  case 14: {
    std::string x = in.coordinate();
    std::string y = in.coordinate();
    return std::string(op & 32 ? "dgeq/" : "dgmq/") + x + "/" + y + "&&" + in.pick(paletteIds);
  }
  case 15:
  case 16:
  case 17: {
    std::string name = in.pick(kPointers);
    std::string x = in.coordinate();
    return name + "/" + x + "/" + in.coordinate();
  }
  case 18:
    return "dslq";
  default:
    return "escq";
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graph::RegisterStreamTypes();
  pattern::SetPatternColor("black");
  std::string pattern =
      (std::filesystem::temp_directory_path() / "plc-window-fuzz.XXXXXX").string();
  check(::mkdtemp(pattern.data()) != nullptr, "no folder for the document");
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  document = folder + "/fuzz.graph";
  request = "/ladder-diagram/1&" + document + "&old";
  library = std::string(PLC_FIXTURES_DIR) + "/objstream/defs/small.def";
  writer = platform::WsWriter::Start(std::make_shared<Discard>());
  fuzzsupport::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Whatever an earlier input saved goes.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  auto path = channel::SplitWindowPath(request);
  check(bool(path), "the window path does not split");
  const std::string topic = path->Topic;
  {
    std::lock_guard<std::mutex> hold(platform::diagramStateLock);
    node_build::saveload::Reset();
    ladder_FB::LocalFBRefresh(library);
    paletteIds = {"", "empty", "&&", "no such block"};
    for (const shape::FBCmd& entry : ladder_FB::FBCmdList) {
      paletteIds.push_back(entry.Id);
    }
    check(paletteIds.size() > 5, "the fuzzer's library lists no blocks");
    channel::WindowSession session(std::move(*path), writer);
    Bytes in(data, size);
    // A page opens its window first; the run then says what else it does.
    session.Handle(std::string("newq/") + (in.byte() & 1 ? "FBD" : "LD"));
    for (int requests = 0; in.more() && requests < 64; ++requests) {
      session.Handle(nextRequest(in));
    }
  }
  std::lock_guard<std::mutex> hold(platform::diagramStateLock);
  ladder_FB::ResetLibrary();
  check(event::EventRegistry().CountTopic(topic) == 0, "a closed window stays registered");
  return 0;
}
