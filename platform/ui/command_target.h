#pragma once
// CommandTarget: what a view, a document, a frame or the application answers to:
// command handlers by command id (the ids of the programs' resources) and update
// handlers that say whether a command is enabled and checked right now.
//
// Usage:
//   class MyView : public QWidget, public qz::ui::CommandTarget {
//     MyView() {
//       OnCommand(32782, [this] { freeze_ = !freeze_; });
//       OnUpdate(32782, [this](qz::ui::CmdUI& ui) { ui.SetCheck(freeze_); });
//       OnCommandRange(32822, 32825, [this](uint32_t id) { Channel(id - 32822); });
//     }
//   };
// The CommandRouter walks the targets of the active window in order (view,
// document, child frame, main frame, application); the first that has a handler
// takes the command. Plain C++: usable without a window system.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace qz::ui {

// The state of one command's user-interface items while an update handler runs.
struct CmdUI {
  uint32_t id = 0;
  bool enabled = true;
  bool checked = false;
  void Enable(bool on = true) { enabled = on; }
  void SetCheck(bool on = true) { checked = on; }
};

class CommandTarget {
 public:
  using Handler = std::function<void()>;
  using RangeHandler = std::function<void(uint32_t id)>;
  using UpdateHandler = std::function<void(CmdUI& ui)>;

  virtual ~CommandTarget() = default;

  void OnCommand(uint32_t id, Handler handler);
  void OnCommandRange(uint32_t first, uint32_t last, RangeHandler handler);
  void OnUpdate(uint32_t id, UpdateHandler handler);
  void OnUpdateRange(uint32_t first, uint32_t last, UpdateHandler handler);

  // True when this target has a command handler for id (and then ran it).
  bool HandleCommand(uint32_t id);
  bool HasCommand(uint32_t id) const;
  // True when this target has an update handler for id (and then ran it).
  bool HandleUpdate(CmdUI& ui);

 private:
  struct Range {
    uint32_t first;
    uint32_t last;
    RangeHandler command;
    UpdateHandler update;
  };
  std::map<uint32_t, Handler> commands_;
  std::map<uint32_t, UpdateHandler> updates_;
  std::vector<Range> commandRanges_;
  std::vector<Range> updateRanges_;
};

}  // namespace qz::ui
