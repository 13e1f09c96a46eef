/*
 * Keeps listeners in an id-keyed map behind one mutex and calls them on the raising thread. Ids
 * count up from 1. Each listener is held by shared_ptr, so a raise can copy the list, drop the
 * lock and call the listeners while other threads add or remove them.
 */
#include "platform/devnotify/device_change.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qz::devnotify {
namespace {

struct Registry {
  std::mutex lock;
  int nextId = 1;
  std::map<int, std::shared_ptr<Listener>> listeners;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // raised from threads that may outlive static teardown
  return *registry;
}

}  // namespace

int AddListener(Listener listener) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  const int id = r.nextId++;
  r.listeners[id] = std::make_shared<Listener>(std::move(listener));
  return id;
}

void RemoveListener(int id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  r.listeners.erase(id);
}

void RaiseDeviceChange(const DeviceChange& change) {
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    for (const auto& [id, listener] : r.listeners) listeners.push_back(listener);
  }
  // A listener removed after the copy was taken is still called once in this raise.
  for (const auto& listener : listeners) (*listener)(change);
}

}  // namespace qz::devnotify
