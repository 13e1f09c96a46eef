/*
 * Builds a ribbon-like bar from Qt widgets whose buttons and menu entries are QActions tagged with
 * command ids. Ribbon keeps the actions of its application button, quick-access row, tab-row menus
 * and tab buttons in its own list. It also holds a tab widget of RibbonCategory pages, each with
 * RibbonPanels that hold grids of tool buttons. A category rebuilds its rows of panels from their
 * size hints whenever a resize changes where the rows break. Actions and FindAction gather every
 * tagged action, so a router and tests reach them without knowing the layout.
 */
#include "platform/ui/ribbon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/command_router.h"

namespace qz::ui {

QAction* MakeCommandAction(uint32_t id, const QString& text, QObject* parent, bool checkable) {
  auto* action = new QAction(text, parent);
  // The id is stored on the action, so ActionCommandId gives it back for routing and for
  // FindAction.
  SetActionCommandId(action, id);
  action->setCheckable(checkable);
  return action;
}

namespace {

// Buttons fill a column top to bottom, three at most, before a new column starts.
constexpr int kRowsPerColumn = 3;

// "Close(&C)" as a button label: the mnemonic marker goes.
QString Label(const QString& text) {
  QString label = text;
  // Every '&' is removed, so "Close(&C)" becomes "Close(C)".
  label.remove(QStringLiteral("&"));
  return label;
}

QMenu* BuildMenu(const std::vector<RibbonItem>& items, QWidget* parent, std::vector<QAction*>* actions) {
  auto* menu = new QMenu(parent);
  for (const RibbonItem& item : items) {
    // An id of 0 adds a separator, which is not recorded in actions.
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    // Entries are owned by the menu and appended to the caller's list, so FindAction finds them.
    QAction* action = MakeCommandAction(item.id, item.text, menu, item.checkable);
    menu->addAction(action);
    actions->push_back(action);
  }
  return menu;
}

}  // namespace

RibbonPanel::RibbonPanel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(2);
  buttons_ = new QGridLayout;
  buttons_->setSpacing(0);
  buttons_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addLayout(buttons_, 1);
  // The title, stripped of '&', stands under the buttons and is disabled, so it draws in the
  // style's disabled colour.
  auto* caption = new QLabel(Label(title), this);
  caption->setAlignment(Qt::AlignHCenter);
  caption->setEnabled(false);
  column->addWidget(caption);
}

QAction* RibbonPanel::AddButton(uint32_t id, const QString& text, bool checkable, const QIcon& icon) {
  QAction* action = MakeCommandAction(id, text, this, checkable);
  action->setIcon(icon);
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  // The button's own text replaces the action's, with the '&' removed.
  button->setText(Label(text));
  button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Example: the fourth button (n = 3) goes to row 0, column 1; the sixth (n = 5) goes to row 2,
  // column 1.
  const int n = static_cast<int>(actions_.size());
  buttons_->addWidget(button, n % kRowsPerColumn, n / kRowsPerColumn);
  actions_.push_back(action);
  return action;
}

RibbonCategory::RibbonCategory(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(2, 2, 2, 2);
  rows_->setSpacing(0);
}

RibbonPanel* RibbonCategory::AddPanel(const QString& title) {
  auto* panel = new RibbonPanel(title, this);
  // Panels stand side by side with a thin line between them.
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  lines_.push_back(line);
  panels_.push_back(panel);
  // Before the category is visible and sized, a width of -1 keeps all panels on one row; the 4
  // taken off the contents width matches resizeEvent.
  Arrange(width() > 0 && isVisible() ? contentsRect().width() - 4 : -1);
  return panel;
}

void RibbonCategory::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each resize recomputes the rows; Arrange leaves the layout alone when the breaks come out the
  // same.
  Arrange(contentsRect().width() - 4);
}

