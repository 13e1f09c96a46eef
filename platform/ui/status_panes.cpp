#include "platform/ui/status_panes.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qz::ui {

namespace {

// Room at a pane's right for its separator line, drawn by the pane itself: a
// separator widget of its own cost the bar two spacings more per pane.
constexpr int kSeparatorRoom = 4;

// The sunken line at the right edge of a pane that parts it from the next.
void DrawSeparator(QLabel* pane) {
  QPainter painter(pane);
  const int x = pane->width() - 2;
  painter.setPen(pane->palette().color(QPalette::Dark));
  painter.drawLine(x, 2, x, pane->height() - 3);
  painter.setPen(pane->palette().color(QPalette::Light));
  painter.drawLine(x + 1, 2, x + 1, pane->height() - 3);
}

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
    painter.end();
    DrawSeparator(this);
  }
};

// A pane sized by its sizing text while the bar has room; on a short bar it
// gives that spare width up, down to its own text, before the message pane does.
class SizedPane : public QLabel {
 public:
  SizedPane(const QString& text, int sizingWidth, QWidget* parent) : QLabel(text, parent), sizingWidth_(sizingWidth) {}
  QSize sizeHint() const override {
    const QSize own = QLabel::sizeHint();
    return QSize(std::max(own.width(), sizingWidth_), own.height());
  }
  QSize minimumSizeHint() const override { return QLabel::sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    DrawSeparator(this);
  }

 private:
  int sizingWidth_;
};

}  // namespace

StatusPanes::StatusPanes(QStatusBar* bar) : bar_(bar) {}

QLabel* StatusPanes::AddPane(uint32_t id, const QString& text, const QString& sizingText, int stretch) {
  const int sizingWidth = sizingText.isEmpty() ? 0 : QFontMetrics(bar_->font()).horizontalAdvance(sizingText) + 8 + kSeparatorRoom;
  QLabel* label = nullptr;
  if (stretch > 0) {
    label = new RoomPane(text, bar_);
    label->setMinimumWidth(sizingWidth);
  } else {
    label = new SizedPane(text, sizingWidth, bar_);
  }
  label->setObjectName(QStringLiteral("pane%1").arg(id));
  label->setContentsMargins(0, 0, kSeparatorRoom, 0);
  bar_->addPermanentWidget(label, stretch);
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
