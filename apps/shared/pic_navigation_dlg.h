#pragma once
// CPicNavigationDlg: the navigation page; its only control is the thumbnail
// window, which fills the client area.
#include <QWidget>

#include "apps/shared/nag_wnd.h"
#include "apps/shared/shared_resources.h"

namespace qz::app {

class CPicNavigationDlg : public QWidget {
 public:
  CPicNavigationDlg(const NavigationResources& resources, QWidget* parent = nullptr);
  CImageNagWnd* Thumbnail() { return mThumbnail; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CImageNagWnd* mThumbnail;
};

}  // namespace qz::app
