/*
 * Builds the histogram page. A CHistWnd fills the area below a 30-pixel strip, and the checkboxes
 * in that strip each bind to one of the window's show flags. Sizes come from the program's
 * resources in dialog units. Later resizes re-lay the window out.
 */
#include "apps/shared/hist_display_dlg.h"

#include <QResizeEvent>

#include "apps/shared/shared_controls.h"

namespace qz::app {

CHistDisplayDlg::CHistDisplayDlg(const HistogramResources& resources, QWidget* parent)
    : QWidget(parent), mResources(resources) {
  setObjectName(QString::number(resources.dialog));
  resize(DluToPixelsX(resources.widthDlu), DluToPixelsY(resources.heightDlu));
  // The window is made before the boxes, because AddBox stores pointers to its flag members.
  mHist = WithId(new CHistWnd(this), resources.area);
  // On opening the colour boxes are ticked and "Lg" is not; each click copies the
  // box into the window's flag and repaints it.
  AddBox(resources.red, DialogQText({"Red", "红色"}), 4, &mHist->mShowRed, true);
  AddBox(resources.green, DialogQText({"Green", "绿色"}), 60, &mHist->mShowGreen, true);
  AddBox(resources.blue, DialogQText({"Blue", "蓝色"}), 124, &mHist->mShowBlue, true);
  AddBox(resources.gray, DialogQText(resources.grayText), 180, &mHist->mShowGray, true);
  QCheckBox* lg = AddBox(resources.logScale, QStringLiteral("Lg"), 240, &mHist->mLogScale, false);
  lg->setVisible(resources.logScaleVisible);
  // The top 30 pixels hold the boxes; std::max keeps the height at 0 when the page is shorter than
  // that.
  mHist->setGeometry(0, 30, width(), std::max(0, height() - 30));
}

QCheckBox* CHistDisplayDlg::AddBox(int id, const QString& text, int x, int* flag, bool checked) {
  auto* box = WithId(new QCheckBox(text, this), id);
  box->setChecked(checked);
  *flag = checked ? 1 : 0;
  box->setGeometry(x, 6, 58, 18);
  // The lambda writes through flag, a pointer into mHist, which is a child of this widget.
  QObject::connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
    *flag = on ? 1 : 0;
    mHist->update();
  });
  return box;
}

QCheckBox* CHistDisplayDlg::Box(int id) const { return FindControl<QCheckBox>(this, id); }

void CHistDisplayDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize can arrive before the constructor has created mHist, so its pointer is checked first.
  if (mHist) mHist->setGeometry(0, 30, width(), std::max(0, height() - 30));
}

}  // namespace qz::app
