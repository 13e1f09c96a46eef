#pragma once
// CDeviceView: the body of the viewer's device pane, which the main frame docks
// on its left: a small toolbar (refresh, open camera, close camera, camera
// properties) over the device dialog. The toolbar's commands go to the pane,
// which passes them to the dialog; the pane has no context menu.
#include <QToolBar>
#include <QWidget>

#include "apps/viewer/device_view_dlg.h"
#include "platform/ui/command_target.h"

namespace qzcameraapp {

class CDeviceView : public QWidget, public qz::ui::CommandTarget {
 public:
  CDeviceView(const qz::app::QzCameraApi& api, qz::app::SharedUiHost& host, QWidget* parent = nullptr);

  CDeviceViewDlg* Dialog() const { return mDialog; }
  QToolBar* ToolBar() const { return mToolBar; }
  // Runs the command as a click on its toolbar button would.
  bool RunCommand(uint32_t id) { return HandleCommand(id); }
  // The pane starts 290 pixels wide, as the frame docks it.
  QSize sizeHint() const override { return QSize(290, 600); }

 private:
  QToolBar* mToolBar;
  CDeviceViewDlg* mDialog;
};

}  // namespace qzcameraapp
