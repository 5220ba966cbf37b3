// The values that both document bodies hold after their graph: the unit's type and name, the
// text-id table and the four variable lists, in that order.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "objstream/objstream.h"
#include "platform/error.h"

namespace diagram {

// Doc is any record with the fields POUType, POUName, InputIdx, InputList, OutputList,
// InOutList and LocalList: a document, or the plain values of a stored body.
template <class Doc> platform::Error WriteUnitValues(objstream::Writer& w, const Doc& doc) {
  platform::Error err;
  auto put = [&](const auto& value) {
    if (!err) {
      err = w.Write(value);
    }
  };
  put(doc.POUType);
  put(doc.POUName);
  put(doc.InputIdx);
  put(doc.InputList);
  put(doc.OutputList);
  put(doc.InOutList);
  put(doc.LocalList);
  return err;
}

// How far ReadUnitValues got: the values read whole, and the error that stopped it.
struct UnitValuesRead {
  std::size_t Count = 0;
  platform::Error Error;
  // Whether the text-id table was among the values read.
  bool TableRead() const { return Count > 2; }
};

// Reads the seven values in order, each into its field of doc. The first value that cannot be
// read ends the reading: the fields before it hold what was read, that field and the ones after
// it keep what they held.
template <class Doc> UnitValuesRead ReadUnitValues(objstream::Reader& r, Doc& doc) {
  UnitValuesRead read;
  auto next = [&](const char* what, auto& field) {
    if (read.Error) {
      return;
    }
    // A value that fails to read is not to be used, so it is read beside the field.
    std::remove_reference_t<decltype(field)> value{};
    if (platform::Error err = r.Read(value)) {
      read.Error = platform::Error(std::string("a document's ") + what + ": " + err.Message());
      return;
    }
    field = std::move(value);
    ++read.Count;
  };
  next("unit type", doc.POUType);
  next("unit name", doc.POUName);
  next("text-id table", doc.InputIdx);
  next("input list", doc.InputList);
  next("output list", doc.OutputList);
  next("in-out list", doc.InOutList);
  next("local list", doc.LocalList);
  return read;
}

} // namespace diagram
