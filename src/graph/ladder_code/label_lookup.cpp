/*
 * Exact ids answer from an index built once; the rest go through getTxtbyID once each.
 */
#include "graph/ladder_code/label_lookup.h"

#include "graph/ladder_code/rung_code.h"

namespace ladder_code {

LabelLookup::LabelLookup(const std::vector<node_build::TxtNodePtr>& labels) : labels_(labels) {
  for (const node_build::TxtNodePtr& t : labels_) {
    if (t) {
      // The first label of a repeated id stays, matching getTxtbyID's front-to-back search.
      exact_.try_emplace(t->Item.TextId, &t->Item.Text);
    }
  }
}

const std::string& LabelLookup::operator()(const std::string& id) {
  // A label may have an empty id, yet getTxtbyID gives empty text for one.
  if (auto it = exact_.find(id); it != exact_.end() && !id.empty()) {
    return *it->second;
  }
  auto it = other_.find(id);
  if (it == other_.end()) {
    it = other_.emplace(id, getTxtbyID(id, labels_)).first;
  }
  return it->second;
}

} // namespace ladder_code
