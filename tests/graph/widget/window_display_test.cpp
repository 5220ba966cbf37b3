// What a window sends, as JSON: nothing drawn is "null", a size reaches the elements, and a
// size that is not finite ends in the encoding failure instead of a crash.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graph/event/event.h"
#include "graph/ladder_display/block.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"

namespace {

using shape::AreaInfo;
using shape::Point;

// A document stand-in that draws one rung frame; a frame whose area is 0 x 0 fills its pen.
class FrameDocument : public widget::Widget {
public:
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override { return frame.Draw(pen); }
  AreaInfo GetArea() const override { return area; }
  void SetArea(const AreaInfo& a) override { area = a; }

  ladder_display::Block frame{"Block", "Block1"};
  AreaInfo area;
};

class JsonSink : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string&, const event::EventPtr& p) override {
    const auto* list = shape::PayloadAs<shape::DisplayList>(p);
    texts.push_back(list ? list->GetData() : "<not a display list>");
    return true;
  }
  std::vector<std::string> texts;
};

struct WindowDisplay : testing::Test {
  std::string topic =
      "/ladder-diagram/json" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  std::shared_ptr<JsonSink> sink = std::make_shared<JsonSink>();
  std::shared_ptr<widget::Window> window;

  void open(std::vector<widget::WidgetPtr> items) {
    auto layout =
        std::make_shared<widget::GirdLayout>(AreaInfo{0, 0, 0, 0, 1}, std::move(items), 0, true);
    window = widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
  }
  void TearDown() override { event::EventRegistry().UnRegister(topic, "", nullptr); }
  void resize(double w, double h) {
    event::EventRegistry().Send(topic, "resize", shape::MakePayload(Point{w, h}));
  }
};

TEST_F(WindowDisplay, LayoutWithoutItemsDrawsNull) {
  open({});
  resize(800, 600);
  event::EventRegistry().Send(topic, "winupdate", nullptr);
  EXPECT_EQ(sink->texts, (std::vector<std::string>{"null", "null"}));
}

TEST_F(WindowDisplay, ResizeDrawsTheDocumentAtTheWindowSize) {
  open({std::make_shared<FrameDocument>()});
  resize(800, 600);
  ASSERT_EQ(sink->texts.size(), 1u);
  // The frame's area is 0 x 0, so its rectangle takes the document pen's extent: the window's.
  EXPECT_EQ(sink->texts[0],
            R"([{"cmd":"Block","info":[{"cmd":"label","info":{"position":{"x":54,"y":10},)"
            R"("str":"Block1","fontsize":12,"color":"#ffffff","stwidth":0,"stcolor":"#ffffff",)"
            R"("alignmentbaseline":"","textanchor":"end"}},{"cmd":"rect","info":)"
            R"({"position":{"x":60,"y":0},"w":800,"h":600,"color":"#202020","opacity":"1",)"
            R"("rx":1,"ry":1,"stcolor":"#333333","stwidth":1,"transform":""}},)"
            R"({"cmd":"BlockHeadS","info":[{"cmd":"line","info":{"start":{"x":58,"y":0},)"
            R"("end":{"x":58,"y":0},"color":"#d3d3d3","linew":4,"opacity":"1"}}]},)"
            R"({"cmd":"BlockHeadE","info":[{"cmd":"line","info":{"start":{"x":88,"y":2},)"
            R"("end":{"x":88,"y":-2},"color":"#dfdfdf","linew":4,"opacity":"1"}}]}]}])");
}

TEST_F(WindowDisplay, SizeThatIsNotFiniteFailsTheEncoding) {
  auto document = std::make_shared<FrameDocument>();
  open({document});
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [w, h] : {std::pair{inf, 600.0}, std::pair{800.0, -inf}, std::pair{nan, 600.0}}) {
    // Each size reaches a document that has no height yet, as in a new window.
    document->area = AreaInfo{};
    testing::internal::CaptureStdout();
    resize(w, h);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Marshal failed:", 0), 0u) << out;
  }
  EXPECT_EQ(sink->texts, (std::vector<std::string>{"", "", ""}));
}

} // namespace
