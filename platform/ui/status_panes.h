#pragma once
// StatusPanes: the status bar's text panes by id, in the order they were added,
// each sized by a text of its own (the class library's "sizing text"), with a
// separator between panes.
//
// Usage:
//   auto* panes = new qz::ui::StatusPanes(mainWindow->statusBar());
//   panes->AddPane(310, "Image Size:(WxH)", "图像尺寸:(0000x0000)");
//   panes->SetPaneText(310, "1280,960");
//   QString now = panes->PaneText(310);
#include <QLabel>
#include <QStatusBar>
#include <QString>

#include <cstdint>
#include <vector>

namespace qz::ui {

class StatusPanes {
 public:
  explicit StatusPanes(QStatusBar* bar);

  // sizingText empty: the pane fits its text. A pane without a stretch is as
  // wide as its sizing text while the bar has room, and on a short bar gives
  // that spare width up (never its own text) before a stretched pane does. A pane with a stretch takes the
  // room the others leave (in proportion to the stretches) and no more: a text
  // longer than that room is shown cut short with "..." (the pane's text stays
  // whole), so the panes and widgets after it are never laid over it.
  QLabel* AddPane(uint32_t id, const QString& text, const QString& sizingText = {}, int stretch = 0);
  // Adds a widget after the panes (e.g. a zoom group), permanently at the right.
  void AddWidget(QWidget* widget);
  void SetPaneText(uint32_t id, const QString& text);
  QString PaneText(uint32_t id) const;
  QLabel* Pane(uint32_t id) const;
  // Pane ids in order.
  std::vector<uint32_t> PaneIds() const;

 private:
  struct Entry {
    uint32_t id;
    QLabel* label;
  };
  QStatusBar* bar_;
  std::vector<Entry> panes_;
};

}  // namespace qz::ui
