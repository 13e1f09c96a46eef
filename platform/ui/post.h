#pragma once
// PostToUi: a window message of the class library as a queued call. Any thread
// may post; the call runs later on the receiver's thread, in posting order, and
// is dropped when the receiver is gone by then.
//
// Usage (a grab thread):
//   qz::ui::PostToUi(view, [view] { view->OnNewFrame(); });
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace qz::ui {

template <typename F>
void PostToUi(QObject* receiver, F&& call) {
  QMetaObject::invokeMethod(receiver, std::forward<F>(call), Qt::QueuedConnection);
}

}  // namespace qz::ui
