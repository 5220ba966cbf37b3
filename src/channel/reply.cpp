/*
 * Assembles replies for a connection's writer and links a failed write to the removal of that
 * connection's channels from the registry. The link is a shared record of names and weak
 * references: registration fills it, and both the normal end and the failure handler walk it.
 */
#include "channel/reply.h"

#include "platform/out.h"

namespace channel {

// Empty fields are kept: "a//b" gives "a", "" and "b", and empty text gives one empty field, so
// the result is never empty.
std::vector<std::string> SplitFields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    // For the last field the count runs past the end of the text, and substr clamps it.
    fields.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) {
      return fields;
    }
    start = at + 1;
  }
}

void QueueDataReply(platform::WsWriter& writer, std::string_view tag, std::string_view data) {
  std::string message;
  message.reserve(tag.size() + data.size());
  message.append(tag).append(data);
  // A refused reply has taken the failed-write path already, or the connection is ending.
  (void)writer.SendWithEnd(std::move(message), kEndOfReply);
}

void QueueBareReply(platform::WsWriter& writer, std::string message) {
  (void)writer.Send(std::move(message));
}

platform::WsWriter::FailureHandler ReportFailedWrite(std::function<void()> endChannels) {
  return [endChannels = std::move(endChannels)](platform::WritePart part,
                                                const platform::Error& err) {
    platform::Println(part == platform::WritePart::EndMarker ? "Error: WriteMessage eofr failed:"
                                                             : "Error: WriteMessage failed:",
                      err);
    endChannels();
  };
}

void OwnChannels::Entries::End() {
  std::vector<std::pair<std::string, std::weak_ptr<event::Listener>>> ended;
  {
    // Copied under the lock and unregistered outside it, so the registry is not called with this
    // lock held; the list is not cleared, so a second End walks the same entries.
    std::lock_guard<std::mutex> hold(lock);
    ended = registered;
  }
  for (const auto& [name, ref] : ended) {
    // A channel that is gone hears nothing any more; its memory may hold another page's now.
    if (std::shared_ptr<event::Listener> channel = ref.lock()) {
      event::EventRegistry().UnRegister(topic, name, channel.get());
    }
  }
}

OwnChannels::OwnChannels(std::string topic) : entries_(std::make_shared<Entries>()) {
  entries_->topic = std::move(topic);
}

OwnChannels::OwnChannels(std::string topic, platform::WsWriter& writer)
    : OwnChannels(std::move(topic)) {
  EndOnFailure(writer);
}

void OwnChannels::EndOnFailure(platform::WsWriter& writer) {
  writer.OnFailure(ReportFailedWrite([entries = entries_] { entries->End(); }));
}

void OwnChannels::Register(const std::string& name, std::shared_ptr<event::Listener> channel) {
  {
    // Recorded before it is registered, so an End that begins once the channel is live finds it.
    std::lock_guard<std::mutex> hold(entries_->lock);
    entries_->registered.emplace_back(name, channel);
  }
  event::EventRegistry().Register(entries_->topic, name, channel, false);
  // The strong reference that lets End still lock the weak one while this object lives.
  owned_.push_back(std::move(channel));
}

void OwnChannels::End() const {
  entries_->End();
}

} // namespace channel