// Lays the panels out in rows: one row while they fit in width (width < 0:
// always), else as many panels on a row as fit and the rest on the rows below,
// so no button of a narrow window stands past its right edge.
void RibbonCategory::Arrange(int width) {
  std::vector<size_t> breaks;  // index of the first panel of each row after the first
  int x = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    // The first panel has no line before it in the sum.
    const int line = i > 0 ? lines_[i]->sizeHint().width() : 0;
    const int w = panels_[i]->sizeHint().width();
    if (width >= 0 && i > 0 && x + line + w > width) {
      breaks.push_back(i);
      x = w;
    } else {
      x += line + w;
    }
  }
  // When the breaks are unchanged after the first layout, the rows stay as they are, so not every
  // resize rebuilds them.
  if (arranged_ && breaks == breaks_) return;
  arranged_ = true;
  breaks_ = breaks;
  // Only layout items are deleted; the panels and lines stay children of the category and are
  // added again below.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) delete inner;
    }
    delete item;
  }
  QHBoxLayout* row = nullptr;
  size_t next = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    // A panel starts a row when it is the first panel or sits at the next recorded break; next
    // then moves past that break.
    const bool first = i == 0 || (next < breaks_.size() && breaks_[next] == i);
    if (first) {
      if (i > 0) ++next;
      // A stretch after each row's panels keeps them to the left.
      if (row != nullptr) row->addStretch(1);
      row = new QHBoxLayout;
      row->setSpacing(0);
      rows_->addLayout(row);
    }
    lines_[i]->setVisible(!first);
    if (!first) row->addWidget(lines_[i]);
    row->addWidget(panels_[i]);
  }
  if (row != nullptr) row->addStretch(1);
  // The height changes with the row count, so the parent layout is told to ask again.
  updateGeometry();
}

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(2, 2, 2, 0);
  applicationButton_ = new QToolButton(this);
  applicationButton_->setPopupMode(QToolButton::InstantPopup);
  // Hidden until SetApplicationMenu gives it a name and a menu.
  applicationButton_->hide();
  top->addWidget(applicationButton_);
  quickRow_ = new QHBoxLayout;
  top->addLayout(quickRow_);
  top->addStretch(1);
  tabRow_ = new QHBoxLayout;
  top->addLayout(tabRow_);
  column->addLayout(top);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  column->addWidget(tabs_);
  // Fixed vertical policy: the ribbon keeps its hinted height in the main window.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Ribbon::SetApplicationMenu(const QString& name, const std::vector<RibbonItem>& items) {
  applicationButton_->setText(Label(name));
  // The menu's entries go into actions_, after any actions added before.
  applicationButton_->setMenu(BuildMenu(items, applicationButton_, &actions_));
  applicationButton_->show();
}

QMenu* Ribbon::ApplicationMenu() const { return applicationButton_->menu(); }

QAction* Ribbon::AddQuickAccess(uint32_t id, const QString& text, const QIcon& icon) {
  QAction* action = MakeCommandAction(id, text, this);
  action->setIcon(icon);
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setText(Label(text));
  button->setAutoRaise(true);
  quickRow_->addWidget(button);
  actions_.push_back(action);
  return action;
}

void Ribbon::AddTabMenu(const QString& name, const std::vector<RibbonItem>& items) {
  auto* button = new QToolButton(this);
  button->setText(Label(name));
  button->setPopupMode(QToolButton::InstantPopup);
  button->setAutoRaise(true);
  // Menu entries are recorded in actions_ like the application menu's.
  button->setMenu(BuildMenu(items, button, &actions_));
  tabRow_->addWidget(button);
}

QAction* Ribbon::AddTabButton(uint32_t id, const QString& text) {
  QAction* action = MakeCommandAction(id, text, this);
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setText(Label(text));
  button->setAutoRaise(true);
  tabRow_->addWidget(button);
  actions_.push_back(action);
  return action;
}

RibbonCategory* Ribbon::AddCategory(const QString& name) {
  auto* category = new RibbonCategory(name, tabs_);
  tabs_->addTab(category, Label(name));
  categories_.push_back(category);
  return category;
}

std::vector<QAction*> Ribbon::Actions() const {
  // Order: the ribbon's own actions in call order (application menu, quick access, tab menus and
  // tab buttons, interleaved as they were added), then panel buttons, category by category and
  // panel by panel.
  std::vector<QAction*> all = actions_;
  for (RibbonCategory* category : categories_) {
    for (RibbonPanel* panel : category->Panels()) {
      for (QAction* a : panel->Actions()) all.push_back(a);
    }
  }
  return all;
}

QAction* Ribbon::FindAction(uint32_t id) const {
  // The whole list is rebuilt on each call and the first match wins, so an id on both a menu entry
  // and a panel button finds the menu entry.
  for (QAction* action : Actions()) {
    if (ActionCommandId(action) == id) return action;
  }
  return nullptr;
}

}  // namespace qz::ui
