#pragma once
// The user-interface end of device-change notifications: one hub per process
// that hears every change raised in the process (the system's USB and
// video4linux devices through a libudev monitor, the simulated USB bus's plug
// events) and delivers it on the user-interface thread to each subscriber, as a
// window would get its device-change message. One subscription per window; it
// ends when the subscription object goes, or when its context object is
// destroyed.
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "platform/devnotify/device_change.h"

namespace qz::devnotify {

class DeviceNotificationHub {
 public:
  using Handler = std::function<void(const DeviceChange&)>;

  class Subscription {
   public:
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

   private:
    friend class DeviceNotificationHub;
    explicit Subscription(int id) : mId(id) {}
    int mId;
  };

  // The process's hub, made on first use; call it first on the user-interface
  // thread (the thread it delivers on). The system monitor starts with it unless
  // the setting QZCAM_NO_UDEV is set.
  static DeviceNotificationHub& Instance();

  // Calls handler on the user-interface thread for each change, while context
  // lives and the subscription is held.
  [[nodiscard]] std::unique_ptr<Subscription> Subscribe(QObject* context, Handler handler);
  size_t SubscriberCount() const { return mSubscribers.size(); }

 private:
  DeviceNotificationHub();
  void Deliver(const DeviceChange& change);

  struct Subscriber {
    QPointer<QObject> context;
    Handler handler;
  };
  QObject* mReceiver;  // lives on the user-interface thread
  int mNextId = 1;
  std::map<int, Subscriber> mSubscribers;  // user-interface thread only
};

}  // namespace qz::devnotify
