/*
 * A page whose single child, the thumbnail window, is sized to the page's client area at
 * construction and on each resize; Qt's parent ownership deletes it with the page.
 */
#include "apps/shared/pic_navigation_dlg.h"

#include <QResizeEvent>

#include "apps/shared/shared_controls.h"

namespace qz::app {

CPicNavigationDlg::CPicNavigationDlg(const NavigationResources& resources, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(resources.dialog));
  mThumbnail = WithId(new CImageNagWnd(this), resources.thumbnail);
  mThumbnail->setGeometry(rect());
}

void CPicNavigationDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  mThumbnail->setGeometry(rect());
}

}  // namespace qz::app
