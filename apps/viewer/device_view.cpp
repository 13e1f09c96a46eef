/*
 * Builds the device pane: a fixed toolbar of four drawn icons above the device dialog, which takes
 * all the height the toolbar leaves. Each toolbar action's trigger calls HandleCommand with its
 * button's command id. The OnCommand handlers registered at the end of the constructor pass each
 * id to the matching dialog method. A click and RunCommand therefore take the same path.
 */
#include "apps/viewer/device_view.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "apps/shared/shared_controls.h"

namespace qzcameraapp {

namespace {

// The four 16 x 16 toolbar images, drawn here in place of toolbar 327.
QIcon ToolImage(uint32_t id) {
  QPixmap pixmap(16, 16);
  // The pixmap is filled transparent so only the strokes show; any id other than the first three
  // falls to the default drawing of a circle with a stroke and a dot.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(40, 80, 150), 2));
  switch (id) {
    case kCmdRefreshDevices:
      p.drawArc(3, 3, 10, 10, 60 * 16, 300 * 16);
      p.drawLine(12, 2, 12, 6);
      break;
    case kCmdOpenCamera:
      p.setBrush(QColor(40, 150, 60));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
      break;
    case kCmdCloseCamera:
      p.setBrush(QColor(190, 40, 40));
      p.setPen(Qt::NoPen);
      p.drawRect(3, 3, 10, 10);
      break;
    default:
      p.drawEllipse(3, 3, 10, 10);
      p.drawLine(8, 7, 8, 11);
      p.drawPoint(8, 5);
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

CDeviceView::CDeviceView(const qz::app::QzCameraApi& api, qz::app::SharedUiHost& host, QWidget* parent)
    : QWidget(parent) {
  setContextMenuPolicy(Qt::PreventContextMenu);
  QWidget* body = this;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(1, 0, 1, 1);
  layout->setSpacing(1);
  mToolBar = qz::app::WithId(new QToolBar(body), kDeviceToolbar);
  mToolBar->setIconSize(QSize(16, 16));
  mToolBar->setMovable(false);
  mToolBar->setFloatable(false);
  const struct {
    uint32_t id;
    qz::app::DialogText tip;
  } buttons[] = {{kCmdRefreshDevices, {"Refresh", "刷新"}},
                 {kCmdOpenCamera, {"Open camera", "打开相机"}},
                 {kCmdCloseCamera, {"Close camera", "关闭相机"}},
                 {kCmdCameraProperties, {"Camera properties", "相机属性"}}};
  for (const auto& b : buttons) {
    QAction* action = mToolBar->addAction(ToolImage(b.id), qz::app::DialogQText(b.tip));
    // The object name is the command id as text, so the action can be found by its number.
    action->setObjectName(QString::number(b.id));
    const uint32_t id = b.id;
    // The id is copied into the lambda because b refers into a local array that ends with the
    // constructor.
    connect(action, &QAction::triggered, this, [this, id] { HandleCommand(id); });
  }
  layout->addWidget(mToolBar);
  mDialog = new CDeviceViewDlg(api, host, body);
  // Stretch 1 gives the dialog all the height the toolbar does not use.
  layout->addWidget(mDialog, 1);
  // The handlers are registered only after mDialog exists, since each one dereferences it when
  // run.
  OnCommand(kCmdRefreshDevices, [this] { mDialog->RefreshDeviceTree(); });
  OnCommand(kCmdOpenCamera, [this] { mDialog->OpenSelectedCamera(); });
  OnCommand(kCmdCloseCamera, [this] { mDialog->CloseSelectedCamera(); });
  OnCommand(kCmdCameraProperties, [this] { mDialog->ShowCameraProperties(); });
}

}  // namespace qzcameraapp
