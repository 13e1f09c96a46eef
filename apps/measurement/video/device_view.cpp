/*
 * Implements the device pane: a tree of SDK cameras and video input devices, and the toolbar
 * commands that act on the selected one. Refresh clears everything and refills SDK cameras first,
 * then DirectShow devices. Each camera node stores a 1-based index into mCameras, which owns the
 * descriptors, so every refill renumbers them. The selection is resolved by walking up from the
 * current item to the first node carrying an index; from that descriptor a pseudo path is built
 * and handed to the host to open or close a document. Device notifications and the open and close
 * commands all end in Refresh.
 */
#include "apps/measurement/video/device_view.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

#include "apps/shared/camera_info_dialogs.h"
#include "apps/shared/camera_search_dlg.h"
#include "apps/shared/device_texts.h"
#include "apps/shared/pseudo_path.h"
#include "apps/shared/shared_controls.h"
#include "apps/shared/shared_strings.h"
#include "platform/strings/string_table.h"

namespace quantora {

namespace {

// 0 is what data() yields for items with no role set (the header and info lines), which is why
// indices start at 1.
constexpr int kCameraRole = Qt::UserRole + 1;  // index into the descriptors, +1 (0: none)
constexpr uint32_t kStrIndustrialCamera = 54;
constexpr uint32_t kStrBus = 57;
constexpr uint32_t kStrModel = 366;
constexpr uint32_t kStrSeries = 367;
constexpr uint32_t kStrSensor = 368;
constexpr uint32_t kStrOpened = 369;
constexpr uint32_t kStrIdle = 370;
constexpr uint32_t kStrDirectShow = 371;
constexpr uint32_t kStrOpenFailed = 372;
constexpr uint32_t kGigeCameraType = 0x2001;

// Loads a localised text from the string table by id.
QString Str(uint32_t id) { return QString::fromStdString(qz::strings::LoadString(id)); }

// A "%s" text of the string table filled with one value.
QString Format(uint32_t id, const std::string& value) {
  QString text = Str(id);
  // Only the first "%s" is replaced; a text without one is returned unchanged.
  const int at = text.indexOf("%s");
  if (at >= 0) text.replace(at, 2, QString::fromStdString(value));
  return text;
}

// The toolbar's four pictures, drawn rather than loaded.
QIcon ToolIcon(int kind) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(QColor(40, 90, 160), 2));
  switch (kind) {
    case 0:  // refresh: a circle with a gap
      // QPainter angles are in sixteenths of a degree: the arc starts at 60° and spans 290°,
      // leaving a 70° gap where the short line marks the arrow.
      p.drawArc(3, 3, 10, 10, 60 * 16, 290 * 16);
      p.drawLine(12, 2, 12, 6);
      break;
    case 1:  // open: a triangle
      p.setBrush(QColor(40, 140, 60));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygon({QPoint(4, 3), QPoint(13, 8), QPoint(4, 13)}));
      break;
    case 2:  // close: a square
      p.setBrush(QColor(170, 40, 40));
      p.setPen(Qt::NoPen);
      p.drawRect(4, 4, 8, 8);
      break;
    default:  // properties: a list
      for (int y = 4; y <= 12; y += 4) p.drawLine(3, y, 13, y);
      break;
  }
  return QIcon(pixmap);
}

QIcon TreeIcon(int image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  if (image == 0) {  // a camera body with its lens
    p.setBrush(QColor(70, 70, 80));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 4, 14, 9, 2, 2);
    p.setBrush(QColor(120, 180, 230));
    p.drawEllipse(5, 6, 6, 6);
  } else {  // a text line
    p.setPen(QColor(110, 110, 110));
    p.drawLine(4, 8, 12, 8);
  }
  return QIcon(pixmap);
}

}  // namespace

// Every entry of the DirectShow enumeration is cast to CDSVideoCamera to read its friendly name.
std::vector<std::string> VideoDeviceNames() {
  VideoCameraList list;
  EnumerateDirectShowCameras(&list);
  std::vector<std::string> names;
  for (const auto& c : list) names.push_back(static_cast<const CDSVideoCamera*>(c.get())->mFriendlyName);
  return names;
}

