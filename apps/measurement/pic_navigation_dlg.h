#pragma once
// CPicNavigationDlg: the navigation page; its only control is the thumbnail
// window, which fills the client area.
#include <QWidget>

#include "apps/measurement/nag_wnd.h"
#include "apps/measurement/shared_resources.h"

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
