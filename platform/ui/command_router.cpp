/*
 * Sends command ids along a chain of targets that the Chain function rebuilds on every call, so
 * routing follows whichever window is active at that moment. Execute first asks Query, which stops
 * at the first target with an update handler or a command handler for the id; only an enabled
 * command then goes to the first target whose HandleCommand accepts it. Bound actions are
 * refreshed from Query by the timer and after each trigger.
 */
#include "platform/ui/command_router.h"

#include <QVariant>

namespace qz::ui {

namespace {
constexpr const char* kCommandIdProperty = "qzCommandId";
}

uint32_t ActionCommandId(const QAction* action) {
  if (action == nullptr) return 0;
  // An action without the property yields an invalid QVariant, read as 0, the id that BindAll
  // skips.
  return action->property(kCommandIdProperty).toUInt();
}

void SetActionCommandId(QAction* action, uint32_t id) { action->setProperty(kCommandIdProperty, id); }

CommandRouter::CommandRouter(Chain chain, int updateMs, QObject* parent) : QObject(parent), chain_(std::move(chain)) {
  if (updateMs > 0) {
    connect(&timer_, &QTimer::timeout, this, [this] { UpdateActions(); });
    timer_.start(updateMs);
  }
}

bool CommandRouter::Execute(uint32_t id) {
  if (!Query(id).enabled) return false;
  for (CommandTarget* target : chain_()) {
    if (target != nullptr && target->HandleCommand(id)) return true;
  }
  return false;
}

CmdUI CommandRouter::Query(uint32_t id) const {
  CmdUI ui;
  ui.id = id;
  for (CommandTarget* target : chain_()) {
    if (target == nullptr) continue;
    if (target->HandleUpdate(ui)) return ui;
    if (target->HasCommand(id)) return ui;  // handled, no update rule: enabled
  }
  ui.enabled = false;
  return ui;
}

void CommandRouter::Bind(QAction* action, uint32_t id) {
  SetActionCommandId(action, id);
  // The duplicate check keeps one connection per action; binding the same action again only
  // changes its stored property.
  for (const QPointer<QAction>& a : actions_) {
    if (a == action) return;
  }
  actions_.emplace_back(action);
  connect(action, &QAction::triggered, this, [this, id, action](bool) {
    // A checkable action flips its own mark on a click; the update handler decides.
    Execute(id);
    UpdateActions();
    (void)action;
  });
}

void CommandRouter::BindAll(QObject* root) {
  for (QAction* action : root->findChildren<QAction*>()) {
    const uint32_t id = ActionCommandId(action);
    if (id != 0) Bind(action, id);
  }
}

void CommandRouter::UpdateActions() {
  std::vector<QPointer<QAction>> live;
  for (const QPointer<QAction>& action : actions_) {
    // Actions deleted elsewhere read as null here and drop out of the list through the swap below.
    if (action.isNull()) continue;
    live.push_back(action);
    const CmdUI ui = Query(ActionCommandId(action));
    action->setEnabled(ui.enabled);
    if (action->isCheckable()) action->setChecked(ui.checked);
  }
  actions_.swap(live);
}

}  // namespace qz::ui
