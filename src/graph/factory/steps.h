// The steps both factories take, for any document class that is a diagram::Diagram and a
// widget::Widget made with std::make_shared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/diagram/unit_name.h"
#include "graph/factory/factory.h"
#include "graph/widget/gridlayout.h"

namespace factory {

inline constexpr const char* kNewUnitType = "Function Block";
inline constexpr shape::AreaInfo kEmptyArea{0, 0, 0, 0, 1};

// The window around a document: a vertical grid layout without padding holding the document
// alone, in a window registered on the topic.
inline WindowPtr WindowAround(const std::string& topic, const widget::WidgetPtr& document) {
  auto layout = std::make_shared<widget::GirdLayout>(
      kEmptyArea, std::vector<widget::WidgetPtr>{document}, 0, true);
  return widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
}

// A new, empty document, laid out. Making it adds its first rung or head and registers its
// commands; nothing draws yet, since no window listens.
template <class Doc>
std::shared_ptr<Doc> NewDocument(const std::string& topic, const std::string& path) {
  auto doc = std::make_shared<Doc>();
  doc->SetChanName(topic);
  doc->SetAreaInfo(kEmptyArea);
  doc->SetWorkDir(path);
  doc->SetPOUType(kNewUnitType);
  doc->SetPOUName(diagram::UnitNameOf(path));
  doc->NewDiagram();
  doc->Layout();
  return doc;
}

// A document read from its file over a new one, then afterLoad(doc) (what the kind needs before
// its first layout), then laid out. Whether the file was read whole, in part or not at all, the
// document goes on with what it then holds.
template <class Doc, class AfterLoad>
std::shared_ptr<Doc> ReOpenedDocument(const std::string& topic, const std::string& path,
                                      AfterLoad afterLoad) {
  auto doc = std::make_shared<Doc>();
  doc->SetChanName(topic);
  doc->SetWorkDir(path);
  doc->NewDiagram();
  (void)doc->LoadGraph();
  afterLoad(*doc);
  doc->Layout();
  return doc;
}

} // namespace factory
