/*
 * Builds the "Camera settings" dialog of one camera, with its string table, its in-memory template
 * and a table of up to ten pages shown in a vertical tab strip. Show creates the modeless window
 * through the dialog host. OnInitDialog then adds the camera's friendly name to the title, creates
 * each page the page mask and the camera allow, and sets the radios from the camera's stored
 * settings. The key-mode, group, restore and import handlers change the camera and, on success,
 * call RefreshFromCamera so every page re-reads it. CameraClosing and RunModal share
 * m_modalDialog, m_modalDepth and m_release, so the release is posted only after the outermost
 * modal dialog of a page has returned.
 */
#include "ocx/dialogs/camera_config_dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "control/camera_parameter_builder.h"
#include "ocx/dialogs/awb_setting_page.h"
#include "ocx/dialogs/config_page_geometry.h"
#include "ocx/dialogs/cross_line_page.h"
#include "ocx/dialogs/dev_info_page.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/exp_ctl_page.h"
#include "ocx/dialogs/gamma_ctl_page.h"
#include "ocx/dialogs/gige_camera_setting_page.h"
#include "ocx/dialogs/image_setting_page.h"
#include "ocx/dialogs/open_file_dialog.h"
#include "ocx/dialogs/resolution_page.h"
#include "ocx/dialogs/special_setting_page.h"
#include "ocx/dialogs/video_out_setting_page.h"
#include "platform/debugout/debug_trace.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

constexpr uint32_t kGigeCameraType = 0x2001;
constexpr int32_t kParamLensPresent = 7;
constexpr int32_t kParamChannelCount = 8;
constexpr int32_t kParamCoolerOn = 13;
// This CameraGetParameter status is the only one that makes the cooler count as absent; success
// and every other failure count as present.
constexpr int kNotSupported = -4;
// Group id given to CameraSetParameterGroup to restore defaults; SetGroup also falls back to it
// when the chosen group fails to load.
constexpr int32_t kFactoryDefaults = 255;
// Window texts are kept to 128 characters, the friendly name to 32.
constexpr size_t kWindowTextChars = 127;
// Both limits count UTF-8 characters, not bytes (see CutCharacters).
constexpr size_t kFriendlyNameChars = 32;

// The three key-mode ids and the four group ids must stay consecutive, because ShowRadios
// addresses them as IDC_KEY_MODEL + i and IDC_GROUP_A + i.
enum ConfigControl : int {
  IDC_KEY_MODEL = 1084,
  IDC_KEY_NICKNAME = 1085,
  IDC_KEY_SERIAL = 1086,
  IDC_GROUP_A = 1087,
  IDC_GROUP_B = 1088,
  IDC_GROUP_C = 1089,
  IDC_GROUP_D = 1090,
  IDC_SAVE_PARAMETERS = 1091,
  IDC_RESTORE_DEFAULTS = 1092,
  IDC_AUTO_SAVE_GROUP = 1093,
  IDC_AUTO_SAVE_CLOSE = 1094,
  IDC_EXPORT = 1095,
  IDC_IMPORT = 1096,
};

// --- texts ---
constexpr uint32_t kTitleText = DialogText(329, 1);
constexpr uint32_t kFrameText = DialogText(329, 2);
constexpr uint32_t kLoadingModeText = DialogText(329, 3);
constexpr uint32_t kGroupText = DialogText(329, 4);
constexpr uint32_t kModelText = DialogText(329, 5);
constexpr uint32_t kNicknameText = DialogText(329, 6);
constexpr uint32_t kSerialText = DialogText(329, 7);
constexpr uint32_t kSaveText = DialogText(329, 8);
constexpr uint32_t kRestoreText = DialogText(329, 9);
constexpr uint32_t kAutoSaveGroupText = DialogText(329, 10);
constexpr uint32_t kAutoSaveCloseText = DialogText(329, 11);
constexpr uint32_t kExportText = DialogText(329, 12);
constexpr uint32_t kImportText = DialogText(329, 13);
constexpr uint32_t kExportFilterText = DialogText(329, 14);
constexpr uint32_t kImportFilterText = DialogText(329, 15);

