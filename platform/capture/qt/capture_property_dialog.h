#pragma once
// The property pages of a video input device as a modal dialog: the stream page
// (format, frame size, frame rate; applied on OK, with the stream stopped) or the
// device's controls (each applied as soon as it is changed, as property pages
// do). The dialog shows what the device offers and nothing else.
#include <QDialog>

#include <vector>

#include "platform/capture/capture_device.h"

class QComboBox;
class QTabWidget;

namespace qz::capture {

class CapturePropertyDialog : public QDialog {
 public:
  enum Page { StreamPage = 0, ControlsPage = 1 };

  // device stays owned by the caller and must not stream while the stream page
  // is applied. page chooses which of the two the dialog shows.
  CapturePropertyDialog(CaptureDevice* device, Page page, QWidget* parent = nullptr);

  // The stream page's choice.
  StreamFormat ChosenFormat() const;
  // OK: the chosen format is set on the device; the result of SetFormat.
  int ApplyFormat();
  // A control changed through its widget (also for tests).
  int ChangeControl(uint32_t id, int32_t value);

  QComboBox* FormatBox() const { return formats_; }
  QComboBox* SizeBox() const { return sizes_; }
  QComboBox* RateBox() const { return rates_; }
  QTabWidget* Tabs() const { return tabs_; }
  int LastStatus() const { return lastStatus_; }

  // OK: the stream page's choice is applied, then the dialog closes.
  void accept() override;

 private:
  QWidget* BuildStreamPage();
  QWidget* BuildControlsPage();
  void FillSizes();
  void FillRates();

  CaptureDevice* device_;
  std::vector<PixelFormat> offered_;
  StreamFormat current_;
  QTabWidget* tabs_ = nullptr;
  QComboBox* formats_ = nullptr;
  QComboBox* sizes_ = nullptr;
  QComboBox* rates_ = nullptr;
  int lastStatus_ = 0;
};

}  // namespace qz::capture
