/*
 * Chooses the MeasureUi the library uses. A UI set through SetMeasureUi comes first, then Qt's
 * when it is available, and otherwise a headless fallback that traces warnings and cancels the
 * dialog. The choice is made again on every call.
 */
#include "measure/measure_ui.h"

#include "measure/debug_trace.h"
#include "measure/text16.h"

namespace qz::measure {
namespace {

class HeadlessUi : public MeasureUi {
 public:
  void Warn(void*, std::u16string_view caption, std::u16string_view text) override {
    DebugTraceW("%s: %s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
  }
  bool MarkTextDialog(void*, const std::function<bool(void*, std::u16string_view)>&,
                      const std::function<void()>&) override {
    DebugTraceW("Mark text dialog: no window system, cancelled\n");
    return false;
  }
};

// Only a pointer is stored, so a UI passed to SetMeasureUi must outlive its use.
MeasureUi*& Chosen() {
  static MeasureUi* ui = nullptr;
  return ui;
}

}  // namespace

MeasureUi& CurrentMeasureUi() {
  if (Chosen() != nullptr) return *Chosen();
  if (MeasureUi* qt = QtMeasureUi()) return *qt;
  static HeadlessUi headless;
  return headless;
}

MeasureUi* SetMeasureUi(MeasureUi* ui) {
  MeasureUi* old = Chosen();
  Chosen() = ui;
  return old;
}

}  // namespace qz::measure
