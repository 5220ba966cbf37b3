// JSON form of display commands, for embedding them in other JSON texts.
#pragma once

#include "graph/shape/shape.h"
#include "platform/json.h"

namespace shape {

// {"cmd":...,"info":...}: info is the command's record, or the array of a group's commands.
// Nested groups are written with an explicit stack, so their depth never grows the call stack.
void JsonWrite(platform::JsonWriter& w, const DisplayCmd& cmd);

} // namespace shape
