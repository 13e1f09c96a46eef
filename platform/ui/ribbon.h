#pragma once
// Ribbon: a small stand-in for the class library's ribbon bar: an application
// button with its menu, a quick-access row, menus at the right of the tab row,
// and categories (tabs) of panels (titled groups) of tool buttons. Every button
// and menu entry is a QAction carrying its command id (a panel stacks its buttons
// three to a column, as the small buttons of a ribbon panel stand) (command_router.h), so the
// CommandRouter runs and updates it. A category too narrow for its panels in one
// row wraps them onto further rows.
//
// Usage:
//   auto* ribbon = new qz::ui::Ribbon;            // mainWindow->setMenuWidget(ribbon)
//   ribbon->SetApplicationMenu("File", {{57602, "Close(&C)"}, {57665, "Exit(&X)"}});
//   ribbon->AddQuickAccess(57664, "About");
//   ribbon->AddTabMenu("Language", {{32813, "简体中文", true}, {32814, "English", true}});
//   qz::ui::RibbonPanel* p = ribbon->AddCategory("Operating")->AddPanel("Snapshot");
//   p->AddButton(32785, "Snapshot");
//   p->AddButton(32783, "Timed snapshot", /*checkable=*/true);
//   router.BindAll(ribbon);
//   QAction* a = ribbon->FindAction(32785);      // tests: a->trigger()
#include <QAction>
#include <QIcon>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include <cstdint>
#include <vector>

class QGridLayout;
class QFrame;
class QHBoxLayout;
class QResizeEvent;
class QVBoxLayout;
class QMenu;
class QToolButton;

namespace qz::ui {

struct RibbonItem {
  uint32_t id = 0;  // 0: a separator
  QString text;
  bool checkable = false;
};

class RibbonPanel : public QWidget {
 public:
  RibbonPanel(const QString& title, QWidget* parent);
  QAction* AddButton(uint32_t id, const QString& text, bool checkable = false, const QIcon& icon = {});
  const QString& Title() const { return title_; }
  std::vector<QAction*> Actions() const { return actions_; }

 private:
  QString title_;
  QGridLayout* buttons_;
  std::vector<QAction*> actions_;
};

class RibbonCategory : public QWidget {
 public:
  RibbonCategory(const QString& name, QWidget* parent);
  RibbonPanel* AddPanel(const QString& title);
  const QString& Name() const { return name_; }
  const std::vector<RibbonPanel*>& Panels() const { return panels_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange(int width);

  QString name_;
  QVBoxLayout* rows_;
  std::vector<RibbonPanel*> panels_;
  std::vector<QFrame*> lines_;  // lines_[i] stands before panels_[i] (never shown for a row's first)
  std::vector<size_t> breaks_;
  bool arranged_ = false;
};

class Ribbon : public QWidget {
 public:
  explicit Ribbon(QWidget* parent = nullptr);

  void SetApplicationMenu(const QString& name, const std::vector<RibbonItem>& items);
  QAction* AddQuickAccess(uint32_t id, const QString& text, const QIcon& icon = {});
  // A drop-down menu at the right end of the tab row; an item of id 0 is a separator.
  void AddTabMenu(const QString& name, const std::vector<RibbonItem>& items);
  QAction* AddTabButton(uint32_t id, const QString& text);
  RibbonCategory* AddCategory(const QString& name);

  // The application button's menu (null before SetApplicationMenu); entries a
  // program adds later (its recent files) are bound by the program.
  QMenu* ApplicationMenu() const;
  const std::vector<RibbonCategory*>& Categories() const { return categories_; }
  // The first action with the command id, or null.
  QAction* FindAction(uint32_t id) const;
  // Every action with a command id, in the order they were added.
  std::vector<QAction*> Actions() const;

 private:
  QToolButton* applicationButton_;
  QHBoxLayout* quickRow_;
  QHBoxLayout* tabRow_;
  QTabWidget* tabs_;
  std::vector<RibbonCategory*> categories_;
  std::vector<QAction*> actions_;
};

// A QAction with the command id, parented to parent.
QAction* MakeCommandAction(uint32_t id, const QString& text, QObject* parent, bool checkable = false);

}  // namespace qz::ui