// Page titles are looked up by the titleId in kPages, so each of those ids needs an entry here.
constexpr qz::strings::StringEntry kStrings[] = {
    // page titles (the control's string ids)
    {OcxString(305), "Device information", "设备信息"},
    {OcxString(308), "White balance", "白平衡"},
    {OcxString(310), "Crosshair", "十字线"},
    {OcxString(311), "Video parameters", "视频参数"},
    {OcxString(312), "Resolution", "分辨率"},
    {OcxString(313), "Output settings", "输出设置"},
    {OcxString(314), "Gamma settings", "伽马设置"},
    {OcxString(315), "Exposure control", "曝光控制"},
    {OcxString(349), "GigE Camera", "GigE相机"},
    // String 350 has only a Chinese text; the English title is ours.
    {OcxString(350), "Special settings", "特殊设置"},
    // the dialog's own captions
    {kTitleText, "Camera settings", "相机设置"},
    {kFrameText, "Parameter setting and saving", "参数设置与保存"},
    {kLoadingModeText, "Loading mode:", "加载方式:"},
    {kGroupText, "Parameter group:", "参数组:"},
    {kModelText, "Model", "型号"},
    {kNicknameText, "Nickname", "昵称"},
    {kSerialText, "Serial NO.", "序列号"},
    {kSaveText, "Save parameters", "保存参数"},
    {kRestoreText, "Restore default parameters", "恢复默认参数"},
    {kAutoSaveGroupText, "Switch group parameters are automatically saved", "切换参数组时自动保存"},
    {kAutoSaveCloseText, "Turn off camera parameters and save automatically", "关闭相机时自动保存参数"},
    {kExportText, "Save parameters to file", "保存参数到文件"},
    {kImportText, "Load parameters from file", "从文件加载参数"},
    {kExportFilterText, "Camera config files (*.*)", "相机配置文件 (*.*)"},
    {kImportFilterText, "Camera config  files (*.*)", "相机配置文件 (*.*)"},
};
QZ_REGISTER_STRINGS(kStrings);

