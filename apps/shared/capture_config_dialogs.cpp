/*
 * Builds the snapshot and record settings dialogs and converts snapshot formats between stored
 * text and radio-button index. Each dialog's constructor lays out its controls and loads its start
 * values from SharedSettings. OnBrowse asks the host for a folder. OnOK validates the fields in
 * order, and only when all of them pass does it write every setter, save the settings once and
 * accept. The first failing field shows a warning and leaves both the settings and the dialog
 * untouched.
 */
#include "apps/shared/capture_config_dialogs.h"

#include <algorithm>
#include <cctype>

#include <QButtonGroup>
#include <QLineEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/shared/shared_controls.h"
#include "platform/strings/string_table.h"

namespace qz::app {

namespace {

// A folder field wide enough for its whole path (within reason), showing the
// path from its start: a long path is not shown as its cut-off tail.
constexpr int kFolderFieldMinWidth = 240;
constexpr int kFolderFieldMaxWidth = 560;
// Width is the text's pixel advance plus 24, clamped to 240..560. A 300-pixel path gives 324,
// while a 700-pixel path stays at 560 with the full path shown in the tooltip. The field must be
// connected before its first setText so that the loaded path is measured.
void ConnectFolderFieldFit(QLineEdit* field) {
  const auto fit = [field] {
    const int text = field->fontMetrics().horizontalAdvance(field->text()) + 24;
    field->setMinimumWidth(std::clamp(text, kFolderFieldMinWidth, kFolderFieldMaxWidth));
    field->setCursorPosition(0);
    field->setToolTip(field->text());
  };
  QObject::connect(field, &QLineEdit::textChanged, field, [fit](const QString&) { fit(); });
  // The immediate call sizes the field while it is still empty, at the minimum width.
  fit();
}

QString Q(const char* english, const char* chinese) { return DialogQText(DialogText{english, chinese}); }

// The class library's range message for an integer field.
std::string RangeMessage(int low, int high) {
  // The language is read at each call, so the message follows the current language setting.
  const bool english = qz::strings::CurrentLanguage() == qz::strings::Language::English;
  return (english ? "Please enter an integer between " : "请输入一个介于 ") + std::to_string(low) +
         (english ? " and " : " 和 ") + std::to_string(high) + (english ? "." : " 之间的整数。");
}

// An integer field as the class library reads it: optional sign, digits, nothing
// else; false for anything outside int.
bool ReadInteger(const QString& text, int* value) {
  bool ok = false;
  // Surrounding spaces are allowed. Letters, decimals or a value outside int make toInt fail, and
  // then *value is left unchanged.
  const int v = text.trimmed().toInt(&ok, 10);
  if (ok) *value = v;
  return ok;
}

QHBoxLayout* OkCancel(QDialog* dialog, const QString& okText, std::function<void()> onOk) {
  auto* row = new QHBoxLayout();
  row->addStretch();
  auto* ok = WithId(new QPushButton(okText, dialog), 1);
  auto* cancel = WithId(new QPushButton(Q("Cancel", "取消"), dialog), 2);
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(cancel);
  // OK only runs onOk; whether the dialog closes is left to that handler, whereas Cancel always
  // rejects.
  QObject::connect(ok, &QPushButton::clicked, dialog, [onOk] { onOk(); });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return row;
}

}  // namespace

int SnapshotFormatIndex(Program program, const std::string& format) {
  std::string name = format;
  // Matching ignores letter case, so "JPG" gives 1.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "bmp") return 0;
  if (name == "jpg") return 1;
  // In the measurement program any other text, such as "tiff", maps to index 2 and is stored back
  // as "png" on save. In the viewer the same text maps to 3, which SnapshotFormatText turns into
  // "raw".
  if (program == Program::Measurement) return 2;
  return name == "png" ? 2 : 3;
}

std::string SnapshotFormatText(int index) {
  switch (index) {
    case 1: return "jpg";
    case 2: return "png";
    case 3: return "raw";
    // Any index not listed, including -1, gives "bmp".
    default: return "bmp";
  }
}

// ---- snapshot settings ----

CShapshotConfigDlg::CShapshotConfigDlg(const SharedResources& resources, SharedSettings& settings,
                                       SharedUiHost& host, QWidget* parent)
    : QDialog(parent), mRes(resources), mSettings(settings), mHost(host) {
  const SnapshotResources& r = resources.snapshot;
  setObjectName(QString::number(r.dialog));
  setWindowTitle(DialogQText(r.title));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(DialogQText(r.folderLabel), this), 0, 0);
  mFolder = WithId(new QLineEdit(this), r.folder);
  grid->addWidget(mFolder, 0, 1, 1, 4);
  auto* browse = WithId(new QPushButton(DialogQText(r.browseText), this), r.browse);
  grid->addWidget(browse, 0, 5);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });

  grid->addWidget(new QLabel(DialogQText(r.formatLabel), this), 1, 0);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < r.formatCount; ++i) {
    mFormats[i] = WithId(new QRadioButton(QString::fromUtf8(r.formatTexts[i]), this), r.formats[i]);
    // The button group keeps the format buttons exclusive, and each button's group id equals its
    // index in mFormats.
    group->addButton(mFormats[i], i);
    grid->addWidget(mFormats[i], 1, 1 + i);
  }
  grid->addWidget(new QLabel(DialogQText(r.intervalLabel), this), 2, 0);
  mInterval = WithId(new QLineEdit(this), r.interval);
  grid->addWidget(mInterval, 2, 1, 1, 2);
  int row = 3;
  // Only resources with a stop-after control get the checkbox and count field. Otherwise
  // mStopAfter and mCount stay null, and OnOK and the start values skip them.
  if (r.stopAfter != 0) {
    mStopAfter = WithId(new QCheckBox(Q("snapshot off until get", "抓取"), this), r.stopAfter);
    mCount = WithId(new QLineEdit(this), r.count);
    grid->addWidget(mStopAfter, row, 0);
    grid->addWidget(mCount, row, 1, 1, 2);
    grid->addWidget(new QLabel(Q("image(s)", "张停止抓图"), this), row, 3);
    connect(mStopAfter, &QCheckBox::toggled, this, [this](bool on) { mCount->setEnabled(on); });
    ++row;
  }
  grid->addLayout(OkCancel(this, Q("Save", "保存"), [this] { OnOK(); }), row, 0, 1, 6);

  // Start values from the settings.
  ConnectFolderFieldFit(mFolder);
  mFolder->setText(QString::fromStdString(settings.SnapshotFolder()));
  mInterval->setText(QString::number(settings.SnapshotInterval()));
  const int index = SnapshotFormatIndex(resources.program, settings.SnapshotFormat());
  // An index the resource has no button for leaves every format unchecked, and OnOK then refuses
  // until one is picked.
  if (index < r.formatCount) mFormats[index]->setChecked(true);
  if (mStopAfter) {
    mStopAfter->setChecked(settings.StopAfterCount() != 0);
    // Set explicitly because setChecked emits toggled only when the state changes, so an initially
    // unchecked box would otherwise leave the count field enabled.
    mCount->setEnabled(settings.StopAfterCount() != 0);
    mCount->setText(QString::number(settings.SnapshotCount()));
  }
}

