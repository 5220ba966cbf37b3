#include "channel/reply.h"

#include <mutex>

#include "graph/event/event.h"
#include "platform/locks.h"
#include "platform/out.h"

namespace channel {

namespace {

// Called with writeLock held: the one allowed order before registryLock.
bool writeOrReport(const std::shared_ptr<platform::WsConnection>& conn, std::string_view message,
                   const char* failureLine, const std::string& topic) {
  platform::Error err = conn ? conn->WriteBinary(message) : platform::Error("connection closed");
  if (err) {
    platform::Println(failureLine, err);
    event::EventRegistry().UnRegister(topic, "", nullptr);
    return false;
  }
  return true;
}

} // namespace

std::vector<std::string> SplitFields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    fields.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) {
      return fields;
    }
    start = at + 1;
  }
}

void WriteDataReply(const std::weak_ptr<platform::WsConnection>& connection, std::string_view tag,
                    std::string_view data, const std::string& topic) {
  std::string message;
  message.reserve(tag.size() + data.size());
  message.append(tag).append(data);
  std::shared_ptr<platform::WsConnection> conn = connection.lock();
  std::lock_guard<std::mutex> hold(platform::writeLock);
  (void)writeOrReport(conn, message, "Error: WriteMessage failed:", topic);
  (void)writeOrReport(conn, kEndOfReply, "Error: WriteMessage eofr failed:", topic);
}

void WriteBareReply(const std::weak_ptr<platform::WsConnection>& connection,
                    std::string_view message, const std::string& topic) {
  std::shared_ptr<platform::WsConnection> conn = connection.lock();
  std::lock_guard<std::mutex> hold(platform::writeLock);
  (void)writeOrReport(conn, message, "Error: WriteMessage failed:", topic);
}

} // namespace channel
