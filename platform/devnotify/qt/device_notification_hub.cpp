/*
 * Carries device changes raised on any thread over to the user-interface thread. One registry
 * listener posts each change to a QObject living on that thread, where Deliver passes it to each
 * subscriber whose context object still exists. Subscriptions are id-keyed entries, and each
 * Subscription's destructor erases its own entry.
 */
#include "platform/devnotify/qt/device_notification_hub.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>
#include <vector>

#include "platform/devnotify/qt/udev_monitor.h"

namespace qz::devnotify {

DeviceNotificationHub& DeviceNotificationHub::Instance() {
  // Never destroyed: changes may be raised from other threads until the end.
  static DeviceNotificationHub* hub = new DeviceNotificationHub;
  return *hub;
}

DeviceNotificationHub::DeviceNotificationHub() : mReceiver(new QObject) {
  // Without an application, the receiver stays on the thread that built the hub.
  if (QCoreApplication::instance() != nullptr) mReceiver->moveToThread(QCoreApplication::instance()->thread());
  AddListener([receiver = mReceiver, this](const DeviceChange& change) {
    QMetaObject::invokeMethod(receiver, [this, change] { Deliver(change); }, Qt::QueuedConnection);
  });
  // Any value of QZCAM_NO_UDEV, even an empty one, skips the system monitor.
  if (std::getenv("QZCAM_NO_UDEV") == nullptr) StartUdevMonitor();
}

std::unique_ptr<DeviceNotificationHub::Subscription> DeviceNotificationHub::Subscribe(QObject* context,
                                                                                    Handler handler) {
  const int id = mNextId++;
  mSubscribers[id] = Subscriber{QPointer<QObject>(context), std::move(handler)};
  return std::unique_ptr<Subscription>(new Subscription(id));
}

DeviceNotificationHub::Subscription::~Subscription() { Instance().mSubscribers.erase(mId); }

void DeviceNotificationHub::Deliver(const DeviceChange& change) {
  // A handler may subscribe or unsubscribe: walk a copy of the ids.
  std::vector<int> ids;
  for (const auto& [id, s] : mSubscribers) ids.push_back(id);
  for (int id : ids) {
    auto it = mSubscribers.find(id);
    if (it == mSubscribers.end() || it->second.context.isNull()) continue;
    // Copied so the handler stays alive even if this call erases its own entry.
    Handler handler = it->second.handler;
    handler(change);
  }
}

}  // namespace qz::devnotify
