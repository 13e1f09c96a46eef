#pragma once
// CHistDisplayDlg: the histogram page: four colour boxes and the "Lg" box over
// the histogram window, which fills the client area below the top 30 pixels.
// Built with the program's resources (dialog, control numbers, grey caption,
// whether "Lg" is shown).
#include <QCheckBox>
#include <QWidget>

#include "apps/shared/hist_wnd.h"
#include "apps/shared/shared_resources.h"

namespace qz::app {

class CHistDisplayDlg : public QWidget {
 public:
  CHistDisplayDlg(const HistogramResources& resources, QWidget* parent = nullptr);

  CHistWnd* HistWnd() { return mHist; }
  QCheckBox* Box(int id) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCheckBox* AddBox(int id, const QString& text, int x, int* flag, bool checked);

  const HistogramResources& mResources;
  CHistWnd* mHist = nullptr;
};

}  // namespace qz::app
