// The start-up registrations of the diagram types with the binary object stream.
#pragma once

namespace graph {

// Registers every diagram element and node type under its stream name, in the fixed order that
// the document file format depends on. Runs once at start-up, before anything is read or written.
void RegisterStreamTypes();

} // namespace graph
