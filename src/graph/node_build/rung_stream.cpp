// The stored form of a rung list: each rung a nested stream that holds the next rung's.
#include <limits>
#include <unordered_set>

#include "graph/ladder_display/block.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/link_data.h"
#include "graph/node_build/save_load_state.h"
#include "objstream/objstream.h"
#include "platform/out.h"
#include "platform/records.h"

namespace node_build {

namespace {

// Printed when a damaged rung cuts the rung list short, with the last rung kept and the reason,
// so that the rungs lost are not lost silently.
constexpr const char* kRungListCutLine = "Error: Rung list ends after rung";

// The stream of the next rung, left undecoded: the list is read in a loop rather than one nested
// call per rung. The view lies in the input of the read that holds the whole list.
struct NextRungBytes {
  std::span<const uint8_t> bytes;

  platform::Error EncodeSelf(objstream::Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> stored) {
    bytes = stored;
    return platform::Error();
  }
};

// A rung's own values, without the next rung.
platform::Error writeRungValues(const BlockNode& rung, objstream::Writer& w) {
  if (!rung.Head) {
    return platform::Error("a rung without a head node cannot be stored");
  }
  if (!rung.Item) {
    return platform::Error("a rung without a frame cannot be stored");
  }
  LinkData graph;
  graph.Convert(rung.Head);
  std::vector<TxtData> labels = ConvertLabels(rung.TxtList, graph);
  if (platform::Error err = w.Write(rung.BlockID)) {
    return err;
  }
  if (platform::Error err = w.Write(rung.Comment)) {
    return err;
  }
  if (platform::Error err = w.Write(rung.Item)) {
    return err;
  }
  if (platform::Error err = w.Write(graph)) {
    return err;
  }
  return w.Write(labels);
}

// What reading one rung's stream found after the rung's own values.
struct NextRung {
  bool present = false;
  std::span<const uint8_t> bytes;
  platform::Error error; // the next value is there but is not a readable rung
};

platform::Error annotate(const char* what, const platform::Error& err) {
  return platform::Error(std::string("a rung's ") + what + ": " + err.Message());
}

// Reads one rung's values into rung and rebuilds its graph and labels; answers where the next
// rung's stream is. Unless the whole rung reads, the rung is left as it was and nothing of it
// stays registered.
platform::Error readRung(BlockNode& rung, std::span<const uint8_t> bytes, NextRung& next) {
  objstream::Reader r(bytes);
  std::int64_t blockId = 0;
  std::string comment;
  ladder_display::ElementPtr frame;
  LinkData graph;
  std::vector<TxtData> labels;
  if (platform::Error err = r.Read(blockId)) {
    return annotate("number", err);
  }
  if (platform::Error err = r.Read(comment)) {
    return annotate("comment", err);
  }
  if (platform::Error err = r.Read(frame)) {
    return annotate("frame", err);
  }
  if (!std::dynamic_pointer_cast<ladder_display::Block>(frame)) {
    return platform::Error("a rung's frame is not a rung frame");
  }
  if (platform::Error err = r.Read(graph)) {
    return annotate("graph", err);
  }
  const bool holdsCursor = saveload::CursorBlockIndex == 0;
  if (saveload::CursorBlockIndex > std::numeric_limits<std::int64_t>::min()) {
    --saveload::CursorBlockIndex;
  }
  if (platform::Error err = r.Read(labels)) {
    return annotate("labels", err);
  }
  // The rung registers before its nodes and labels, so that they are asked before it; a graph
  // that cannot be rebuilt registers no node, and the rung is withdrawn again.
  std::shared_ptr<BlockNode> self = rung.weak_from_this().lock();
  RegisterItemSelect(saveload::ListenerChanName, self);
  platform::Result<RebuiltGraph> rebuilt =
      graph.convertBack(holdsCursor ? saveload::CursorNodeIndex : -1);
  if (!rebuilt) {
    UnRegisterItemSelect(saveload::ListenerChanName, self.get());
    return annotate("graph", rebuilt.GetError());
  }
  rung.BlockID = blockId;
  rung.Comment = std::move(comment);
  rung.Item = std::move(frame);
  rung.Head = rebuilt->Head;
  rung.TxtList = ConvertBackLabels(labels, *rebuilt);
  rung.Next.reset();
  rung.Area = shape::AreaInfo{};
  if (holdsCursor) {
    if (rebuilt->CursorNode) {
      saveload::LoadCursor = rebuilt->CursorNode;
    } else {
      saveload::LoadCursor = rung.weak_from_this();
    }
  }

  NextRungBytes following;
  platform::Error err = r.Read(following);
  if (objstream::IsEndOfStream(err)) {
    return platform::Error(); // the last rung
  }
  if (err) {
    next.error = std::move(err);
    return platform::Error();
  }
  next.present = true;
  next.bytes = following.bytes;
  return platform::Error();
}

void reportCut(const BlockNode& last, const platform::Error& err) {
  saveload::RungListCut = true;
  platform::Println(kRungListCutLine, std::to_string(last.BlockID) + ":", err);
}

} // namespace

platform::Error BlockNode::EncodeSelf(objstream::Bytes& out) const {
  // The rungs from this one on; a list that ran in a circle ends before the rung seen again.
  std::vector<const BlockNode*> rungs;
  std::unordered_set<const BlockNode*> seen;
  for (const BlockNode* r = this; r && seen.insert(r).second; r = r->Next.get()) {
    rungs.push_back(r);
  }
  // Each rung's stream ends with the next rung's, so the streams are made from the last rung
  // back: a rung's stream is its own values, the start of the next rung's value and then, as
  // they are, the streams after it. No stream is copied into the one before it.
  std::vector<objstream::Bytes> pieces(rungs.size());
  std::size_t tail = 0;
  for (std::size_t i = rungs.size(); i-- > 0;) {
    objstream::Writer w;
    if (platform::Error err = writeRungValues(*rungs[i], w)) {
      return err;
    }
    if (i + 1 < rungs.size()) {
      if (platform::Error err = w.WriteSelfEncodingStart<BlockNode>(tail)) {
        return err;
      }
    }
    pieces[i] = w.Take();
    tail += pieces[i].size();
  }
  out.reserve(out.size() + tail);
  for (const objstream::Bytes& piece : pieces) {
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return platform::Error();
}

platform::Error BlockNode::DecodeSelf(std::span<const uint8_t> bytes) {
  NextRung next;
  if (platform::Error err = readRung(*this, bytes, next)) {
    return err;
  }
  BlockNode* last = this;
  while (true) {
    if (next.error) {
      reportCut(*last, next.error);
      break;
    }
    if (!next.present) {
      break;
    }
    auto rung = platform::MakeRecord<BlockNode>();
    NextRung after;
    if (platform::Error err = readRung(*rung, next.bytes, after)) {
      reportCut(*last, err);
      break;
    }
    rung->Pre = last->weak_from_this();
    last->Next = rung;
    last = rung.get();
    next = std::move(after);
  }
  return platform::Error();
}

} // namespace node_build
