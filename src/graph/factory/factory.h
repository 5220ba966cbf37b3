// The diagram factories: the only place where a window's document kind is chosen. Each makes, in
// one call, a window holding a grid layout holding one document, new or read from its file, laid
// out and ready to draw at the page's first "resize".
#pragma once

#include <memory>
#include <string>

#include "graph/widget/window.h"

namespace factory {

using WindowPtr = std::shared_ptr<widget::Window>;

// topic is the window's event topic ("/ladder-diagram/" and the window number), path the
// document file's full path, taken as it is; the unit is named after the path's last "/"-piece
// without ".graph". The caller owns the window; the document's commands and the window stay
// registered on the topic until the topic is unregistered. Neither operation fails: a file that
// cannot be read opens as the empty document of the kind, one that breaks off with what was read
// before the break. Both run under platform::diagramStateLock.
struct LadderFactory {
  WindowPtr Build(const std::string& topic, const std::string& path) const;
  WindowPtr ReOpen(const std::string& topic, const std::string& path) const;
};

// The same for the FBD document (fbd_factory.cpp).
struct FBDFactory {
  WindowPtr Build(const std::string& topic, const std::string& path) const;
  WindowPtr ReOpen(const std::string& topic, const std::string& path) const;
};

} // namespace factory
