/*
 * Drives a private event bus with listeners that log their names, then compares the log with the
 * expected order of calls. Each test makes its own bus and log, so no registration carries over
 * between tests. Since the newest listener runs first, the order of the Register calls fixes the
 * order expected in the log. The cases cover terminal delivery, the forms of removal, and changes
 * made to the bus or its listeners while an event is being delivered.
 */
#include "graph/event/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using event::EventManager;
using event::EventPtr;

// Records the order of calls in a shared log and answers with a fixed result.
class Probe : public event::ListenerBase {
public:
  Probe(std::string name, std::vector<std::string>& log, bool handled = true)
      : name_(std::move(name)), log_(log), handled_(handled) {}
  bool Update(const std::string&, const std::string&, const EventPtr&) override {
    log_.push_back(name_);
    if (onUpdate) {
      onUpdate();
    }
    return handled_;
  }
  // Runs inside delivery, after the name is logged and before the result is returned, so a hook
  // can change the bus or send again midway.
  std::function<void()> onUpdate;

private:
  std::string name_;
  // A reference: the log must outlive the probe, so the tests declare it first.
  std::vector<std::string>& log_;
  bool handled_;
};

TEST(EventBus, NewestFirstAndTerminalRules) {
  EventManager bus;
  std::vector<std::string> log;
  auto older = std::make_shared<Probe>("older", log);
  auto newer = std::make_shared<Probe>("newer", log);
  bus.Register("t", "e", older, false);
  bus.Register("t", "e", newer, false);
  // Both probes return true, yet both run: a handled result ends delivery only for a terminal
  // listener.
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"newer", "older"}));

  // A terminal listener that handles the event stops delivery; one that declines does not.
  log.clear();
  auto stopper = std::make_shared<Probe>("stopper", log, true);
  auto decliner = std::make_shared<Probe>("decliner", log, false);
  bus.Register("t", "e", stopper, true);
  bus.Register("t", "e", decliner, true);
  // Four listeners are now registered. The decliner returns false and delivery goes on; the
  // stopper returns true, so newer and older are not reached.
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"decliner", "stopper"}));
}

TEST(EventBus, UnRegisterForms) {
  EventManager bus;
  std::vector<std::string> log;
  auto a = std::make_shared<Probe>("a", log);
  auto b = std::make_shared<Probe>("b", log);
  bus.Register("t", "e", a, false);
  bus.Register("t", "e", a, false);
  bus.Register("t", "e", b, false);
  bus.Register("t", "f", b, false);
  // One call drops both registrations of a on this event.
  bus.UnRegister("t", "e", a.get());
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));

  // A null listener empties the whole topic whatever the event name, so b on "f" goes too.
  bus.UnRegister("t", "ignored", nullptr);
  EXPECT_EQ(bus.CountTopic("t"), 0u);
  log.clear();
  bus.Send("t", "f", nullptr);
  EXPECT_TRUE(log.empty());
  bus.Register("t", "e", a, false);
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  bus.UnRegister("none", "e", a.get()); // unknown topic: nothing happens
}

TEST(EventBus, UnRegisterAllRemovesOnlyTheListenersNamed) {
  EventManager bus;
  std::vector<std::string> log;
  auto a = std::make_shared<Probe>("a", log);
  auto b = std::make_shared<Probe>("b", log);
  auto c = std::make_shared<Probe>("c", log);
  for (const auto& p : {a, b, a, c}) {
    bus.Register("t", "e", p, false);
  }
  bus.Register("t", "f", a, false);
  // Both entries of a go, but its registration on "f" stays because removal is per event.
  bus.UnRegisterAll("t", "e", {a.get(), c.get()});
  bus.UnRegisterAll("t", "e", {});
  bus.UnRegisterAll("none", "e", {b.get()});
  bus.Send("t", "e", nullptr);
  bus.Send("t", "f", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST(EventBus, DeliveryWorksOnACopy) {
  EventManager bus;
  std::vector<std::string> log;
  auto first = std::make_shared<Probe>("first", log);
  auto second = std::make_shared<Probe>("second", log);
  // Registered first so that it runs last, after the hook has emptied the topic.
  bus.Register("t", "e", second, false);
  bus.Register("t", "e", first, false);
  // Emptying the topic during delivery does not stop the delivery in progress.
  first->onUpdate = [&] { bus.UnRegister("t", "", nullptr); };
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(EventBus, ListenerDestroyedDuringDeliveryIsSkipped) {
  EventManager bus;
  std::vector<std::string> log;
  auto first = std::make_shared<Probe>("first", log);
  auto doomed = std::make_shared<Probe>("doomed", log);
  bus.Register("t", "e", doomed, false);
  bus.Register("t", "e", first, false);
  // Drops the only owning pointer; the bus must not keep the listener alive, or "doomed" would be
  // logged.
  first->onUpdate = [&] { doomed.reset(); };
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(EventBus, NestedSendAndTerminalFlagBelongsToListener) {
  EventManager bus;
  std::vector<std::string> log;
  auto a = std::make_shared<Probe>("a", log);
  int depth = 0;
  a->onUpdate = [&] {
    // Depths 1 and 2 send again and depth 3 stops, giving three log entries.
    if (++depth < 3) {
      bus.Send("t", "e", nullptr);
    }
  };
  bus.Register("t", "e", a, false);
  bus.Send("t", "e", nullptr);
  EXPECT_EQ(log.size(), 3u);

  auto b = std::make_shared<Probe>("b", log);
  bus.Register("t", "x", b, true);
  // The flag is kept on the listener rather than per registration, so this call overwrites the
  // true set for "x".
  bus.Register("t", "y", b, false);
  EXPECT_FALSE(b->GetTerminal());
}

} // namespace
