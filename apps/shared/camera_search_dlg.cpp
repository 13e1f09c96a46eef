/*
 * Builds the camera-picking list: it merges the SDK's enumerated cameras with the cameras this
 * program already holds open, turns each chosen row into a pseudo path, and hands that path to the
 * host to open. CCameraSearchDlg keeps mRows parallel to the table's rows, so a row index selects
 * the matching entry. Fill appends a table row and an mRows entry together, and Refill clears both
 * before filling again. Rescan, device arrival or removal, OK and double-click all lead to Refill
 * or OpenRow. Every path through OpenRow that reaches a valid row ends the dialog with accept.
 */
#include "apps/shared/camera_search_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

#include "apps/shared/device_texts.h"
#include "apps/shared/pseudo_path.h"
#include "apps/shared/shared_controls.h"

namespace qz::app {

namespace {

// Two records count as the same camera only when both the camera type and the serial text match,
// so identical serials on different camera types stay separate.
bool SameCamera(const DeviceInfo& a, const DeviceInfo& b) {
  return a.mCameraType == b.mCameraType && FieldText(a.mSerialNumber) == FieldText(b.mSerialNumber);
}

std::pair<std::string, std::string> SortKey(const VideoCameraEntry& e) {
  return {e.friendlyName, FieldText(e.info.mSerialNumber)};
}

}  // namespace

std::vector<VideoCameraEntry> EnumerateSdkCameraEntries(const QzCameraApi& api,
                                                        const std::vector<OpenCamera>& openHere) {
  std::vector<VideoCameraEntry> entries;
  // Without either library entry point the result is empty, and open cameras are not added either.
  if (api.CameraEnumerateDevice == nullptr || api.CameraGetDeviceInfo == nullptr) return entries;
  int count = 0;
  // A failing enumeration is treated as zero cameras; the open cameras below are still merged in.
  if (api.CameraEnumerateDevice(&count) != 0) count = 0;
  for (int i = 0; i < count; ++i) {
    DeviceInfo info;
    // Zeroing first makes any field the library leaves unwritten read as an empty text.
    std::memset(&info, 0, sizeof(info));
    if (api.CameraGetDeviceInfo(i, &info) != 0) continue;
    VideoCameraEntry entry;
    entry.kind = 0;
    entry.info = info;  // the opened byte is shown; the rest of the record as read
    entry.friendlyName = FieldText(info.mFriendlyName);
    entries.push_back(entry);
  }
  // An open camera that enumeration also found only gets its opened flag and lost state. One it
  // did not find, for example because the library no longer lists a camera in use, is inserted as
  // a new entry.
  for (const OpenCamera& open : openHere) {
    const auto listed = std::find_if(entries.begin(), entries.end(),
                                     [&](const VideoCameraEntry& e) { return SameCamera(e.info, open.info); });
    if (listed != entries.end()) {
      listed->info.mOpened = 1;
      listed->lost = open.lost;
      continue;
    }
    VideoCameraEntry entry;
    entry.info = open.info;
    entry.info.mOpened = 1;
    entry.lost = open.lost;
    entry.friendlyName = FieldText(open.info.mFriendlyName);
    // The new entry goes before the first entry whose (friendly name, serial) key is greater. With
    // entries "A" and "C" and an open camera "B", it lands between them; if no key is greater, it
    // is appended.
    const auto after = std::find_if(entries.begin(), entries.end(),
                                    [&](const VideoCameraEntry& e) { return SortKey(e) > SortKey(entry); });
    entries.insert(after, entry);
  }
  return entries;
}

std::vector<OpenCamera> DescribeOpenCameras(const QzCameraApi& api, const std::vector<OpenCameraHandle>& handles) {
  std::vector<OpenCamera> cameras;
  if (api.CameraGetCameraInfo == nullptr) return cameras;
  for (const OpenCameraHandle& open : handles) {
    // Handles -1 and 0 both mean nothing is open under that entry.
    if (open.handle == -1 || open.handle == 0) continue;
    CameraInfo info{};
    if (api.CameraGetCameraInfo(open.handle, &info) != 0) continue;
    OpenCamera camera;
    // Only the bytes of mDevice are copied into the record; the assertion guarantees they fit.
    static_assert(sizeof(info.mDevice) <= sizeof(camera.info));
    std::memcpy(&camera.info, info.mDevice, sizeof(info.mDevice));
    camera.lost = open.lost;
    cameras.push_back(camera);
  }
  return cameras;
}

std::string EntryPseudoPath(const VideoCameraEntry& entry) {
  // SDK cameras are addressed by serial number and video devices by their name. Any other kind
  // gives an empty path, which OpenRow reports as a failure to open.
  if (entry.kind == 0) {
    const std::string serial = FieldText(entry.info.mSerialNumber);
    return UsableSerialNumber(serial) ? DevicePseudoPath(serial) : std::string();
  }
  if (entry.kind == 1) return UsableSerialNumber(entry.friendlyName) ? DirectShowPseudoPath(entry.friendlyName) : "";
  return std::string();
}

CCameraSearchDlg::CCameraSearchDlg(const SharedResources& resources, const QzCameraApi& api, SharedUiHost& host,
                                   QWidget* parent, VideoDeviceLister videoDevices)
    : QDialog(parent), mRes(resources), mApi(api), mHost(host), mVideoDevices(std::move(videoDevices)) {
  const CameraSearchResources& r = resources.search;
  setObjectName(QString::number(r.dialog));
  setWindowTitle(DialogQText(r.title));
  auto* top = new QVBoxLayout(this);
  mList = WithId(new QTableWidget(0, r.columnCount, this), r.list);
  mList->setSelectionBehavior(QAbstractItemView::SelectRows);
  mList->setSelectionMode(QAbstractItemView::SingleSelection);
  mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mList->setShowGrid(true);
  mList->verticalHeader()->hide();
  QStringList headers;
  for (int c = 0; c < r.columnCount; ++c) headers << StringText(r.columns[c].string);
  mList->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < r.columnCount; ++c) mList->setColumnWidth(c, r.columns[c].width);
  top->addWidget(mList);
  auto* row = new QHBoxLayout();
  auto* link = WithId(new QLabel(QString("<a href=\"%1\">%2</a>").arg(r.linkAddress, DialogQText(r.linkText)), this),
                      r.link);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // The link is not opened by the label itself; the host decides how to open the address.
  connect(link, &QLabel::linkActivated, this, [this](const QString& url) { mHost.OpenUrl(url.toStdString()); });
  row->addWidget(link);
  row->addStretch();
  auto* rescan = WithId(new QPushButton(DialogQText(r.rescanText), this), r.rescan);
  auto* ok = WithId(new QPushButton(DialogQText({"OK", "确定"}), this), 1);
  auto* cancel = WithId(new QPushButton(DialogQText({"Cancel", "取消"}), this), 2);
  ok->setDefault(true);
  row->addWidget(rescan);
  row->addWidget(ok);
  row->addWidget(cancel);
  top->addLayout(row);
  // Fill runs before the resize so that FitColumns measures the real cell texts. The dialog is
  // that total plus 40 pixels wide and 320 high.
  Fill();
  resize(FitColumns() + 40, 320);
  connect(rescan, &QPushButton::clicked, this, [this] { Refill(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(mList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenRow(row); });

  // Registered for as long as the dialog exists.
  mSubscription = qz::devnotify::DeviceNotificationHub::Instance().Subscribe(
      this, [this](const qz::devnotify::DeviceChange& change) {
        // Other device events are ignored; only an arrival or a completed removal changes the
        // list.
        if (change.event == qz::devnotify::DeviceEvent::Arrival ||
            change.event == qz::devnotify::DeviceEvent::RemoveComplete) {
          Refill();
        }
      });
}

void CCameraSearchDlg::AddRow(const std::vector<QString>& texts) {
  const int row = mList->rowCount();
  mList->insertRow(row);
  // Texts beyond the table's column count are dropped, and missing ones leave cells without items.
  for (size_t c = 0; c < texts.size() && static_cast<int>(c) < mList->columnCount(); ++c) {
    mList->setItem(row, static_cast<int>(c), new QTableWidgetItem(texts[c]));
  }
}

void CCameraSearchDlg::Fill() {
  const CameraSearchResources& r = mRes.search;
  auto text = [](const std::string& s) { return QString::fromStdString(s); };
  // mHost.OpenCameras is passed so that cameras open in this program show the opened status even
  // when enumeration misses them.
  for (const VideoCameraEntry& entry : EnumerateSdkCameraEntries(mApi, mHost.OpenCameras())) {
    const DeviceInfo& d = entry.info;
    const QString status = StringText(d.mOpened != 0 ? r.opened : r.idle);
    if (mRes.program == Program::Viewer) {
      AddRow({text(FieldText(d.mFriendlyName)), text(FieldText(d.mModelName)), text(FieldText(d.mSeriesName)),
              text(FieldText(d.mInterfaceText)), text(FieldText(d.mSensorDescription)),
              text(FirmwareVersionText(d)), status});
    } else {
      AddRow({text(FieldText(d.mFriendlyName)), text(FieldText(d.mInterfaceText)),
              text(FieldText(d.mSensorDescription)), text(FieldText(d.mDriverVersion)), status});
    }
    // Pushed in the same order as AddRow, keeping mRows index equal to the table row.
    mRows.push_back(entry);
  }
  // anySdk is taken before the video devices are added, so a list of only video devices starts
  // with nothing selected. In that case OK closes without opening anything.
  const bool anySdk = !mRows.empty();
  if (r.listsVideoDevices && mVideoDevices) {
    for (const std::string& name : mVideoDevices()) {
      AddRow({text(name), StringText(r.directShowDevices)});
      VideoCameraEntry entry;
      entry.kind = 1;
      entry.friendlyName = name;
      mRows.push_back(entry);
    }
  }
  if (anySdk) {
    mList->selectRow(0);
    mList->setCurrentCell(0, 0);
  }
}

void CCameraSearchDlg::Refill() {
  // Table rows and mRows are emptied together to keep their indexes aligned.
  mList->setRowCount(0);
  mRows.clear();
  Fill();
  FitColumns();
}

int CCameraSearchDlg::FitColumns() {
  // A column is at least as wide as the resource makes it, and wide enough for its
  // title and its texts (the titles are longer in some languages than the widths
  // were made for).
  int total = 0;
  for (int c = 0; c < mList->columnCount(); ++c) {
    // Columns beyond the resource's count have no minimum width. For example, a resource width of
    // 80 with contents needing 120 gives 120.
    const int resource = c < mRes.search.columnCount ? mRes.search.columns[c].width : 0;
    mList->resizeColumnToContents(c);  // title and texts
    const int width = std::max(resource, mList->columnWidth(c));
    mList->setColumnWidth(c, width);
    total += width;
  }
  return total;
}

void CCameraSearchDlg::OnOK() {
  const auto selected = mList->selectionModel()->selectedRows();
  if (selected.isEmpty()) {
    accept();  // no camera: OK closes without opening anything
    return;
  }
  // The list allows single selection only, so the first selected row is the only one.
  OpenRow(selected.first().row());
}

void CCameraSearchDlg::OpenRow(int row) {
  // An out-of-range row returns without closing the dialog.
  if (row < 0 || row >= static_cast<int>(mRows.size())) return;
  const VideoCameraEntry entry = mRows[static_cast<size_t>(row)];
  if (entry.kind != 0 && entry.kind != 1) {
    accept();
    return;
  }
  const std::string path = EntryPseudoPath(entry);
  // An empty path or a refused open shows the error message, yet the dialog still closes
  // afterwards.
  if (path.empty() || !mHost.OpenDocument(path)) {
    mHost.ShowMessage(this, StringText(mRes.search.openFailed).toStdString(), MessageIcon::Error);
  }
  accept();
}

}  // namespace qz::app
