/*
 * Keeps per-target maps of single-id handlers and lists of id ranges, which the router consults: a
 * single-id handler always wins over a range, and among ranges the first one registered that
 * covers the id wins.
 */
#include "platform/ui/command_target.h"

namespace qz::ui {

void CommandTarget::OnCommand(uint32_t id, Handler handler) { commands_[id] = std::move(handler); }

void CommandTarget::OnCommandRange(uint32_t first, uint32_t last, RangeHandler handler) {
  // Ranges include both ends, and first > last gives a range that no id falls in; each Range fills
  // only the handler its own list uses.
  commandRanges_.push_back({first, last, std::move(handler), {}});
}

void CommandTarget::OnUpdate(uint32_t id, UpdateHandler handler) { updates_[id] = std::move(handler); }

void CommandTarget::OnUpdateRange(uint32_t first, uint32_t last, UpdateHandler handler) {
  updateRanges_.push_back({first, last, {}, std::move(handler)});
}

bool CommandTarget::HasCommand(uint32_t id) const {
  if (commands_.count(id) != 0) return true;
  for (const Range& r : commandRanges_) {
    if (id >= r.first && id <= r.last) return true;
  }
  return false;
}

bool CommandTarget::HandleCommand(uint32_t id) {
  // A copy: the handler may replace its own entry (or close the target's window).
  auto it = commands_.find(id);
  if (it != commands_.end()) {
    Handler handler = it->second;
    handler();
    return true;
  }
  for (const Range& r : commandRanges_) {
    if (id >= r.first && id <= r.last) {
      // Copied for the same reason as the single-id handler above.
      RangeHandler handler = r.command;
      handler(id);
      return true;
    }
  }
  return false;
}

bool CommandTarget::HandleUpdate(CmdUI& ui) {
  auto it = updates_.find(ui.id);
  if (it != updates_.end()) {
    it->second(ui);
    return true;
  }
  for (const Range& r : updateRanges_) {
    if (ui.id >= r.first && ui.id <= r.last) {
      r.update(ui);
      return true;
    }
  }
  return false;
}

}  // namespace qz::ui
