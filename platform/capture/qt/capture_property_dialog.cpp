/*
 * Builds a modal dialog showing one of a capture device's two property pages and writes the user's
 * choices back to the device. The constructor reads the offered formats and the current format
 * once, then builds only the requested page, so the other page's widgets stay null. On the stream
 * page, a format change refills the sizes and a size change refills the rates. ChosenFormat turns
 * that selection into a StreamFormat, which accept passes to SetFormat. On the controls page each
 * widget calls ChangeControl as soon as it changes, and LastStatus keeps the result of the latest
 * device call.
 */
#include "platform/capture/qt/capture_property_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/strings/string_table.h"

namespace qz::capture {

namespace {

// The dialog's own texts in the interface language.
struct Texts {
  const char* title;
  const char* stream;
  const char* controls;
  const char* format;
  const char* size;
  const char* rate;
  const char* noControls;
  const char* deviceRate;
  const char* ok;
  const char* cancel;
};
constexpr Texts kEnglish = {"Properties", "Video stream", "Device settings", "Format", "Frame size", "Frame rate",
                            "The device has no settings.", "Device default", "OK", "Cancel"};
constexpr Texts kChinese = {"属性", "视频流", "设备设置", "格式", "帧尺寸", "帧率", "设备没有可调的设置。", "设备默认", "确定", "取消"};

// The table is picked on every call from the current interface language. Any language other than
// Simplified Chinese gets English.
const Texts& T() {
  return qz::strings::CurrentLanguage() == qz::strings::Language::SimplifiedChinese ? kChinese : kEnglish;
}

// Rates print with four significant digits, so a rate of 29.97002997 shows as "29.97 fps". An
// interval whose Fps is not positive, such as an empty one, shows the device-default text instead.
QString RateText(const FrameInterval& interval) {
  const double fps = interval.Fps();
  if (fps <= 0) return QString::fromUtf8(T().deviceRate);
  return QString::number(fps, 'g', 4) + " fps";
}

}  // namespace

CapturePropertyDialog::CapturePropertyDialog(CaptureDevice* device, Page first, QWidget* parent)
    : QDialog(parent), device_(device) {
  setWindowTitle(QString::fromStdString(device_->Descriptor().name) + " " + QString::fromUtf8(T().title));
  // The offered formats and current format are read once here. Changes made on the device while
  // the dialog is open are not shown.
  offered_ = device_->Formats();
  device_->GetFormat(&current_);
  // The stream page belongs to the stream (resolution settings), the controls
  // to the device (camera settings): each is shown on its own.
  tabs_ = new QTabWidget(this);
  // Only the requested page is built. On the controls page formats_, sizes_ and rates_ stay null,
  // and ChosenFormat and accept check for that to skip the stream choice.
  if (first == StreamPage) {
    tabs_->addTab(BuildStreamPage(), QString::fromUtf8(T().stream));
  } else {
    tabs_->addTab(BuildControlsPage(), QString::fromUtf8(T().controls));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The standard buttons are relabelled from the text table so they follow the interface language.
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(T().ok));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(T().cancel));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  // Where property frames appear: near the owner's top-left corner.
  if (parent != nullptr) move(parent->mapToGlobal(QPoint(30, 30)));
}

QWidget* CapturePropertyDialog::BuildStreamPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  formats_ = new QComboBox(page);
  sizes_ = new QComboBox(page);
  rates_ = new QComboBox(page);
  for (size_t i = 0; i < offered_.size(); ++i) {
    const PixelFormat& f = offered_[i];
    // Each format item carries its index in offered_ as data.
    formats_->addItem(QString::fromStdString(f.description + " (" + FourCcText(f.fourcc) + ")"), static_cast<int>(i));
  }
  // The device's current native format is preselected when it is offered.
  for (size_t i = 0; i < offered_.size(); ++i) {
    for (const FrameSize& s : offered_[i].sizes) {
      // A format is selected when one of its sizes equals the current width and height and either
      // its fourcc matches or it is the first format. Later matches win, and with no match the
      // first format stays selected.
      if (s.width == current_.width && s.height == current_.height && (offered_[i].fourcc == current_.fourcc || i == 0)) {
        formats_->setCurrentIndex(static_cast<int>(i));
      }
    }
  }
  form->addRow(QString::fromUtf8(T().format), formats_);
  form->addRow(QString::fromUtf8(T().size), sizes_);
  form->addRow(QString::fromUtf8(T().rate), rates_);
  // The signals are connected only after preselection, so the explicit FillSizes below does the
  // first fill.
  connect(formats_, &QComboBox::currentIndexChanged, this, [this] { FillSizes(); });
  connect(sizes_, &QComboBox::currentIndexChanged, this, [this] { FillRates(); });
  FillSizes();
  return page;
}

void CapturePropertyDialog::FillSizes() {
  // Blocking sizes_ while it is rebuilt keeps clear and addItem from running FillRates once per
  // item. The single FillRates at the end fills the rates for the final selection.
  QSignalBlocker block(sizes_);
  sizes_->clear();
  const int f = formats_->currentIndex();
  if (f >= 0 && static_cast<size_t>(f) < offered_.size()) {
    const auto& sizes = offered_[static_cast<size_t>(f)].sizes;
    for (size_t i = 0; i < sizes.size(); ++i) {
      // Each size item carries its index in the format's size list, which ChosenFormat reads back
      // as data.
      sizes_->addItem(QString("%1 x %2").arg(sizes[i].width).arg(sizes[i].height), static_cast<int>(i));
      // The current size is selected when present. Otherwise the combo stays on its first item: a
      // device at 800 x 600 shown a format offering 640 x 480 and 1280 x 720 selects 640 x 480.
      if (sizes[i].width == current_.width && sizes[i].height == current_.height) {
        sizes_->setCurrentIndex(static_cast<int>(i));
      }
    }
  }
  FillRates();
}

