#pragma once
// CAboutDlg: the About box of the measurement program; its Help button (1002)
// runs the help command.
#include <QDialog>

#include <functional>

namespace quantora {

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(std::function<void()> help, QWidget* parent = nullptr);
};

}  // namespace quantora
