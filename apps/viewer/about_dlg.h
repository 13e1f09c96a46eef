#pragma once
// CAboutDlg: dialog 100 with the program's version and the camera library's SDK
// version ("QZCameraApp V1.4.4  SDK <version>") and an OK button.
#include <QDialog>
#include <QLabel>

namespace qzcameraapp {

constexpr const char* kVersionText = "QZCameraApp V1.4.4";

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  // Static control 1025.
  QString VersionText() const { return version_->text(); }

 private:
  QLabel* version_;
};

}  // namespace qzcameraapp