// The tab control fills the top; the parameter controls sit in a frame below it.
constexpr int kTabRight = 5 + kPageWidth + CCameraConfigDialog::kStripWidth + 10;
constexpr ControlSpec kControls[] = {
    {.id = CTabCtl::kTabControlId, .kind = ControlKind::Tab, .rect = {5, 5, kTabRight, 5 + kPageHeight + 10}},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {5, 452, kTabRight, 584}, .textId = kFrameText},
    {.id = 0, .kind = ControlKind::Static, .rect = {15, 472, 135, 492}, .textId = kLoadingModeText},
    {.id = IDC_KEY_MODEL, .kind = ControlKind::Radio, .rect = {140, 472, 230, 492}, .textId = kModelText, .group = 1},
    {.id = IDC_KEY_NICKNAME, .kind = ControlKind::Radio, .rect = {235, 472, 335, 492}, .textId = kNicknameText, .group = 1},
    {.id = IDC_KEY_SERIAL, .kind = ControlKind::Radio, .rect = {340, 472, 450, 492}, .textId = kSerialText, .group = 1},
    {.id = 0, .kind = ControlKind::Static, .rect = {15, 498, 135, 518}, .textId = kGroupText},
    {.id = IDC_GROUP_A, .kind = ControlKind::Radio, .rect = {140, 498, 185, 518}, .text = "A", .group = 2},
    {.id = IDC_GROUP_B, .kind = ControlKind::Radio, .rect = {190, 498, 235, 518}, .text = "B", .group = 2},
    {.id = IDC_GROUP_C, .kind = ControlKind::Radio, .rect = {240, 498, 285, 518}, .text = "C", .group = 2},
    {.id = IDC_GROUP_D, .kind = ControlKind::Radio, .rect = {290, 498, 335, 518}, .text = "D", .group = 2},
    {.id = IDC_AUTO_SAVE_GROUP, .kind = ControlKind::CheckBox, .rect = {15, 526, 450, 548}, .textId = kAutoSaveGroupText},
    {.id = IDC_AUTO_SAVE_CLOSE, .kind = ControlKind::CheckBox, .rect = {15, 552, 450, 574}, .textId = kAutoSaveCloseText},
    {.id = IDC_SAVE_PARAMETERS, .kind = ControlKind::PushButton, .rect = {kTabRight - 200, 468, kTabRight - 10, 492}, .textId = kSaveText},
    {.id = IDC_RESTORE_DEFAULTS, .kind = ControlKind::PushButton, .rect = {kTabRight - 200, 496, kTabRight - 10, 520}, .textId = kRestoreText},
    {.id = IDC_EXPORT, .kind = ControlKind::PushButton, .rect = {kTabRight - 200, 524, kTabRight - 10, 548}, .textId = kExportText},
    {.id = IDC_IMPORT, .kind = ControlKind::PushButton, .rect = {kTabRight - 200, 552, kTabRight - 10, 576}, .textId = kImportText},
};
// The resource id equals kResourceId, which is what Show passes to CreateDialogParam. The width is
// 665 + 5 = 670.
constexpr DialogTemplate kTemplate{.resourceId = CCameraConfigDialog::kResourceId,
                                   .titleId = kTitleText,
                                   .width = kTabRight + 5,
                                   .height = 590,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

// --- the pages, in tab order ---
enum class PageCondition { None, Gige, Special };

// bit is tested against m_pageMask, titleId and resourceId are handed to the page, and make
// creates it on the heap.
struct PageRow {
  uint32_t bit;
  uint32_t titleId;
  uint16_t resourceId;
  PageCondition condition;
  CBasePage* (*make)(Hwnd parent, uint32_t titleId, uint16_t resourceId);
};

// The returned page is owned by the dialog through m_pages and deleted in DeletePages.
template <class Page>
CBasePage* MakePage(Hwnd parent, uint32_t titleId, uint16_t resourceId) {
  return new Page(parent, titleId, resourceId);
}

// Row order is tab order, and row i fills m_pages[i]. For example, mask 0x041 yields only the
// device information and resolution pages.
constexpr PageRow kPages[CCameraConfigDialog::kPageSlots] = {
    {0x001, 305, 331, PageCondition::None, &MakePage<CDevInfoPage>},
    {0x002, 311, 330, PageCondition::None, &MakePage<CImageSettingPage>},
    {0x004, 315, 335, PageCondition::None, &MakePage<CExpCtlPage>},
    {0x008, 308, 334, PageCondition::None, &MakePage<CAWBSettingPage>},
    {0x010, 310, 332, PageCondition::None, &MakePage<CCrossLinePage>},
    {0x020, 313, 333, PageCondition::None, &MakePage<CVideoOutSettingPage>},
    {0x040, 312, 337, PageCondition::None, &MakePage<CResolutionPage>},
    {0x080, 314, 340, PageCondition::None, &MakePage<CGammaCtlPage>},
    {0x100, 349, 341, PageCondition::Gige, &MakePage<CGigeCameraSettingPage>},
    {0x200, 350, 139, PageCondition::Special, &MakePage<CSpecialSettingPage>},
};

// A character starts at each byte that is not 10xxxxxx, so the cut never splits a multibyte
// character. For "相机AB" with characters = 3, the lead bytes are at 0, 3, 6 and 7, and at byte 7
// the count is already 3, giving "相机A".
std::string CutCharacters(const std::string& text, size_t characters) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == characters) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// Stops at the first NUL or after size bytes, so a field that fills its array without a terminator
// is still read safely.
std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// On a null camera or a nonzero info status it returns false and leaves out untouched. Otherwise
// out is zeroed before mDevice is copied in, so any bytes of DeviceInfo past mDevice stay zero.
bool ReadDeviceInfo(CameraControl* camera, DeviceInfo* out) {
  if (camera == nullptr) return false;
  CameraInfo info{};
  if (camera->CameraGetCameraInfo(&info) != 0) return false;
  std::memset(out, 0, sizeof(*out));
  std::memcpy(out, info.mDevice, sizeof(info.mDevice));
  return true;
}

}  // namespace

