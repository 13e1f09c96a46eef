/*
 * Builds the statistics dock pane: it creates its statistics dialog as its own child and sets it
 * as the dock's only widget.
 */
#include "apps/measurement/panes/statistics_info_view.h"

#include "apps/measurement/panes/statistics_info_dlg.h"

namespace quantora {

CStatisticsInfoView::CStatisticsInfoView(QWidget* parent)
    : QDockWidget(parent), dlg_(new CStatisticsInfoDlg(this)) {
  setObjectName("statisticsInfoPane");
  setWidget(dlg_);
}

}  // namespace quantora
