/*
 * Keeps listeners by topic and event name and delivers a payload to them on the sender's own
 * thread. One mutex guards the registry, and delivery runs on a snapshot taken under it. Entries
 * hold a weak reference for reaching the listener and a raw address for recognising it, so removal
 * works by address alone while sending and counting look at whether the listener still lives.
 */
#include "graph/event/event.h"

#include <algorithm>
#include <unordered_set>

namespace event {

void EventManager::Register(const std::string& topic, const std::string& name,
                            const std::shared_ptr<Listener>& listener, bool terminal) {
  std::lock_guard<std::mutex> hold(registryLock_);
  Entries& entries = topics_[topic][name];
  // Sweeping only at the threshold keeps registration cheap on average. With 16 entries of which
  // 10 are alive, the sweep leaves 10 and the next one waits until the list holds 20.
  if (entries.list.size() >= entries.sweepAt) {
    std::erase_if(entries.list, [](const Entry& e) { return e.ref.expired(); });
    entries.sweepAt = std::max<std::size_t>(16, 2 * entries.list.size());
  }
  entries.list.push_back(Entry{listener, listener.get()});
  // The flag belongs to the listener, not the entry, so the latest registration decides it for
  // every topic and name the listener is under. The lock is held here, so SetTerminal must not
  // call back into the manager.
  if (listener) {
    listener->SetTerminal(terminal);
  }
}

EventManager::Entries* EventManager::find(const std::string& topic, const std::string& name) {
  auto t = topics_.find(topic);
  if (t == topics_.end()) {
    return nullptr;
  }
  auto n = t->second.find(name);
  return n == t->second.end() ? nullptr : &n->second;
}

void EventManager::UnRegister(const std::string& topic, const std::string& name,
                              const Listener* listener) {
  std::lock_guard<std::mutex> hold(registryLock_);
  if (listener == nullptr) {
    auto t = topics_.find(topic);
    if (t != topics_.end()) {
      t->second.clear();
    }
    return;
  }
  if (Entries* entries = find(topic, name)) {
    std::erase_if(entries->list, [listener](const Entry& e) { return e.id == listener; });
  }
}

void EventManager::UnRegisterAll(const std::string& topic, const std::string& name,
                                 const std::vector<const Listener*>& listeners) {
  if (listeners.empty()) {
    return;
  }
  std::unordered_set<const Listener*> gone(listeners.begin(), listeners.end());
  std::lock_guard<std::mutex> hold(registryLock_);
  if (Entries* entries = find(topic, name)) {
    std::erase_if(entries->list, [&gone](const Entry& e) { return gone.count(e.id) != 0; });
  }
}

void EventManager::Send(const std::string& topic, const std::string& name,
                        const EventPtr& payload) {
  // Listeners are called after the lock is released, because Update may register, unregister or
  // send again and the mutex is not recursive. A listener added during delivery therefore misses
  // this event, and one removed meanwhile can still receive it while it is alive.
  std::vector<std::weak_ptr<Listener>> copy;
  {
    std::lock_guard<std::mutex> hold(registryLock_);
    Entries* entries = find(topic, name);
    if (!entries) {
      return;
    }
    const std::vector<Entry>& list = entries->list;
    copy.reserve(list.size());
    // Newest first.
    for (auto e = list.rbegin(); e != list.rend(); ++e) {
      copy.push_back(e->ref);
    }
  }
  for (const auto& ref : copy) {
    // The strong reference keeps the listener alive until its Update returns, even if its owner
    // lets go during the call.
    std::shared_ptr<Listener> listener = ref.lock();
    if (!listener) {
      continue;
    }
    // The terminal flag is read after Update, so a change made inside the call already counts.
    if (listener->Update(topic, name, payload) && listener->GetTerminal()) {
      return;
    }
  }
}

std::size_t EventManager::Count(const std::string& topic, const std::string& name) {
  std::lock_guard<std::mutex> hold(registryLock_);
  Entries* entries = find(topic, name);
  if (!entries) {
    return 0;
  }
  const std::vector<Entry>& list = entries->list;
  // Expired entries can linger until the next sweep, so the list's size alone would count too
  // many.
  return static_cast<std::size_t>(
      std::count_if(list.begin(), list.end(), [](const Entry& e) { return !e.ref.expired(); }));
}

std::size_t EventManager::CountTopic(const std::string& topic) {
  std::lock_guard<std::mutex> hold(registryLock_);
  auto t = topics_.find(topic);
  if (t == topics_.end()) {
    return 0;
  }
  std::size_t total = 0;
  for (const auto& [name, entries] : t->second) {
    for (const Entry& e : entries.list) {
      total += e.ref.expired() ? 0 : 1;
    }
  }
  return total;
}

EventManager& EventRegistry() {
  static EventManager registry;
  return registry;
}

} // namespace event
