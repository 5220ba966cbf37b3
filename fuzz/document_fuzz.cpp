// Fuzzes the opening of document files: each input is a document file, reopened as a ladder and
// as an FBD window does (read, rebuilt, laid out, drawn to JSON, edited), probed for its kind and
// read as an FBD body whose pins and wires are rebuilt. Nothing may crash, hang or grow without
// bound, and nothing of a document may stay registered once its topic is gone.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "graph/diagram/fbd_body.h"
#include "graph/event/event.h"
#include "graph/factory/factory.h"
#include "graph/node_build/save_load_state.h"
#include "graph/pattern/pattern.h"
#include "graph/stream_types.h"

namespace {

const std::string kTopic = "/ladder-diagram/1&fuzz.graph&old";

// The display lists a window sends, turned into the page's JSON.
class Sink : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string&, const event::EventPtr& payload) override {
    if (const auto* list = shape::PayloadAs<shape::DisplayList>(payload)) {
      bytes += list->GetData().size();
    }
    return true;
  }
  std::size_t bytes = 0;
};

// The input as a file the service can open by path, kept in memory.
int file = -1;
std::string path;

void check(bool ok, const char* what) {
  fuzzsupport::Check(ok, "document fuzz", what);
}

void reopenAsLadder() {
  factory::WindowPtr window = factory::LadderFactory().ReOpen(kTopic, path);
  auto sink = std::make_shared<Sink>();
  event::EventRegistry().Register(kTopic, "senddisplaylist", sink, false);
  event::EventRegistry().Send(kTopic, "resize", shape::MakePayload(shape::Point{800, 600}));
  event::EventRegistry().Send(kTopic, "mouseup", shape::MakePayload(shape::Point{120, 60}));
  event::EventRegistry().Send(kTopic, "insertblock", nullptr);
  event::EventRegistry().Send(kTopic, "insertld", nullptr);
  event::EventRegistry().Send(kTopic, "delete", nullptr);
  event::EventRegistry().UnRegister(kTopic, "", nullptr);
  check(event::EventRegistry().CountTopic(kTopic) == 0, "a reopened document stays registered");
}

void reopenAsFbd() {
  factory::WindowPtr window = factory::FBDFactory().ReOpen(kTopic, path);
  auto sink = std::make_shared<Sink>();
  event::EventRegistry().Register(kTopic, "senddisplaylist", sink, false);
  event::EventRegistry().Send(kTopic, "resize", shape::MakePayload(shape::Point{800, 600}));
  event::EventRegistry().Send(kTopic, "mousedown", shape::MakePayload(shape::Point{120, 60}));
  event::EventRegistry().Send(kTopic, "mouseup", shape::MakePayload(shape::Point{120, 60}));
  event::EventRegistry().Send(kTopic, "delete", nullptr);
  event::EventRegistry().UnRegister(kTopic, "", nullptr);
  check(event::EventRegistry().CountTopic(kTopic) == 0, "a reopened document stays registered");
}

void readAsFbd(std::span<const uint8_t> input) {
  diagram::FbdBody body;
  diagram::FbdBodyRead read = diagram::ReadFbdBody(input, body);
  (void)read;
  node_build::saveload::ListenerChanName = kTopic;
  auto chain = body.Chain.ConvertBackFBD();
  if (chain) {
    auto pins = diagram::RebuildPins(body.Lists.Pins, *chain);
    std::size_t dropped = 0;
    auto wires = diagram::RebuildWires(body.Lists.Wires, pins, dropped);
    auto labels = node_build::ConvertBackLabels(body.Lists.Labels, *chain);
    // Stored again from what was rebuilt.
    node_build::LinkData again;
    again.ConvertFBD(chain->Head);
    diagram::FbdLists lists{
        node_build::ConvertLabels(labels, again), diagram::StorePins(pins, again), {}};
    lists.Wires = diagram::StoreWires(wires, pins, lists.Pins);
    objstream::Writer w;
    (void)diagram::WriteFbdBody(w, again, body, lists, body.State);
  }
  event::EventRegistry().UnRegister(kTopic, "", nullptr);
  (void)diagram::ProbeKind(path);
  check(event::EventRegistry().CountTopic("") == 0, "the probe leaves listeners behind");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  graph::RegisterStreamTypes();
  pattern::SetPatternColor("black");
  file = ::memfd_create("document", MFD_CLOEXEC);
  check(file >= 0, "no memory file");
  path = "/proc/self/fd/" + std::to_string(file);
  fuzzsupport::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(::ftruncate(file, 0) == 0, "the memory file cannot be emptied");
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(file, data + done, size - done, static_cast<off_t>(done));
    check(n > 0, "the memory file cannot be written");
    done += static_cast<std::size_t>(n);
  }
  node_build::saveload::Reset();
  reopenAsLadder();
  node_build::saveload::Reset();
  reopenAsFbd();
  readAsFbd(std::span<const uint8_t>(data, size));
  return 0;
}
