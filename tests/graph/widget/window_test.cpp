// The window and its grid layout: how the area is shared, which pens the items get, and the
// display list every "resize" and "winupdate" sends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/event/event.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"

namespace {

using shape::AreaInfo;
using shape::Point;
using widget::GirdLayout;

// A widget that remembers the areas and pens it was given and draws one rect filling its pen.
class Probe : public widget::Widget {
public:
  explicit Probe(AreaInfo area = {}) : area_(area) {}
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override {
    // The cast is to a reference, so a pen of another class throws std::bad_cast and fails the
    // test. Pushing d2 stores a copy, which stays readable after the draw call has returned.
    auto& d2 = dynamic_cast<const drawpen::D2Pen&>(pen);
    pens.push_back(d2);
    shape::RectInfo r;
    r.Position = pen.GetPoint(Point{0, 0});
    shape::Size s = pen.GetSize(shape::Size{0, 0});
    r.W = s.W;
    r.H = s.H;
    shape::DisplayList out;
    // The rect carries the pen's origin and extent into the list, so two display lists compare
    // equal only when the document was drawn at the same place and size.
    out.List.push_back(shape::Primitive(r));
    return out;
  }
  AreaInfo GetArea() const override { return area_; }
  void SetArea(const AreaInfo& area) override { area_ = area; }

  std::vector<drawpen::D2Pen> pens;

private:
  AreaInfo area_;
};

// Collects what a window sends on its topic.
class Sink : public event::ListenerBase {
public:
  // A payload of another type fails the test here but is not recorded, so a count of lists covers
  // real display lists only. Other event names are accepted and skipped.
  bool Update(const std::string&, const std::string& name, const event::EventPtr& p) override {
    if (name == "senddisplaylist") {
      const auto* list = shape::PayloadAs<shape::DisplayList>(p);
      EXPECT_NE(list, nullptr);
      if (list) {
        lists.push_back(*list);
      }
    }
    return true;
  }
  std::vector<shape::DisplayList> lists;
};

drawpen::D2Pen penAt(Point origin, shape::Size extent) {
  return drawpen::D2Pen(origin, extent, 1, 1);
}

void expectPen(const drawpen::D2Pen& pen, Point origin, shape::Size extent) {
  EXPECT_EQ(pen.Pos, origin);
  EXPECT_EQ(pen.Size, extent);
  EXPECT_EQ(pen.XScale, 1);
  EXPECT_EQ(pen.YScale, 1);
}

// Margins come off both ends and the items follow each other without a gap: (300 - 2 * 10) / 2 =
// 140 for each height, 200 - 2 * 10 = 180 for the width, and b starts at 10 + 140 = 150.
TEST(GirdLayout, VerticalSharesTheFreeHeight) {
  auto a = std::make_shared<Probe>();
  auto b = std::make_shared<Probe>();
  GirdLayout layout(AreaInfo{}, {a, b}, 10, true);
  auto drawn = layout.Draw(penAt(Point{0, 0}, shape::Size{200, 300}));
  EXPECT_EQ(a->GetArea(), (AreaInfo{10, 10, 180, 140, 1}));
  EXPECT_EQ(b->GetArea(), (AreaInfo{10, 150, 180, 140, 1}));
  expectPen(a->pens.at(0), Point{10, 10}, shape::Size{180, 140});
  expectPen(b->pens.at(0), Point{10, 150}, shape::Size{180, 140});
  EXPECT_EQ(drawn.List.size(), 2u);

  // An item whose height is set keeps it; the others share the rest.
  auto fixed = std::make_shared<Probe>(AreaInfo{0, 0, 0, 50, 1});
  auto flex = std::make_shared<Probe>();
  // The fixed 50 leaves 300 - 20 - 50 = 230 for flex, which starts at 10 + 50 = 60. The width of
  // the fixed item is still overwritten with 180.
  GirdLayout second(AreaInfo{}, {fixed, flex}, 10, true);
  second.Draw(penAt(Point{0, 0}, shape::Size{200, 300}));
  EXPECT_EQ(fixed->GetArea(), (AreaInfo{10, 10, 180, 50, 1}));
  EXPECT_EQ(flex->GetArea(), (AreaInfo{10, 60, 180, 230, 1}));
}

TEST(GirdLayout, HorizontalAndPenOrigin) {
  auto a = std::make_shared<Probe>();
  auto b = std::make_shared<Probe>(AreaInfo{0, 0, 100, 0, 1});
  auto c = std::make_shared<Probe>();
  GirdLayout layout(AreaInfo{500, 500, 1, 1, 1}, {a, b, c}, 5, false);
  layout.Draw(penAt(Point{20, 30}, shape::Size{300, 100}));
  // (300 - 100 - 2 * 5) / 2 = 95; the layout's own area plays no part.
  EXPECT_EQ(a->GetArea(), (AreaInfo{5, 5, 95, 90, 1}));
  EXPECT_EQ(b->GetArea(), (AreaInfo{100, 5, 100, 90, 1}));
  EXPECT_EQ(c->GetArea(), (AreaInfo{200, 5, 95, 90, 1}));
  // Areas stay relative to the layout while pens are absolute: c lies at (200, 5), and the pen
  // origin (20, 30) moves it to (220, 35).
  expectPen(c->pens.at(0), Point{220, 35}, shape::Size{95, 90});
}

// A nil list is more than an empty one, since it is sent as the JSON text "null". A window without
// a layout has to give the same result instead of dereferencing the null pointer.
TEST(GirdLayout, NothingToDrawIsANilList) {
  GirdLayout empty(AreaInfo{}, {}, 0, true);
  EXPECT_TRUE(empty.Draw(penAt(Point{0, 0}, shape::Size{800, 600})).List.IsNil());
  widget::Window window(AreaInfo{}, nullptr);
  EXPECT_TRUE(window.Draw(penAt(Point{0, 0}, shape::Size{800, 600})).List.IsNil());
}

struct WindowFixture : testing::Test {
  // The fixture's address makes the topic its own, so events of other live fixtures do not reach
  // this sink.
  std::string topic = "/ladder-diagram/" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  std::shared_ptr<Sink> sink = std::make_shared<Sink>();
  std::shared_ptr<Probe> document = std::make_shared<Probe>();
  std::shared_ptr<widget::Window> window;

