#pragma once
// CMeasureInfoView: the dockable result pane of one measuring view, filled by
// its CMeasureInfoDlg. The view creates and docks it.
#include <QDockWidget>

namespace quantora {

class CMeasureInfoDlg;
class MeasureViewLink;

class CMeasureInfoView : public QDockWidget {
  Q_OBJECT

 public:
  explicit CMeasureInfoView(MeasureViewLink* view, QWidget* parent = nullptr);
  CMeasureInfoDlg* Dialog() const { return dlg_; }

 private:
  CMeasureInfoDlg* dlg_;
};

}  // namespace quantora
