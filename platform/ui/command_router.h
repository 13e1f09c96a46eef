#pragma once
// CommandRouter: sends a command id to the first target of the current chain that
// handles it, and keeps the actions that carry command ids (ribbon buttons, menu
// entries) enabled and checked as the targets' update handlers say.
//
// Usage (a main frame):
//   router_ = std::make_unique<qz::ui::CommandRouter>([this] {
//     return std::vector<qz::ui::CommandTarget*>{activeView, activeDoc, childFrame, this, app};
//   });
//   router_->Bind(action, 32782);      // triggered -> Execute(32782)
//   router_->Execute(32785);           // as if the button was pressed
//   qz::ui::CmdUI ui = router_->Query(32782);   // enabled / checked now
//   router_->UpdateActions();          // also runs by itself on a short timer
// Null targets in the chain are skipped. A command that no target handles and
// that has no update handler is disabled, as the class library's frames do.
#include <QAction>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/command_target.h"

namespace qz::ui {

// The command id an action carries (0 when none).
uint32_t ActionCommandId(const QAction* action);
void SetActionCommandId(QAction* action, uint32_t id);

class CommandRouter : public QObject {
 public:
  using Chain = std::function<std::vector<CommandTarget*>()>;
  // Refreshes the bound actions every updateMs milliseconds (0: only when asked).
  explicit CommandRouter(Chain chain, int updateMs = 250, QObject* parent = nullptr);

  // True when a target handled the command. A disabled command is not run.
  bool Execute(uint32_t id);
  // The state the update handlers give the command now.
  CmdUI Query(uint32_t id) const;

  // Triggering the action runs its command; the action is kept up to date.
  void Bind(QAction* action, uint32_t id);
  // Binds every action below root that carries a command id.
  void BindAll(QObject* root);
  void UpdateActions();

 private:
  Chain chain_;
  std::vector<QPointer<QAction>> actions_;
  QTimer timer_;
};

}  // namespace qz::ui