  void SetUp() override {
    auto layout = std::make_shared<GirdLayout>(AreaInfo{0, 0, 0, 0, 1},
                                               std::vector<widget::WidgetPtr>{document}, 0, true);
    window = widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
  }
  void TearDown() override { event::EventRegistry().UnRegister(topic, "", nullptr); }
  void send(const std::string& name, event::EventPtr payload) {
    event::EventRegistry().Send(topic, name, payload);
  }
};

TEST_F(WindowFixture, ResizeFixesTheDocumentHeightOnce) {
  EXPECT_EQ(event::EventRegistry().Count(topic, "resize"), 1u);
  EXPECT_EQ(event::EventRegistry().Count(topic, "winupdate"), 1u);

  // Events are delivered before Send returns, which is why the results can be checked without
  // waiting.
  send("resize", shape::MakePayload(Point{800, 600}));
  ASSERT_EQ(sink->lists.size(), 1u);
  EXPECT_EQ(document->GetArea(), (AreaInfo{0, 0, 800, 600, 1}));
  expectPen(document->pens.at(0), Point{0, 0}, shape::Size{800, 600});
  expectPen(window->Pen, Point{0, 0}, shape::Size{800, 600});

  // From now on the document's height is fixed: a new size changes only its width.
  send("resize", shape::MakePayload(Point{1000, 700}));
  ASSERT_EQ(sink->lists.size(), 2u);
  expectPen(document->pens.at(1), Point{0, 0}, shape::Size{1000, 600});

  send("winupdate", nullptr);
  ASSERT_EQ(sink->lists.size(), 3u);
  // "winupdate" brings no size, so the window redraws with the pen kept from the last resize, and
  // the list must equal the previous one.
  EXPECT_EQ(sink->lists[2], sink->lists[1]);
}

TEST_F(WindowFixture, WinupdateBeforeResizeDrawsWithTheZeroPen) {
  send("winupdate", shape::MakePayload(shape::Text{"ignored"}));
  ASSERT_EQ(sink->lists.size(), 1u);
  // The document's pen has scale 1 even here, although a window pen that no resize has set has
  // scale 0.
  expectPen(document->pens.at(0), Point{0, 0}, shape::Size{0, 0});
  // Height 0 leaves the document flexible, so the first real size still reaches it whole.
  send("resize", shape::MakePayload(Point{640, 480}));
  EXPECT_EQ(document->GetArea(), (AreaInfo{0, 0, 640, 480, 1}));
}

// A text that merely looks like a size and a null payload both fail the type check on the payload,
// so nothing is drawn or sent and the pen keeps its initial state.
TEST_F(WindowFixture, ResizeWithoutASizeIsIgnored) {
  send("resize", shape::MakePayload(shape::Text{"800/600"}));
  send("resize", nullptr);
  EXPECT_TRUE(sink->lists.empty());
  // Still the zero pen: every field 0.
  EXPECT_EQ(window->Pen.Size, (shape::Size{0, 0}));
  EXPECT_EQ(window->Pen.XScale, 0);
  EXPECT_EQ(window->Pen.YScale, 0);
}

TEST_F(WindowFixture, WindowOriginMovesTheTreeAndTheBusDoesNotOwnIt) {
  // The area is changed after the window was built and still counts, so it is read when drawing.
  // The offset moves the origin only: the extent stays 100 x 50.
  window->Area = AreaInfo{30, 40, 0, 0, 1};
  send("resize", shape::MakePayload(Point{100, 50}));
  expectPen(document->pens.at(0), Point{30, 40}, shape::Size{100, 50});

  // This drops the last owning reference. The handlers must not keep the window alive, so the
  // second resize draws nothing and the sink stays at one list.
  window.reset();
  send("resize", shape::MakePayload(Point{100, 50}));
  EXPECT_EQ(sink->lists.size(), 1u);
  EXPECT_EQ(event::EventRegistry().Count(topic, "resize"), 0u);
}

} // namespace
