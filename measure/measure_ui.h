#pragma once
// The library's own dialog and message boxes, behind an interface: a Qt
// implementation (application-modal, parented to the owner window) when a
// QApplication runs, and without one a stand-in under which the dialog counts
// as cancelled and messages go to the trace. Tests put in a scripted one.
#include <functional>
#include <string_view>

namespace qz::measure {

class MeasureUi {
 public:
  virtual ~MeasureUi() = default;
  // A warning with an OK button, modal, owned by owner (a QWidget* under Qt, may be null).
  virtual void Warn(void* owner, std::u16string_view caption, std::u16string_view text) = 0;
  // The Mark-text dialog, modal, owned by owner. onOk runs with the edit text
  // (at most 255 characters) and the dialog (owner of its message boxes) each
  // time OK is pressed, and returns true to end the dialog; onClose runs when
  // the dialog is closed otherwise. True when it ended through OK.
  virtual bool MarkTextDialog(void* owner, const std::function<bool(void* dialog, std::u16string_view text)>& onOk,
                              const std::function<void()>& onClose) = 0;
};

// The interface in use: the one set, else Qt's while a QApplication exists,
// else the stand-in.
MeasureUi& CurrentMeasureUi();
// Sets the interface (null: back to the default); returns the previous one set.
MeasureUi* SetMeasureUi(MeasureUi* ui);

// The Qt implementation while a QApplication exists, else null.
MeasureUi* QtMeasureUi();

}  // namespace qz::measure
