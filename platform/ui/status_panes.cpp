#include "platform/ui/status_panes.h"

#include <QFontMetrics>
#include <QFrame>

namespace qz::ui {

StatusPanes::StatusPanes(QStatusBar* bar) : bar_(bar) {}

QLabel* StatusPanes::AddPane(uint32_t id, const QString& text, const QString& sizingText) {
  auto* label = new QLabel(text, bar_);
  label->setObjectName(QStringLiteral("pane%1").arg(id));
  if (!sizingText.isEmpty()) {
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(sizingText) + 8);
  }
  bar_->addPermanentWidget(label);
  auto* separator = new QFrame(bar_);
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Sunken);
  bar_->addPermanentWidget(separator);
  panes_.push_back({id, label});
  return label;
}

void StatusPanes::AddWidget(QWidget* widget) { bar_->addPermanentWidget(widget); }

QLabel* StatusPanes::Pane(uint32_t id) const {
  for (const Entry& e : panes_) {
    if (e.id == id) return e.label;
  }
  return nullptr;
}

void StatusPanes::SetPaneText(uint32_t id, const QString& text) {
  if (QLabel* label = Pane(id)) {
    label->setText(text);
    label->repaint();
  }
}

QString StatusPanes::PaneText(uint32_t id) const {
  QLabel* label = Pane(id);
  return label != nullptr ? label->text() : QString();
}

std::vector<uint32_t> StatusPanes::PaneIds() const {
  std::vector<uint32_t> ids;
  for (const Entry& e : panes_) ids.push_back(e.id);
  return ids;
}

}  // namespace qz::ui
