// The label texts of one translation by text id, found as getTxtbyID finds them: the exact ids
// indexed once and every other answer kept, so that a diagram of many boxes does not search its
// whole label list for every box.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "graph/node_build/txt_node.h"

namespace ladder_code {

// Holds on to the list and to the labels' texts: neither may change while it is used.
class LabelLookup {
public:
  explicit LabelLookup(const std::vector<node_build::TxtNodePtr>& labels);

  // getTxtbyID(id, labels).
  const std::string& operator()(const std::string& id);

private:
  const std::vector<node_build::TxtNodePtr>& labels_;
  std::unordered_map<std::string, const std::string*> exact_;
  std::unordered_map<std::string, std::string> other_;
};

} // namespace ladder_code
