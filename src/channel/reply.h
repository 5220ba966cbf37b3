// Writing replies to the page: the tagged data message and its end marker, or a bare message,
// under writeLock; a failed write reports itself and ends the topic of the channel.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/websocket.h"

namespace channel {

// The marker after every data reply of the window and palette endpoints.
inline constexpr std::string_view kEndOfReply = "eofr";

// The fields of a text split at every separator ("/" between the fields of a request).
std::vector<std::string> SplitFields(std::string_view text, char separator = '/');

// Writes tag followed by data as one message, then "eofr", both under one hold of writeLock.
// A failed message prints "Error: WriteMessage failed:" (or "Error: WriteMessage eofr failed:")
// and the error and unregisters the whole topic; the marker is still attempted after a failed
// data message. A connection that is gone fails like a closed one.
void WriteDataReply(const std::weak_ptr<platform::WsConnection>& connection, std::string_view tag,
                    std::string_view data, const std::string& topic);

// Writes one message alone under writeLock; a failure is reported and ends the topic as above.
void WriteBareReply(const std::weak_ptr<platform::WsConnection>& connection,
                    std::string_view message, const std::string& topic);

} // namespace channel
