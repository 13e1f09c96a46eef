#include "apps/measurement/panes/measure_info_view.h"

#include "apps/measurement/panes/measure_info_dlg.h"

namespace quantora {

CMeasureInfoView::CMeasureInfoView(MeasureViewLink* view, QWidget* parent)
    : QDockWidget(parent), dlg_(new CMeasureInfoDlg(view, this)) {
  setObjectName("measureInfoPane");
  setWidget(dlg_);  // the dialog fills the pane's client area and goes with it
}

}  // namespace quantora