CCameraConfigDialog::CCameraConfigDialog() : CBaseDialog(nullptr, kResourceId) {}

CCameraConfigDialog::~CCameraConfigDialog() {
  // The window goes first, so no page window outlives its page object (its window
  // end deletes the pages); then pages of a dialog without a window.
  DialogHost* host = Host();
  // IsWindow keeps a window the host already destroyed from being destroyed twice.
  if (m_hwnd != nullptr && host != nullptr && host->IsWindow(m_hwnd)) host->DestroyWindow(m_hwnd);
  // After OnNcDestroy the slots are already null, so this second call deletes nothing.
  DeletePages();
}

// The tab control forgets the pages before they are deleted, so it holds no dangling pointers. The
// nulled slots let OnInitDialog create the pages again and make repeated calls harmless.
void CCameraConfigDialog::DeletePages() {
  m_tabs.DeleteAll();
  for (CBasePage*& page : m_pages) {
    delete page;
    page = nullptr;
  }
}

// Ids not listed here fall through to CBaseDialog's map through the chained parent map.
const MessageMap* CCameraConfigDialog::GetThisMessageMap() {
  using D = CCameraConfigDialog;
  static const MessageMapEntry kEntries[] = {
      MessageMapEntry::Command<D, &D::OnKeyMode0>(IDC_KEY_MODEL),
      MessageMapEntry::Command<D, &D::OnKeyMode1>(IDC_KEY_NICKNAME),
      MessageMapEntry::Command<D, &D::OnKeyMode2>(IDC_KEY_SERIAL),
      MessageMapEntry::Command<D, &D::OnGroupA>(IDC_GROUP_A),
      MessageMapEntry::Command<D, &D::OnGroupB>(IDC_GROUP_B),
      MessageMapEntry::Command<D, &D::OnGroupC>(IDC_GROUP_C),
      MessageMapEntry::Command<D, &D::OnGroupD>(IDC_GROUP_D),
      MessageMapEntry::Command<D, &D::OnSaveParameterGroup>(IDC_SAVE_PARAMETERS),
      MessageMapEntry::Command<D, &D::OnRestoreDefaults>(IDC_RESTORE_DEFAULTS),
      MessageMapEntry::Command<D, &D::OnExport>(IDC_EXPORT),
      MessageMapEntry::Command<D, &D::OnImport>(IDC_IMPORT),
      MessageMapEntry::End(),
  };
  static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CCameraConfigDialog::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CCameraConfigDialog::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The tab control returns 0 when it drew the item itself; the dialog then reports the message as
  // handled.
  if (message == WM_DRAWITEM && m_tabs.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) == 0) return 1;
  // lParam is checked before being read as an NMHDR.
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (m_tabs.OnNotify(static_cast<int>(header->idFrom), header) == 0) return 1;
  }
  return CBaseDialog::WindowProc(window, message, wParam, lParam);
}