int CShapshotConfigDlg::FormatIndex() const {
  // The loop walks all four slots; unbuilt buttons are null and skipped. The result is -1 when
  // none is checked.
  for (int i = 0; i < 4; ++i) {
    if (mFormats[i] && mFormats[i]->isChecked()) return i;
  }
  return -1;
}

void CShapshotConfigDlg::OnBrowse() {
  std::string folder;
  // A cancelled pick leaves the field's text as it was.
  if (mHost.PickFolder(qz::strings::LoadString(mRes.snapshot.browseTitle), &folder)) {
    mFolder->setText(QString::fromStdString(folder));
  }
}

bool CShapshotConfigDlg::OnOK() {
  const SnapshotResources& r = mRes.snapshot;
  int interval = 0;
  if (!ReadInteger(mInterval->text(), &interval) || interval < kMinInterval || interval > kMaxInterval) {
    mHost.ShowMessage(this, RangeMessage(kMinInterval, kMaxInterval), MessageIcon::Warning);
    mInterval->setFocus();
    return false;
  }
  const int index = FormatIndex();
  if (index < 0 || index >= r.formatCount) {
    mHost.ShowMessage(this, RangeMessage(0, r.formatCount - 1), MessageIcon::Warning);
    return false;
  }
  int count = 0;
  // The count is validated whenever its field exists, even if the stop box is unchecked, and it is
  // stored either way.
  if (mCount != nullptr &&
      (!ReadInteger(mCount->text(), &count) || count < kMinCount || count > kMaxCount)) {
    mHost.ShowMessage(this, RangeMessage(kMinCount, kMaxCount), MessageIcon::Warning);
    mCount->setFocus();
    return false;
  }
  mSettings.SetSnapshotFolder(mFolder->text().toStdString());
  mSettings.SetSnapshotInterval(interval);
  mSettings.SetSnapshotFormat(SnapshotFormatText(index));
  if (mStopAfter != nullptr) {
    mSettings.SetStopAfterCount(mStopAfter->isChecked() ? 1 : 0);
    mSettings.SetSnapshotCount(count);
  }
  // Save runs once, after all setters, so a rejected field never leaves some values changed.
  mSettings.Save();
  accept();
  return true;
}

