#pragma once
// CStatisticsInfoView: the program's dockable statistics pane, owned by the main
// frame and filled by its CStatisticsInfoDlg.
#include <QDockWidget>

namespace quantora {

class CStatisticsInfoDlg;

class CStatisticsInfoView : public QDockWidget {
  Q_OBJECT

 public:
  explicit CStatisticsInfoView(QWidget* parent = nullptr);
  CStatisticsInfoDlg* Dialog() const { return dlg_; }

 private:
  CStatisticsInfoDlg* dlg_;
};

}  // namespace quantora