int CCameraConfigDialog::OnInitDialog(Hwnd window) {
  // If the base initialisation fails, no page or radio is set up.
  if (CBaseDialog::OnInitDialog(window) != 0) return -1;
  DialogHost* host = Host();
  DeviceInfo device{};
  const bool haveInfo = ReadDeviceInfo(m_camera, &device);
  if (haveInfo) {
    // The title gains "(name)". For example, "Camera settings" with name Cam1 becomes "Camera
    // settings(Cam1)", cut to 127 characters.
    std::string title = CutCharacters(host->GetWindowText(window), kWindowTextChars);
    std::string name = CutCharacters(FixedText(device.mFriendlyName, sizeof(device.mFriendlyName)), kFriendlyNameChars);
    host->SetWindowText(window, CutCharacters(title + "(" + name + ")", kWindowTextChars));
  }
  // The strip is attached before any AddPage below.
  m_tabs.Attach(window, kStripWidth);

  // Without device information the type is 0, so the GigE page is never created.
  const uint32_t cameraType = haveInfo ? device.mCameraType : 0;
  for (int i = 0; i < kPageSlots; ++i) {
    const PageRow& row = kPages[i];
    // A page is skipped if the mask excludes it or its slot already holds a page.
    if ((m_pageMask & row.bit) == 0 || m_pages[i] != nullptr) continue;
    if (row.condition == PageCondition::Gige && cameraType != kGigeCameraType) continue;
    // The special page appears if a lens is present, the cooler parameter is supported, or the
    // camera has more than one channel; with no camera none of these holds.
    if (row.condition == PageCondition::Special) {
      int32_t lens = 0, cooler = 0, channels = 0;
      bool hasLens = m_camera != nullptr && m_camera->CameraGetParameter(kParamLensPresent, &lens) == 0 && lens != 0;
      bool hasCooler = m_camera != nullptr && m_camera->CameraGetParameter(kParamCoolerOn, &cooler) != kNotSupported;
      bool manyChannels =
          m_camera != nullptr && m_camera->CameraGetParameter(kParamChannelCount, &channels) == 0 && channels > 1;
      if (!hasLens && !hasCooler && !manyChannels) continue;
    }
    CBasePage* page = row.make(window, row.titleId, row.resourceId);
    page->m_camera = m_camera;
    // Only the resolution page gets a pointer back to this dialog.
    if (auto* resolution = dynamic_cast<CResolutionPage*>(page)) resolution->m_configDialog = this;
    page->m_parent = window;
    page->m_modeless = 1;
    // The slot takes ownership before the window is created, so DeletePages frees the page even if
    // creation fails.
    m_pages[i] = page;
    host->CreateDialogParam(row.resourceId, window, BaseDialogProc, reinterpret_cast<LPARAM>(page));
    m_tabs.AddPage(page);
  }
  // Shows the page whose index Show stored in m_tabs.m_current.
  m_tabs.ShowCurrentPage();
  // The two auto-save check boxes are disabled every time the dialog initialises.
  DisableItem(IDC_AUTO_SAVE_GROUP);
  DisableItem(IDC_AUTO_SAVE_CLOSE);
  ShowRadios();
  return 0;
}

// A value out of range leaves its radios as they were but is still stored. For example, group 255
// checks no group radio and sets m_group = 255.
void CCameraConfigDialog::ShowRadios() {
  if (m_camera == nullptr) return;
  // Key mode and group are read from the camera's stored settings, not from m_keyMode and m_group.
  const ImageSettingBlock image = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage;
  const int keyMode = image.mKeyMode;
  const int group = image.mGroup;
  if (keyMode >= 0 && keyMode <= 2) {
    for (int i = 0; i <= 2; ++i) SetCheck(IDC_KEY_MODEL + i, i == keyMode ? BST_CHECKED : BST_UNCHECKED);
  }
  if (group >= 0 && group <= 3) {
    for (int i = 0; i <= 3; ++i) SetCheck(IDC_GROUP_A + i, i == group ? BST_CHECKED : BST_UNCHECKED);
  }
  m_keyMode = keyMode;
  m_group = group;
}

void CCameraConfigDialog::RefreshFromCamera() {
  for (CBasePage* page : m_pages) {
    if (page != nullptr) page->RefreshFromCamera();
  }
}

// Pages go with the window; the destructor's later DeletePages then finds empty slots.
void CCameraConfigDialog::OnNcDestroy() { DeletePages(); }