// ---- record settings ----

CRecordConfigDlg::CRecordConfigDlg(const SharedResources& resources, SharedSettings& settings, SharedUiHost& host,
                                   QWidget* parent)
    : QDialog(parent), mRes(resources), mSettings(settings), mHost(host) {
  const RecordResources& r = resources.record;
  setObjectName(QString::number(r.dialog));
  setWindowTitle(DialogQText(r.title));
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(Q("Save path:", "保存路径:"), this));
  mFolder = WithId(new QLineEdit(this), r.folder);
  row->addWidget(mFolder, 1);
  auto* browse = WithId(new QPushButton(DialogQText(r.browseText), this), r.browse);
  row->addWidget(browse);
  top->addLayout(row);
  auto* note = new QLabel(DialogQText(r.note), this);
  note->setWordWrap(true);
  top->addWidget(note);
  top->addLayout(OkCancel(this, Q("OK", "确定"), [this] { OnOK(); }));
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  ConnectFolderFieldFit(mFolder);
  mFolder->setText(QString::fromStdString(settings.RecordFolder()));
}

void CRecordConfigDlg::OnBrowse() {
  // A nonzero string-table id wins; otherwise the resource's literal title is used.
  const std::string title = mRes.record.browseTitle != 0 ? qz::strings::LoadString(mRes.record.browseTitle)
                                                         : std::string(mRes.record.browseTitleText);
  std::string folder;
  if (mHost.PickFolder(title, &folder)) mFolder->setText(QString::fromStdString(folder));
}

bool CRecordConfigDlg::OnOK() {
  // Length is counted in QString units against 256, so a 257-character path is refused and nothing
  // is stored.
  if (mFolder->text().size() > kMaxRecordFolderLength) {
    const bool english = qz::strings::CurrentLanguage() == qz::strings::Language::English;
    mHost.ShowMessage(this,
                      english ? "Enter no more than " + std::to_string(kMaxRecordFolderLength) + " characters."
                              : "请输入不超过 " + std::to_string(kMaxRecordFolderLength) + " 个字符。",
                      MessageIcon::Warning);
    return false;
  }
  // Stored as UTF-8 through toStdString.
  mSettings.SetRecordFolder(mFolder->text().toStdString());
  mSettings.Save();
  accept();
  return true;
}

}  // namespace qz::app
