/*
 * Builds the camera information and settings dialogs in Qt, with bilingual texts through
 * DialogText. Each control is tagged with a numeric id and later looked up by that id. The GigE
 * dialog reads the camera's network record through the API table when it is built and on Refresh,
 * then copies it into its edits. On Set it checks the edits and writes a changed copy back through
 * the same table, reporting the outcome through the host. The USB dialog only shows the identity
 * rows, and the jumbo-frame tip stores its do-not-remind choice in the shared settings.
 */
#include "apps/shared/camera_info_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

#include "apps/shared/device_texts.h"
#include "apps/shared/ip_config_check.h"
#include "apps/shared/shared_controls.h"
#include "camera/status_codes.h"

namespace qz::app {

namespace {

// Picks one of the two texts through DialogQText, the same path the row tables below use.
QString Q(const char* english, const char* chinese) { return DialogQText(DialogText{english, chinese}); }

// A text the user can select and copy but not edit; an id of 0 leaves the label without an id.
QLabel* Label(QWidget* parent, int id) {
  auto* label = new QLabel(parent);
  if (id != 0) WithId(label, id);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The identity rows 1030 to 1034 in a grid from `row` on.
void AddIdentityRows(QWidget* parent, QGridLayout* grid, int row) {
  // Both dialogs build these rows, so FillIdentityTexts can fill either one by id.
  const struct {
    int id;
    DialogText label;
  } rows[] = {{kIdFriendlyName, {"Name:", "设备名称:"}},
              {kIdModel, {"Model:", "型号:"}},
              {kIdSerial, {"Serial number:", "序列号:"}},
              {kIdVersion, {"Version:", "版本:"}},
              {kIdInterface, {"Interface type:", "接口类型:"}}};
  for (const auto& r : rows) {
    grid->addWidget(new QLabel(DialogQText(r.label), parent), row, 0);
    grid->addWidget(Label(parent, r.id), row, 1);
    ++row;
  }
}

}  // namespace

void FillIdentityTexts(QWidget* dialog, const DeviceInfo& info) {
  // A label that is not found by id is skipped, so this works on any dialog that holds some or all
  // of the identity rows.
  auto set = [dialog](int id, const std::string& text) {
    if (auto* label = FindControl<QLabel>(dialog, id)) label->setText(QString::fromStdString(text));
  };
  set(kIdFriendlyName, FieldText(info.mFriendlyName));
  set(kIdModel, FieldText(info.mModelName));
  set(kIdSerial, FieldText(info.mSerialNumber));
  set(kIdVersion, DeviceVersionText(info));
  set(kIdInterface, FieldText(info.mInterfaceText));
}

// ---- GigE camera settings ----

CGigeCameraConfigDlg::CGigeCameraConfigDlg(const DeviceInfo& info, const QzCameraApi& api, SharedUiHost& host,
                                           QWidget* parent)
    : QDialog(parent), mInfo(DeviceRecordCopy(info)), mApi(api), mHost(host) {
  // Zeroed so that a Set after a failed refresh starts from an all-zero record.
  std::memset(&mNet, 0, sizeof(mNet));
  // The dialog's object name is its id in decimal, the same way its controls are tagged.
  setObjectName(QString::number(kGigeConfigDialog));
  setWindowTitle(Q("GigE camera settings", "GigE网络相机配置"));
  auto* top = new QVBoxLayout(this);
  // One validator, owned by the dialog, limits every address edit to digits and dots, at most 15
  // characters. Whether the text is a real address is decided by ParseDottedAddress in OnSet.
  const auto* dotted = new QRegularExpressionValidator(QRegularExpression("[0-9.]{0,15}"), this);
  auto addressRow = [&](QGridLayout* grid, int row, const DialogText& label, int id) {
    grid->addWidget(new QLabel(DialogQText(label), this), row, 0);
    auto* edit = WithId(new QLineEdit(this), id);
    edit->setValidator(dotted);
    grid->addWidget(edit, row, 1);
  };

  auto* pc = new QGroupBox(Q("Computer NIC", "电脑网卡"), this);
  auto* pcGrid = new QGridLayout(pc);
  pcGrid->addWidget(new QLabel(Q("NIC:", "网卡:"), pc), 0, 0);
  pcGrid->addWidget(Label(pc, kIdNicName), 0, 1);
  addressRow(pcGrid, 1, {"IP address:", "IP地址:"}, kIdPcIp);
  addressRow(pcGrid, 2, {"Subnet mask:", "子网掩码:"}, kIdPcMask);
  addressRow(pcGrid, 3, {"Default gateway:", "默认网关:"}, kIdPcGateway);
  top->addWidget(pc);

  auto* cam = new QGroupBox(Q("GigE Camera NIC", "GigE相机网卡"), this);
  auto* camGrid = new QGridLayout(cam);
  auto* persistent = WithId(new QRadioButton(Q("Persistent IP", "固定IP"), cam), kIdPersistentIp);
  auto* dhcp = WithId(new QRadioButton(QStringLiteral("DHCP"), cam), kIdDhcp);
  camGrid->addWidget(persistent, 0, 0);
  camGrid->addWidget(dhcp, 0, 1);
  addressRow(camGrid, 1, {"IP address:", "IP地址:"}, kIdCameraIp);
  addressRow(camGrid, 2, {"Subnet mask:", "子网掩码:"}, kIdCameraMask);
  addressRow(camGrid, 3, {"Default gateway:", "默认网关:"}, kIdCameraGateway);
  camGrid->addWidget(new QLabel(Q("MAC:", "MAC地址:"), cam), 4, 0);
  auto* mac = WithId(new QLineEdit(cam), kIdMac);
  mac->setReadOnly(true);
  camGrid->addWidget(mac, 4, 1);
  top->addWidget(cam);

  auto* dev = new QGroupBox(Q("Device information", "设备信息"), this);
  auto* devGrid = new QGridLayout(dev);
  AddIdentityRows(dev, devGrid, 0);
  top->addWidget(dev);

  auto* buttons = new QHBoxLayout();
  auto* refresh = WithId(new QPushButton(Q("Refresh", "刷新"), this), kIdRefresh);
  auto* set = WithId(new QPushButton(Q("Set", "设置"), this), kIdSet);
  auto* cancel = WithId(new QPushButton(Q("Cancel", "取消"), this), kIdCancel);
  buttons->addWidget(refresh);
  buttons->addStretch();
  buttons->addWidget(set);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  set->setDefault(true);
  connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
  connect(set, &QPushButton::clicked, this, [this] { OnSet(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Choosing persistent IP enables the camera's three address edits, and choosing DHCP disables
  // them. Only the newly checked button acts, so each switch runs once.
  connect(persistent, &QRadioButton::toggled, this, [this](bool on) {
    if (on) EnableCameraAddresses(true);
  });
  connect(dhcp, &QRadioButton::toggled, this, [this](bool on) {
    if (on) EnableCameraAddresses(false);
  });

  // The card's addresses are only shown.
  for (int id : {kIdPcIp, kIdPcMask, kIdPcGateway}) Edit(id)->setEnabled(false);
  // Called last, once every control it looks up by id exists.
  OnRefresh();
}

QLineEdit* CGigeCameraConfigDlg::Edit(int id) const { return FindControl<QLineEdit>(this, id); }

void CGigeCameraConfigDlg::EnableCameraAddresses(bool on) {
  for (int id : {kIdCameraIp, kIdCameraMask, kIdCameraGateway}) Edit(id)->setEnabled(on);
}

void CGigeCameraConfigDlg::SetAddress(int id, const char* text, size_t capacity) {
  const auto address = ParseDottedAddress(text, capacity);
  // A field that does not parse as a dotted address within its capacity shows as empty rather than
  // as its raw bytes.
  Edit(id)->setText(address ? QString::fromStdString(DottedText(*address)) : QString());
}

void CGigeCameraConfigDlg::OnRefresh() {
  // When the API entry is missing or the read fails, the edits keep what they show and mNet keeps
  // its last accepted record.
  if (mApi.CameraGetGigeNetConfig == nullptr) return;
  const std::string serial = FieldText(mInfo.mSerialNumber);
  GigeNetInfo net;
  std::memset(&net, 0, sizeof(net));
  if (mApi.CameraGetGigeNetConfig(serial.c_str(), &net) != 0) return;
  mNet = net;
  Fill();
}

void CGigeCameraConfigDlg::Fill() {
  FillIdentityTexts(this, mInfo);
  FindControl<QLabel>(this, kIdNicName)->setText(QString::fromStdString(FieldText(mNet.mAdapterDescription)));
  SetAddress(kIdPcIp, mNet.mAdapterIp, sizeof(mNet.mAdapterIp));
  SetAddress(kIdPcMask, mNet.mAdapterMask, sizeof(mNet.mAdapterMask));
  SetAddress(kIdPcGateway, mNet.mAdapterGateway, sizeof(mNet.mAdapterGateway));
  // Checking a radio button emits its toggled signal, which enables or disables the camera address
  // edits to match.
  FindControl<QRadioButton>(this, kIdPersistentIp)->setChecked(mNet.mPersistentIp != 0);
  FindControl<QRadioButton>(this, kIdDhcp)->setChecked(mNet.mPersistentIp == 0);
  SetAddress(kIdCameraIp, mNet.mCameraIp, sizeof(mNet.mCameraIp));
  SetAddress(kIdCameraMask, mNet.mCameraMask, sizeof(mNet.mCameraMask));
  SetAddress(kIdCameraGateway, mNet.mCameraGateway, sizeof(mNet.mCameraGateway));
  char mac[24];
  const uint8_t* m = mNet.mCameraMac;
  // Six bytes, each as two hex digits with colons between them, take 17 characters plus the
  // terminator, which fits the 24-byte buffer.
  std::snprintf(mac, sizeof(mac), "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  Edit(kIdMac)->setText(QString::fromLatin1(mac));
}

void CGigeCameraConfigDlg::OnSet() {
  const bool persistent = FindControl<QRadioButton>(this, kIdPersistentIp)->isChecked();
  auto read = [this](int id) {
    const std::string text = Edit(id)->text().toStdString();
    // The capacity counts the terminator, so the whole text is passed to the parser.
    return ParseDottedAddress(text.c_str(), text.size() + 1);
  };
  const auto ip = read(kIdCameraIp);
  const auto mask = read(kIdCameraMask);
  const auto gateway = read(kIdCameraGateway);
  // With DHCP the addresses are not checked: whatever parses is stored, and a field that does not
  // parse stores the text of address 0.
  if (persistent) {
    // A persistent address the camera could not be reached at is refused before
    // the camera is asked.
    if (!ip || !mask || !gateway || CheckCameraIpConfig(*ip, *mask, *gateway) != IpConfigFault::None) {
      mHost.ShowMessage(this, StringText(kStrSetupFailed).toStdString(), MessageIcon::Error);
      return;
    }
  }
  GigeNetInfo net = mNet;
  net.mPersistentIp = persistent ? 1 : 0;
  // Clears the 16-byte field, then copies at most 15 characters, so the field always ends in a
  // zero byte.
  auto store = [](char (&field)[16], const std::optional<uint32_t>& address) {
    std::memset(field, 0, sizeof(field));
    const std::string text = DottedText(address.value_or(0));
    std::memcpy(field, text.data(), std::min(text.size(), sizeof(field) - 1));
  };
  store(net.mCameraIp, ip);
  store(net.mCameraMask, mask);
  store(net.mCameraGateway, gateway);
  const std::string serial = FieldText(mInfo.mSerialNumber);
  // A missing set entry counts as a plain failure.
  const int r = mApi.CameraSetGigeNetConfig ? mApi.CameraSetGigeNetConfig(serial.c_str(), &net) : CAMERA_STATUS_FAILED;
  if (r == 0) {
    // The record is kept only when the camera accepted it, so the next Set starts from the last
    // accepted record.
    mNet = net;
    mHost.ShowMessage(this, StringText(kStrSetupSucceeded).toStdString(), MessageIcon::Information);
  } else if (r == CAMERA_STATUS_ALREADY_OPEN) {
    mHost.ShowMessage(this, StringText(kStrSetIpOnOpenCamera).toStdString(), MessageIcon::Error);
  } else {
    mHost.ShowMessage(this, StringText(kStrSetupFailed).toStdString(), MessageIcon::Error);
  }
}

// ---- USB camera information ----

CUsbCameraConfigDlg::CUsbCameraConfigDlg(const DeviceInfo& info, QWidget* parent)
    : QDialog(parent), mInfo(DeviceRecordCopy(info)) {
  // Tagged like the GigE dialog. OK shares the Set id and Cancel the Cancel id, so either dialog's
  // buttons can be found by the same ids.
  setObjectName(QString::number(kUsbConfigDialog));
  setWindowTitle(Q("USB Camera information", "USB相机信息"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  AddIdentityRows(this, grid, 0);
  top->addLayout(grid);
  auto* box = new QDialogButtonBox(this);
  auto* ok = WithId(box->addButton(Q("OK", "确定"), QDialogButtonBox::AcceptRole), kIdSet);
  WithId(box->addButton(Q("Cancel", "取消"), QDialogButtonBox::RejectRole), kIdCancel);
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(box);
  FillIdentityTexts(this, mInfo);
}

// ---- jumbo-frame tip ----

CJumboFrameTipDlg::CJumboFrameTipDlg(SharedSettings& settings, QWidget* parent)
    : QDialog(parent), mSettings(settings) {
  setObjectName(QString::number(kJumboTipDialog));
  setWindowTitle(Q("Tip", "提示"));
  auto* top = new QVBoxLayout(this);
  auto* text = new QLabel(Q("In order to improve the transmission performance of the camera, it is recommended to "
                            "enable the jumbo frame mode of the network card and increase the transmission packet "
                            "size of the camera.",
                            "为了提高相机的传输性能，建议打开网卡的巨帧模式并调大相机的传输包大小。"),
                          this);
  text->setWordWrap(true);
  top->addWidget(text);
  mNoRemind = WithId(new QCheckBox(Q("Do not remind again", "不再提醒"), this), kIdNoRemind);
  auto* row = new QHBoxLayout();
  row->addWidget(mNoRemind);
  row->addStretch();
  auto* ok = WithId(new QPushButton(Q("OK", "确定"), this), kIdSet);
  ok->setDefault(true);
  row->addWidget(ok);
  top->addLayout(row);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

void CJumboFrameTipDlg::OnOK() {
  const int checked = mNoRemind->isChecked() ? 1 : 0;
  // The settings file is written only when the choice changed; pressing OK without a change closes
  // the dialog without saving.
  if (checked != mSettings.NoJumboTip()) {
    mSettings.SetNoJumboTip(checked);
    mSettings.Save();
  }
  accept();
}

}  // namespace qz::app