void CCameraConfigDialog::SetKeyMode(int mode) {
  // m_keyMode changes even without a camera.
  m_keyMode = mode;
  if (m_camera == nullptr) return;
  // The new key mode decides which group the camera reports, and that group is loaded next.
  const int32_t group = CameraSettingsAccess::SetKeyModeAndReadGroup(*m_camera, mode);
  // The current group is read again from the file of the new key.
  if (m_camera->CameraSetParameterGroup(group) == 0) RefreshFromCamera();
}

void CCameraConfigDialog::OnKeyMode0() { SetKeyMode(0); }
void CCameraConfigDialog::OnKeyMode1() { SetKeyMode(1); }
void CCameraConfigDialog::OnKeyMode2() { SetKeyMode(2); }

// If the group fails to load, the defaults are loaded instead, yet m_group still records the group
// asked for. For example, if group 2 fails, the pages show the defaults and Save then writes them
// to group C.
void CCameraConfigDialog::SetGroup(int group) {
  if (m_camera != nullptr) {
    int status = m_camera->CameraSetParameterGroup(group);
    if (status != 0) status = m_camera->CameraSetParameterGroup(kFactoryDefaults);
    if (status == 0) RefreshFromCamera();
  }
  m_group = group;
}

void CCameraConfigDialog::OnGroupA() { SetGroup(0); }
void CCameraConfigDialog::OnGroupB() { SetGroup(1); }
void CCameraConfigDialog::OnGroupC() { SetGroup(2); }
void CCameraConfigDialog::OnGroupD() { SetGroup(3); }

void CCameraConfigDialog::OnSaveParameterGroup() {
  // Saves into m_group, the group last chosen or read, which can differ from the group actually
  // loaded.
  if (m_camera != nullptr) m_camera->CameraSaveParameter(m_group);
}

void CCameraConfigDialog::OnRestoreDefaults() {
  if (m_camera != nullptr && m_camera->CameraSetParameterGroup(kFactoryDefaults) == 0) RefreshFromCamera();
}

// The key comes from the camera's stored key mode. For example, serial "X1" with group 1 gives
// "X1_Cfg_B.bin"; an unknown key mode gives an empty key ("_Cfg_B.bin"), and a group outside 0 to
// 3 gives the letter S.
std::string CCameraConfigDialog::ExportFileName() {
  DeviceInfo device{};
  if (!ReadDeviceInfo(m_camera, &device)) return {};
  const ImageSettingBlock image = CameraSettingsAccess::Settings(*m_camera).mParameters.mImage;
  const int keyMode = image.mKeyMode;
  const int group = image.mGroup;
  std::string key;
  switch (keyMode) {
    case 0:
      key = FixedText(device.mModelName, sizeof(device.mModelName));
      break;
    case 1:
      key = FixedText(device.mFriendlyName, sizeof(device.mFriendlyName));
      break;
    case 2:
      key = FixedText(device.mSerialNumber, sizeof(device.mSerialNumber));
      break;
    default:
      break;
  }
  const char letter = group >= 0 && group <= 3 ? static_cast<char>('A' + group) : 'S';
  return key + "_Cfg_" + letter + ".bin";
}

void CCameraConfigDialog::OnExport() {
  // ReadDeviceInfo checks for a null camera, so the name is empty when no camera is set.
  std::string name = ExportFileName();
  OpenFileDialog chooser(OpenFileDialog::kSave, name.c_str(),
                         {{qz::strings::LoadString(kExportFilterText), "*.bin"}});
  if (!chooser.Show(m_hwnd)) return;
  DebugTraceA("File path:%s\n", chooser.m_fileName.c_str());
  // The camera is checked only after the chooser returns.
  if (m_camera == nullptr) return;
  // The whole path is used: a long path is written where the user chose, not cut.
  CameraSettingsAccess::ExportParameterFile(*m_camera, chooser.m_fileName);
}

