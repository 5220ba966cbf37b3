// The event bus: listeners registered under a topic and an event name, delivered newest first.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace event {

// A payload. Receivers find the concrete kind with a checked cast (dynamic_cast or
// std::dynamic_pointer_cast) and ignore payloads of a kind they do not expect.
class Event {
public:
  virtual ~Event() = default;
};

using EventPtr = std::shared_ptr<Event>;

// Everything that receives events.
class Listener {
public:
  virtual ~Listener() = default;
  virtual bool GetTerminal() const = 0;
  virtual void SetTerminal(bool terminal) = 0;
  // Returns true when the listener handled the event; a terminal listener that handled it stops
  // the delivery. payload may be null.
  virtual bool Update(const std::string& topic, const std::string& name,
                      const EventPtr& payload) = 0;
};

// The plain accessors every listener has.
class ListenerBase : public Listener {
public:
  bool GetTerminal() const override { return IsTerminal; }
  void SetTerminal(bool terminal) override { IsTerminal = terminal; }

  bool IsTerminal = false;
};

// The registry: topic to event name to listeners, newest first. It never owns a listener: it
// keeps weak references and skips those whose owner has let them go.
class EventManager {
public:
  void Register(const std::string& topic, const std::string& name,
                const std::shared_ptr<Listener>& listener, bool terminal);
  // With a null listener: empties the whole topic (the name is ignored). Otherwise removes every
  // entry of that topic and name that is this listener.
  void UnRegister(const std::string& topic, const std::string& name, const Listener* listener);
  // Removes every entry of that topic and name that is one of the listeners, in one pass over
  // the entries: a document that drops thousands of listeners at once (every routed wire segment
  // at each layout) would take a pass per listener otherwise.
  void UnRegisterAll(const std::string& topic, const std::string& name,
                     const std::vector<const Listener*>& listeners);
  void Send(const std::string& topic, const std::string& name, const EventPtr& payload);

  // Number of live entries of a topic and name (for tests and diagnostics).
  std::size_t Count(const std::string& topic, const std::string& name);
  // Number of live entries of a whole topic.
  std::size_t CountTopic(const std::string& topic);

private:
  struct Entry {
    std::weak_ptr<Listener> ref;
    const Listener* id; // identity, still comparable while the listener is being destroyed
  };
  // Kept oldest first, so that registering appends; delivery walks it from the back. Entries
  // of listeners that are gone are dropped once the list has doubled since the last sweep, so a
  // document of many nodes registers in linear time and a long-lived topic does not grow.
  struct Entries {
    std::vector<Entry> list;
    std::size_t sweepAt = 16;
  };
  using Names = std::map<std::string, Entries, std::less<>>;

  // The entries of a topic and name; null when there are none. registryLock_ must be held.
  Entries* find(const std::string& topic, const std::string& name);

  std::mutex registryLock_;
  std::map<std::string, Names, std::less<>> topics_;
};

// The one process-wide registry.
EventManager& EventRegistry();

} // namespace event