CDeviceView::CDeviceView(const qz::app::QzCameraApi& api, qz::app::SharedUiHost& host, QWidget* parent)
    : QDockWidget(parent), mApi(api), mHost(host) {
  qz::app::RegisterMeasurementSharedStrings();
  setObjectName("DeviceView");
  mBody = new QWidget(this);
  mToolBar = new QToolBar(mBody);
  mToolBar->setObjectName(QString::number(kDeviceToolBarId));
  mToolBar->setIconSize(QSize(16, 16));
  mToolBar->setMovable(false);
  mToolBar->setFloatable(false);
  struct Button {
    int id;
    int icon;
    qz::app::DialogText tip;
  };
  const Button buttons[] = {{kCmdDeviceRefresh, 0, {"Refresh", "刷新"}},
                            {kCmdDeviceOpen, 1, {"Open", "打开"}},
                            {kCmdDeviceClose, 2, {"Close", "关闭"}},
                            {kCmdDeviceProperties, 3, {"Properties", "属性"}}};
  // Each button carries its command id both as action data and in the captured lambda, which
  // routes the click through OnCommand like any other command.
  for (const Button& b : buttons) {
    QAction* action = mToolBar->addAction(ToolIcon(b.icon), qz::app::DialogQText(b.tip));
    action->setData(b.id);
    // The id is copied so the lambda does not refer to the loop's array once the constructor
    // returns.
    const int id = b.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  mTree = new qz::app::CViewTree(mBody);
  mTree->setObjectName(QString::number(kDeviceTreeId));
  mTree->setHeaderHidden(true);
  // Long texts (a model's or an interface's full name) are scrolled to rather
  // than cut short.
  mTree->header()->setStretchLastSection(false);
  mTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  mTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mTree->setRootIsDecorated(true);
  mTree->setItemsExpandable(true);
  // A double click selects the item first, so OnOpen resolves the camera from the item that was
  // clicked.
  connect(mTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    mTree->setCurrentItem(item);
    OnOpen();
  });
  auto* layout = new QVBoxLayout(mBody);
  layout->setContentsMargins(1, 0, 1, 1);
  layout->setSpacing(1);
  layout->addWidget(mToolBar);
  layout->addWidget(mTree, 1);
  setWidget(mBody);
  // The first fill happens before the subscription, so the tree is populated even if no device
  // ever changes.
  Refresh();
  // USB cameras and video devices coming and going rebuild the tree.
  mSubscription = qz::devnotify::DeviceNotificationHub::Instance().Subscribe(
      this, [this](const qz::devnotify::DeviceChange&) { Refresh(); });
}

CDeviceView::~CDeviceView() {
  // The subscription is dropped before the items are cleared, so no notification can start a
  // Refresh on a pane being destroyed.
  mSubscription.reset();
  ClearItems();
}

bool CDeviceView::OnCommand(int id) {
  switch (id) {
    case kCmdDeviceRefresh:
      Refresh();
      return true;
    case kCmdDeviceOpen:
      OnOpen();
      return true;
    case kCmdDeviceClose:
      OnClose();
      return true;
    case kCmdDeviceProperties:
      OnProperties();
      return true;
    // These ids are claimed (true) without any action.
    case 136:
    case 137:
    case 138:
    case 57632:
    case 57634:
    case 57635:
      return true;  // accepted, nothing to do
    default:
      return false;
  }
}

void CDeviceView::ClearItems() {
  // The tree is cleared together with the descriptors so that no item keeps an index into the
  // emptied vector.
  if (mTree != nullptr) mTree->clear();
  mCameras.clear();
}

QTreeWidgetItem* CDeviceView::AddItem(QTreeWidgetItem* parent, const QString& text, int image) {
  // Without a parent the item becomes a top-level entry of the tree.
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(mTree);
  item->setText(0, text);
  item->setIcon(0, TreeIcon(image));
  return item;
}

void CDeviceView::Refresh() {
  ClearItems();
  FillCameraDevices();
  FillDirectShowDevices();
}

void CDeviceView::FillCameraDevices() {
  // The cameras open in this program are listed (and marked open) even where the
  // enumeration cannot see them: a USB camera is held exclusively.
  QTreeWidgetItem* root = nullptr;
  // The host's open cameras are passed in so that cameras this program holds exclusively still
  // show up.
  for (const qz::app::VideoCameraEntry& entry : qz::app::EnumerateSdkCameraEntries(mApi, mHost.OpenCameras())) {
    auto camera = std::make_unique<CQZVideoCamera>(entry.info);
    const DeviceInfo& d = camera->mDeviceInfo;
    // The group header is created only when at least one camera is found, so an empty SDK list
    // adds no node.
    if (root == nullptr) root = AddItem(nullptr, "QZ " + Str(kStrIndustrialCamera), 0);
    QTreeWidgetItem* node = AddItem(root, QString::fromStdString(qz::app::FieldText(d.mFriendlyName)), 0);
    AddItem(node, Format(kStrModel, qz::app::FieldText(d.mModelName)), 1);
    AddItem(node, Format(kStrSeries, qz::app::FieldText(d.mSeriesName)), 1);
    AddItem(node, Format(kStrSensor, qz::app::FieldText(d.mSensorDescription)), 1);
    AddItem(node, Str(kStrBus) + ":[" + QString::fromStdString(qz::app::FieldText(d.mInterfaceText)) + "]", 1);
    // An IP line appears only for GigE cameras, and only when an address text can be produced.
    if (d.mCameraType == kGigeCameraType) {
      if (auto ip = qz::app::CameraIpText(d)) AddItem(node, "IP:[" + QString::fromStdString(*ip) + "]", 1);
    }
    AddItem(node, Str(d.mOpened != 0 ? kStrOpened : kStrIdle), 1);
    mCameras.push_back(std::move(camera));
    // The index is stored after push_back, so size() equals the new descriptor's position plus 1;
    // the third camera is stored as 3 and read back from mCameras[2].
    node->setData(0, kCameraRole, static_cast<int>(mCameras.size()));
    node->setExpanded(true);
  }
  if (root != nullptr) {
    qz::app::CViewTree::SetBold(root, true);
    root->setExpanded(true);
  }
}

