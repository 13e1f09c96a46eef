#pragma once
// The notices of the stack in a program with windows: each one also shows in a
// message box that does not hold the program up (it is not modal), on the
// application's thread whichever thread told it. Without a running Qt widgets
// application the notice stays the stderr line. Header only: each module that
// carries the stack (a program, the camera library) installs it for its own copy.
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

#include <cstdio>
#include <string>

#include "platform/debugout/user_notice.h"

namespace qz::notice {

inline void InstallNoticeBox() {
  SetHandler([](const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) return;
    const QString message = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        application,
        [message] {
          auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), message,
                                      QMessageBox::Ok, QApplication::activeWindow());
          box->setObjectName("noticeBox");
          box->setAttribute(Qt::WA_DeleteOnClose);
          box->setWindowModality(Qt::NonModal);
          box->show();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace qz::notice