void CCameraConfigDialog::OnImport() {
  OpenFileDialog chooser(OpenFileDialog::kOpen, nullptr, {{qz::strings::LoadString(kImportFilterText), "*.bin"}});
  if (!chooser.Show(m_hwnd)) return;
  DebugTraceA("File path:%s\n", chooser.m_fileName.c_str());
  // The pages re-read the camera only when the load reports 0.
  if (m_camera != nullptr && m_camera->CameraLoadParameter(chooser.m_fileName.c_str()) == 0) RefreshFromCamera();
}

// The camera pointer is replaced on every call. The mask and the first page are applied only when
// showing, so a hide keeps the previous ones.
int CCameraConfigDialog::Show(CameraControl& camera, bool show, uint32_t pageMask, int32_t firstPage, Hwnd parent) {
  m_camera = &camera;
  if (show) {
    m_pageMask = pageMask;
    m_tabs.m_current = firstPage;
  }
  DialogHost* host = CurrentDialogHost();
  // A handle the host no longer knows is dropped and a new window is created; an existing window
  // is only brought to the front.
  if (m_hwnd == nullptr || host == nullptr || !host->IsWindow(m_hwnd)) {
    m_hwnd = nullptr;
    if (host == nullptr) return -1;
    m_modeless = 1;
    m_parent = parent;
    host->CreateDialogParam(kResourceId, parent, BaseDialogProc, reinterpret_cast<LPARAM>(this));
  } else {
    host->SetForegroundWindow(m_hwnd);
  }
  // Returns -1 when no window handle was set, whether the host is missing or the creation failed.
  if (m_hwnd == nullptr) return -1;
  host = Host();
  m_tabs.ShowCurrentPage();
  host->ShowWindow(m_hwnd, show ? SW_SHOW : SW_HIDE);
  host->InvalidateRect(m_hwnd, nullptr, true);
  return 0;
}

// The previous modal dialog is saved and restored, and m_modalDepth counts nesting, so nested
// calls unwind in order. The result becomes 0 if CameraClosing cleared the camera during the run.
intptr_t CCameraConfigDialog::RunModal(CBaseDialog& dialog, int resourceId, Hwnd parent) {
  DialogHost* host = Host();
  if (host == nullptr || m_camera == nullptr) return 0;
  dialog.m_modeless = 0;
  dialog.m_parent = parent;
  dialog.m_camera = m_camera;
  CBaseDialog* previous = m_modalDialog;
  m_modalDialog = &dialog;
  ++m_modalDepth;
  intptr_t result = host->DialogBoxParam(resourceId, parent, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog));
  m_modalDialog = previous;
  --m_modalDepth;
  if (m_camera == nullptr) result = 0;
  // Only the outermost RunModal posts the deferred release, once no modal dialog of a page
  // remains.
  if (m_modalDepth == 0 && m_release) {
    // Last act: the posted release may drop this dialog at once.
    std::function<void()> release = std::move(m_release);
    m_release = nullptr;
    host->Post(std::move(release));
  }
  return result;
}

// Only the innermost modal dialog, the one in m_modalDialog, is ended here; outer ones see the
// null camera when they return. While any RunModal is still inside DialogBoxParam, the release is
// kept for it to post.
void CCameraConfigDialog::CameraClosing(std::function<void()> release) {
  DialogHost* host = Host();
  if (m_modalDialog != nullptr) {
    m_modalDialog->m_camera = nullptr;
    if (host != nullptr && m_modalDialog->m_hwnd != nullptr) host->EndDialog(m_modalDialog->m_hwnd, 0);
  }
  m_camera = nullptr;
  for (CBasePage* page : m_pages) {
    if (page != nullptr) page->m_camera = nullptr;
  }
  if (m_modalDepth > 0) {
    m_release = std::move(release);
  } else if (host != nullptr) {
    host->Post(std::move(release));  // may drop this dialog at once
  }
}