void CDeviceView::FillDirectShowDevices() {
  VideoCameraList list;
  EnumerateDirectShowCameras(&list);
  // With no video devices the section and its header are left out.
  if (list.empty()) return;
  QTreeWidgetItem* root = AddItem(nullptr, Str(kStrDirectShow), 0);
  qz::app::CViewTree::SetBold(root, true);
  for (auto& camera : list) {
    QTreeWidgetItem* item =
        AddItem(root, QString::fromStdString(static_cast<const CDSVideoCamera*>(camera.get())->mFriendlyName), 0);
    // Numbering continues after the SDK cameras because mCameras is shared; with two SDK cameras,
    // the first device is stored as 3.
    mCameras.push_back(std::move(camera));
    item->setData(0, kCameraRole, static_cast<int>(mCameras.size()));
    item->setExpanded(true);
  }
  root->setExpanded(true);
}

const CVideoCamera* CDeviceView::SelectedCamera() const {
  // Starting from an info line such as the model, the walk climbs to its camera node; it ends at
  // the top, returning null, when no ancestor holds a valid index.
  for (QTreeWidgetItem* item = mTree->currentItem(); item != nullptr; item = item->parent()) {
    const int index = item->data(0, kCameraRole).toInt();
    // Indices outside 1..size() are ignored, so a stale or missing role never reaches the vector.
    if (index > 0 && static_cast<size_t>(index) <= mCameras.size()) return mCameras[static_cast<size_t>(index - 1)].get();
  }
  return nullptr;
}

std::string CDeviceView::PathOf(const CVideoCamera* camera) {
  if (camera == nullptr) return {};
  // SDK cameras are addressed by serial number and DirectShow devices by friendly name; any other
  // kind yields "", which the callers treat as nothing selected.
  if (camera->Kind() == kSdkVideoCamera) {
    return qz::app::DevicePseudoPath(SerialNumberOf(static_cast<const CQZVideoCamera*>(camera)->mDeviceInfo));
  }
  if (camera->Kind() == kDirectShowVideoCamera) {
    return qz::app::DirectShowPseudoPath(static_cast<const CDSVideoCamera*>(camera)->mFriendlyName);
  }
  return {};
}

void CDeviceView::OnOpen() {
  const std::string path = PathOf(SelectedCamera());
  if (path.empty()) return;
  if (!mHost.OpenDocument(path)) {
    mHost.ShowMessage(this, qz::strings::LoadString(kStrOpenFailed), qz::app::MessageIcon::Error);
  }
  // The status items show the new state, whether the opening worked or not.
  Refresh();
}

void CDeviceView::OnClose() {
  const std::string path = PathOf(SelectedCamera());
  if (path.empty()) return;
  // Only the first child whose path matches is closed, and the tree is then rebuilt.
  for (const qz::app::ChildDocument& child : mHost.ChildrenFromActive()) {
    // The document's path is compared exactly (never a part of another's).
    if (child.documentPath == path) {
      mHost.CloseChild(child.window);
      Refresh();
      return;
    }
  }
}

void CDeviceView::OnProperties() {
  const CVideoCamera* camera = SelectedCamera();
  if (camera == nullptr || camera->Kind() != kSdkVideoCamera) return;
  // DeviceInfo is copied because the modal dialog runs an event loop in which a device
  // notification can Refresh and free the descriptor.
  const DeviceInfo info = static_cast<const CQZVideoCamera*>(camera)->mDeviceInfo;
  // The two listed type codes open the USB dialog and GigE opens the network one; other types and
  // DirectShow devices show nothing.
  if (info.mCameraType == 0x1201 || info.mCameraType == 0x1301) {
    qz::app::CUsbCameraConfigDlg dialog(info, this);
    dialog.exec();
  } else if (info.mCameraType == kGigeCameraType) {
    qz::app::CGigeCameraConfigDlg dialog(info, mApi, mHost, this);
    dialog.exec();
  }
}

}  // namespace quantora
