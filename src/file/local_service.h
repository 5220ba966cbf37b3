// The Structured-Text export endpoint "/local-service": the page names a saved document and the
// root folder of its project; the service writes the document's unit into the service folder
// and answers with an archive holding the same text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/websocket.h"

namespace file {

// The handler of "/local-service", one export connection per call.
void ServeLocalService(platform::HttpRequest& request);

// The name the unit of a "cvtq" payload ("<document path>,<root prefix>") is exported under:
// the document path after the root prefix, ".st" appended, then one leading "/" and after it
// one leading "\" dropped. None for a payload that is not two parts of which the first begins
// with the second, and for a name that could leave the service folder: one that is still
// absolute, holds a ".." component ("/" and "\" both separate) or holds a ":".
std::optional<std::string> ExportName(std::string_view payload);

// The answer to one message of the endpoint, as written: "cvtr" and the archive for "cvtq"
// (the empty archive on any failure), the "star" reply otherwise. exportDir is the folder the
// unit is written into. The caller need not hold any lock.
std::string Answer(std::string_view message, const std::string& exportDir);

} // namespace file
