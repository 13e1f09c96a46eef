/*
 * Keeps a tree of cameras in which each camera node carries a byte copy of its camera's record
 * under a private item role. Open, close and properties all find the selected camera by walking up
 * from the current item to the first item with a record, and they read that record back.
 * RefreshDeviceTree rebuilds the whole tree from the enumeration plus the host's open cameras,
 * then restores the selection by serial number and child row. It runs at construction, on request,
 * and on device arrival or removal-complete notices. The tab control keeps a fixed height at the
 * bottom, and the tree fills the height above it; both are laid out by hand on each resize.
 */
#include "apps/viewer/device_view_dlg.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <cstring>

#include "apps/shared/camera_info_dialogs.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/device_texts.h"
#include "apps/shared/pseudo_path.h"
#include "apps/shared/shared_controls.h"
#include "apps/shared/shared_resources.h"
#include "apps/viewer/viewer_strings.h"

namespace qzcameraapp {

using qz::app::FieldText;
using qz::app::StringText;

namespace {

// The item data role that holds a camera node's record bytes. Only camera nodes get data under it,
// which is how NodeRecord tells them from the root and the detail rows.
constexpr int kRecordRole = Qt::UserRole + 7;

// Strings of the viewer.
constexpr uint32_t kStrCameras = 101;
constexpr uint32_t kStrProductModel = 102;
constexpr uint32_t kStrProductSeries = 103;
constexpr uint32_t kStrSensorType = 105;
constexpr uint32_t kStrOpened = 107;
constexpr uint32_t kStrClosed = 108;
constexpr uint32_t kStrNavigation = 109;
constexpr uint32_t kStrHistogram = 110;
constexpr uint32_t kStrTransmissionBus = 135;

// The two 16-pixel tree images (camera, detail), drawn here in place of bitmap 313.
QIcon TreeImage(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  if (index == 0) {
    p.setBrush(QColor(60, 90, 140));
    p.setPen(Qt::NoPen);
    p.drawRect(1, 4, 11, 9);
    p.drawRect(12, 6, 3, 5);
    p.setBrush(QColor(220, 230, 245));
    p.drawEllipse(4, 6, 5, 5);
  } else {
    p.setBrush(QColor(120, 120, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(5, 5, 6, 6);
  }
  return QIcon(pixmap);
}

// Joins label and value as label:[value]; for example, a label text Model and a value X1 give
// Model:[X1].
QString Detail(uint32_t label, const std::string& value) {
  return QString("%1:[%2]").arg(StringText(label), QString::fromStdString(value));
}

}  // namespace

CDeviceViewDlg::CDeviceViewDlg(const qz::app::QzCameraApi& api, qz::app::SharedUiHost& host, QWidget* parent)
    : QWidget(parent), mApi(api), mHost(host) {
  setObjectName(QString::number(kDeviceViewDialog));
  // By default the dialog runs its own modal loop; SetModalRunner replaces this.
  mRunModal = [](QDialog& dialog) { return dialog.exec(); };
  mTree = qz::app::WithId(new qz::app::CViewTree(this), kDeviceTree);
  // Long texts (an interface's full name) are scrolled to rather than cut short.
  mTree->header()->setStretchLastSection(false);
  mTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  mTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mTabs = qz::app::WithId(new QTabWidget(this), kDeviceTabs);
  // The tab control's height is fixed, so Layout can use it as the split point.
  mTabs->setFixedHeight(220);
  // Both pages are children of the tab control, below its label strip.
  mNavigation = new qz::app::CPicNavigationDlg(qz::app::kViewerResources.navigation, mTabs);
  mHistogram = new qz::app::CHistDisplayDlg(qz::app::kViewerResources.histogram, mTabs);
  mTabs->addTab(mNavigation, StringText(kStrNavigation));
  mTabs->addTab(mHistogram, StringText(kStrHistogram));
  mTabs->setCurrentIndex(0);
  // A double click opens the camera at or above the current item, the same way the toolbar command
  // does.
  connect(mTree, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedCamera(); });
  RefreshDeviceTree();
  mSubscription = qz::devnotify::DeviceNotificationHub::Instance().Subscribe(
      this, [this](const qz::devnotify::DeviceChange& change) {
        // Only arrivals and completed removals rebuild the tree; other device events are ignored.
        if (change.event == qz::devnotify::DeviceEvent::Arrival ||
            change.event == qz::devnotify::DeviceEvent::RemoveComplete) {
          RefreshDeviceTree();
        }
      });
  // Places the tree and the tabs by the starting size; resizeEvent repeats this on each resize.
  Layout();
}

std::optional<DeviceInfo> CDeviceViewDlg::NodeRecord(const QTreeWidgetItem* item) {
  if (item == nullptr) return std::nullopt;
  const QByteArray bytes = item->data(0, kRecordRole).toByteArray();
  // A byte array of any other length is taken as no record; the root and detail rows carry no data
  // at all.
  if (bytes.size() != static_cast<qsizetype>(sizeof(DeviceInfo))) return std::nullopt;
  DeviceInfo info;
  // The record is copied out, so the returned value stays valid after the item is deleted.
  std::memcpy(&info, bytes.constData(), sizeof(info));
  return info;
}

void CDeviceViewDlg::AddDetailItems(QTreeWidgetItem* node, const DeviceInfo& info) {
  const QIcon image = TreeImage(1);
  // One icon is drawn once and shared by every row added under the node.
  auto add = [&](const QString& text) { (new QTreeWidgetItem(node, QStringList{text}))->setIcon(0, image); };
  add(Detail(kStrProductModel, FieldText(info.mModelName)));
  add(Detail(kStrProductSeries, FieldText(info.mSeriesName)));
  add(Detail(kStrSensorType, FieldText(info.mSensorDescription)));
  add(Detail(kStrTransmissionBus, FieldText(info.mInterfaceText)));
  // The IP row is added only when CameraIpText yields a value.
  if (const auto ip = qz::app::CameraIpText(info)) add(QString("IP:[%1]").arg(QString::fromStdString(*ip)));
}

void CDeviceViewDlg::AddStatusItem(QTreeWidgetItem* node, bool opened, bool lost) {
  // Lost wins over opened: a lost camera shows the lost status whatever its opened flag says.
  const uint32_t text = lost ? static_cast<uint32_t>(kTextStatusLost) : opened ? kStrOpened : kStrClosed;
  auto* status = new QTreeWidgetItem(node, QStringList{StringText(text)});
  status->setIcon(0, TreeImage(1));
}

void CDeviceViewDlg::RefreshDeviceTree() {
  // The selection survives the rebuild (a camera closed from the pane plays
  // again from the same row): the selected camera by its serial number, and the
  // row under it.
  std::string selectedSerial;
  // Stays -1 when the camera node itself is selected, or when the selection is outside any camera
  // node.
  int selectedRow = -1;
  bool rootSelected = false;
  if (QTreeWidgetItem* current = mTree->currentItem()) {
    // The root is the only item without a parent.
    rootSelected = current->parent() == nullptr;
    if (QTreeWidgetItem* node = SelectedCameraNode()) {
      // NodeRecord has a value here, because SelectedCameraNode returns only items with a record.
      selectedSerial = FieldText(NodeRecord(node)->mSerialNumber);
      // The rows are made anew, so the row's index under its camera is kept rather than the item
      // pointer.
      if (current != node) selectedRow = node->indexOfChild(current);
    }
  }
  mTree->clear();  // the records go with their items
  auto* root = new QTreeWidgetItem(mTree, QStringList{StringText(kStrCameras)});
  root->setIcon(0, TreeImage(0));
  // The cameras open here are listed (and marked) even when the enumeration cannot
  // see them.
  for (const qz::app::VideoCameraEntry& entry : qz::app::EnumerateSdkCameraEntries(mApi, mHost.OpenCameras())) {
    const DeviceInfo& info = entry.info;
    auto* node = new QTreeWidgetItem(root, QStringList{QString::fromStdString(FieldText(info.mFriendlyName))});
    node->setIcon(0, TreeImage(0));
    AddDetailItems(node, info);
    AddStatusItem(node, info.mOpened != 0, entry.lost);
    // The stored bytes are exactly sizeof(DeviceInfo) long, which matches the size test in
    // NodeRecord.
    const DeviceInfo copy = qz::app::DeviceRecordCopy(info);
    node->setData(0, kRecordRole, QByteArray(reinterpret_cast<const char*>(&copy), sizeof(copy)));
    node->setExpanded(true);
  }
  qz::app::CViewTree::SetBold(root, true);
  root->setExpanded(true);
  // An empty serial skips the lookup, as does a camera no longer listed. A selected root has no
  // record above it, so its serial is always empty, and the root is selected again.
  if (QTreeWidgetItem* node = selectedSerial.empty() ? nullptr : CameraNode(selectedSerial)) {
    // An index past the new children makes child return null, and the camera node itself is
    // selected instead.
    QTreeWidgetItem* row = selectedRow >= 0 ? node->child(selectedRow) : nullptr;
    mTree->setCurrentItem(row != nullptr ? row : node);
  } else if (rootSelected) {
    mTree->setCurrentItem(root);
  }
}

QTreeWidgetItem* CDeviceViewDlg::SelectedCameraNode() const {
  // A detail or status row gives its camera node; the root gives null.
  for (QTreeWidgetItem* item = mTree->currentItem(); item != nullptr; item = item->parent()) {
    if (NodeRecord(item)) return item;
  }
  return nullptr;
}

QTreeWidgetItem* CDeviceViewDlg::CameraNode(const std::string& serial) const {
  QTreeWidgetItem* root = mTree->topLevelItem(0);
  // Only the root's direct children are searched; an empty tree has no top-level item and gives
  // null.
  for (int i = 0; root != nullptr && i < root->childCount(); ++i) {
    const std::optional<DeviceInfo> info = NodeRecord(root->child(i));
    if (info && FieldText(info->mSerialNumber) == serial) return root->child(i);
  }
  return nullptr;
}

void CDeviceViewDlg::OpenSelectedCamera() {
  QTreeWidgetItem* node = SelectedCameraNode();
  if (node == nullptr) return;
  // The record is copied before opening, because OpenDocument may lead to the node being deleted.
  const DeviceInfo info = *NodeRecord(node);
  const std::string serial = FieldText(info.mSerialNumber);
  // The current item's index under the camera node is kept by number, because the children are
  // replaced below.
  const int selectedRow = mTree->currentItem() != node ? node->indexOfChild(mTree->currentItem()) : -1;
  // A serial that cannot name a document opens nothing.
  const bool opened = qz::app::UsableSerialNumber(serial) && mHost.OpenDocument(qz::app::DevicePseudoPath(serial));
  if (!opened) {
    mHost.ShowMessage(this, "打开相机失败!", qz::app::MessageIcon::Error);
    return;
  }
  // Opening may run a modal loop (the jumbo-frame tip of a GigE camera), in which a
  // device change rebuilds the tree and deletes the node: it is found again.
  node = CameraNode(serial);
  if (node == nullptr) return;
  // The old detail and status rows are taken out and deleted, then made again with the status
  // shown as opened and not lost.
  qDeleteAll(node->takeChildren());
  AddDetailItems(node, info);
  AddStatusItem(node, true, false);
  node->setExpanded(true);
  // The row chosen stays chosen (its item was made anew).
  QTreeWidgetItem* row = selectedRow >= 0 ? node->child(selectedRow) : nullptr;
  mTree->setCurrentItem(row != nullptr ? row : node);
}

void CDeviceViewDlg::CloseSelectedCamera() {
  QTreeWidgetItem* node = SelectedCameraNode();
  if (node == nullptr) return;
  const std::string serial = FieldText(NodeRecord(node)->mSerialNumber);
  if (!qz::app::UsableSerialNumber(serial)) return;
  // The document's file name must be the camera's exactly: "A12.dev" is not
  // "BA12.dev".
  const std::string fileName = serial + std::string(qz::app::kDevicePathExtension);
  for (const qz::app::ChildDocument& child : mHost.ChildrenFromActive()) {
    const std::string& path = child.documentPath;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == fileName) {
      // Only the first matching child window is closed; when none matches, nothing happens.
      mHost.CloseChild(child.window);
      return;
    }
  }
}

void CDeviceViewDlg::ShowCameraProperties() {
  QTreeWidgetItem* node = SelectedCameraNode();
  if (node == nullptr) return;
  const DeviceInfo info = *NodeRecord(node);
  // Camera types other than USB2, USB3 and GigE show no dialog.
  if (info.mCameraType == DEVICE_TYPE_USB2 || info.mCameraType == DEVICE_TYPE_USB3) {
    qz::app::CUsbCameraConfigDlg dialog(info, this);
    mRunModal(dialog);
  } else if (info.mCameraType == DEVICE_TYPE_GIGE) {
    qz::app::CGigeCameraConfigDlg dialog(info, mApi, mHost, this);
    mRunModal(dialog);
  }
}

void CDeviceViewDlg::Layout() {
  // The tree gets the height left above the tabs, clamped at 0. For example, a height of 200 with
  // tabs of 220 gives a tree of height 0 and tabs that start at 0.
  const int t = mTabs->height();
  mTree->setGeometry(0, 0, width(), std::max(0, height() - t));
  mTabs->setGeometry(0, std::max(0, height() - t), width(), t);
}

void CDeviceViewDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

}  // namespace qzcameraapp