void CapturePropertyDialog::FillRates() {
  // No handler is connected to rates_, so it is cleared and refilled without blocking signals.
  rates_->clear();
  const int f = formats_->currentIndex();
  const int s = sizes_->currentIndex();
  if (f < 0 || s < 0 || static_cast<size_t>(f) >= offered_.size()) return;
  const auto& sizes = offered_[static_cast<size_t>(f)].sizes;
  if (static_cast<size_t>(s) >= sizes.size()) return;
  const auto& intervals = sizes[static_cast<size_t>(s)].intervals;
  // A size with no intervals gets one device-default entry whose data is -1. ChosenFormat maps
  // that to an empty interval.
  if (intervals.empty()) rates_->addItem(RateText({}), -1);
  for (size_t i = 0; i < intervals.size(); ++i) {
    rates_->addItem(RateText(intervals[i]), static_cast<int>(i));
    // The current interval is selected when offered; otherwise the first rate stays selected.
    if (intervals[i] == current_.interval) rates_->setCurrentIndex(static_cast<int>(i));
  }
}

StreamFormat CapturePropertyDialog::ChosenFormat() const {
  // Starting from the current format means an invalid or empty selection, or a dialog built on the
  // controls page, returns the device's format unchanged.
  StreamFormat chosen = current_;
  if (formats_ == nullptr) return chosen;
  const int f = formats_->currentIndex();
  // Size and rate are read from item data rather than positions, so the device-default rate entry
  // yields r = -1, not 0.
  const int s = sizes_->currentData().toInt();
  const int r = rates_->currentData().toInt();
  if (f < 0 || static_cast<size_t>(f) >= offered_.size()) return chosen;
  const PixelFormat& format = offered_[static_cast<size_t>(f)];
  if (s < 0 || static_cast<size_t>(s) >= format.sizes.size()) return chosen;
  const FrameSize& size = format.sizes[static_cast<size_t>(s)];
  chosen.fourcc = kFourCcBgr24;  // frames are delivered as BGR24 whatever the device sends
  chosen.width = size.width;
  chosen.height = size.height;
  // An r outside the size's intervals, such as the -1 of the device-default entry, gives an empty
  // interval, which SetFormat does not send to the device.
  chosen.interval = r >= 0 && static_cast<size_t>(r) < size.intervals.size() ? size.intervals[static_cast<size_t>(r)]
                                                                               : FrameInterval{};
  return chosen;
}

int CapturePropertyDialog::ApplyFormat() {
  // The result is kept so LastStatus still reports it after the dialog has closed.
  lastStatus_ = device_->SetFormat(ChosenFormat());
  return lastStatus_;
}

void CapturePropertyDialog::accept() {
  // The format is applied only when the stream page exists and lists sizes. The dialog closes
  // whatever SetFormat returns.
  if (sizes_ != nullptr && sizes_->count() > 0) ApplyFormat();
  QDialog::accept();
}

int CapturePropertyDialog::ChangeControl(uint32_t id, int32_t value) {
  // Each control change reaches the device at once; Cancel does not undo it.
  lastStatus_ = device_->SetControl(id, value);
  return lastStatus_;
}

QWidget* CapturePropertyDialog::BuildControlsPage() {
  // The form sits in a resizable scroll area so a device with many controls still fits the dialog.
  auto* scroll = new QScrollArea;
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  const std::vector<ControlInfo> controls = device_->Controls();
  if (controls.empty()) form->addRow(new QLabel(QString::fromUtf8(T().noControls), page));
  for (const ControlInfo& c : controls) {
    const QString name = QString::fromStdString(c.name);
    const uint32_t id = c.id;
    switch (c.type) {
      case ControlType::Boolean: {
        auto* box = new QCheckBox(page);
        // Each widget gets the device's current value before its signal is connected, so building
        // the page sends nothing to the device.
        box->setChecked(c.value != 0);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { ChangeControl(id, on ? 1 : 0); });
        form->addRow(name, box);
        break;
      }
      case ControlType::Menu: {
        auto* combo = new QComboBox(page);
        for (const auto& [value, text] : c.menu) {
          // Items carry the control's menu value as data rather than their position, so a menu
          // with gaps in its values still sends the right value.
          combo->addItem(QString::fromStdString(text), value);
          if (value == c.value) combo->setCurrentIndex(combo->count() - 1);
        }
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, id, combo](int) { ChangeControl(id, combo->currentData().toInt()); });
        form->addRow(name, combo);
        break;
      }
      case ControlType::Integer: {
        auto* row = new QWidget(page);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, row);
        auto* spin = new QSpinBox(row);
        for (auto* w : {static_cast<QAbstractSlider*>(slider)}) {
          w->setRange(c.minimum, c.maximum);
          w->setSingleStep(c.step);
          w->setValue(c.value);
        }
        spin->setRange(c.minimum, c.maximum);
        spin->setSingleStep(c.step);
        spin->setValue(c.value);
        // The slider and spin box mirror each other. Setting an unchanged value emits nothing, so
        // the pair settles after one round.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        // Only the spin box writes to the device, so a slider drag reaches SetControl through the
        // spin box once per value.
        connect(spin, &QSpinBox::valueChanged, this, [this, id](int v) { ChangeControl(id, v); });
        h->addWidget(slider, 1);
        h->addWidget(spin);
        form->addRow(name, row);
        break;
      }
    }
  }
  scroll->setWidget(page);
  // A resizable scroll area stretches the page to its width.
  scroll->setWidgetResizable(true);
  return scroll;
}

}  // namespace qz::capture
