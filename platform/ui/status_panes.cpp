#include "platform/ui/status_panes.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPainter>

namespace qz::ui {

namespace {

// A pane that takes the room it is given: its text is drawn cut short to it.
class RoomPane : public QLabel {
 public:
  using QLabel::QLabel;
  QSize minimumSizeHint() const override { return QSize(minimumWidth(), QLabel::minimumSizeHint().height()); }
  QSize sizeHint() const override { return QSize(minimumWidth(), QLabel::sizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(room, static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
  }
};

}  // namespace

StatusPanes::StatusPanes(QStatusBar* bar) : bar_(bar) {}

QLabel* StatusPanes::AddPane(uint32_t id, const QString& text, const QString& sizingText, int stretch) {
  QLabel* label = stretch > 0 ? new RoomPane(text, bar_) : new QLabel(text, bar_);
  label->setObjectName(QStringLiteral("pane%1").arg(id));
  if (!sizingText.isEmpty()) {
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(sizingText) + 8);
  }
  bar_->addPermanentWidget(label, stretch);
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
