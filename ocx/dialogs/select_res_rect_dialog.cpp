/*
 * Builds and runs the custom-resolution dialog, where every control edits one ResolutionEntry,
 * m_result, which OnInitDialog copies from the camera's current resolution and marks as custom.
 * Dragging in the preview sends kSelectionMoved to WindowProc, and UpdateFromSelection then reads
 * the selection, aligns it with AlignResolution and writes the aligned numbers back into the
 * fields. Typed offsets and sizes go the other way through SetSelectionField, and leaving a field
 * pulls the aligned result back. The preset buttons and the preset combo replace the selection,
 * the pixel-mode combo changes the alignment, and the scaling checkboxes and fields store even
 * sizes in m_result. OnInitDialog must run before the handlers: it attaches the preview, fills
 * both combos and sets m_fullWidth and m_fullHeight, which the preset buttons use.
 */
#include "ocx/dialogs/select_res_rect_dialog.h"

#include <algorithm>
#include <cstring>

#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "ocx/dialogs/dialog_strings.h"
#include "ocx/dialogs/select_area_dialog.h"
#include "platform/debugout/debug_trace.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Control ids shared by the template below and the message map, and so with the ids the handlers
// pass to Item, SetIntText and GetIntText.
enum ResControl : int {
  IDC_PREVIEW = 1040,
  IDC_LEFT = 1044,
  IDC_TOP = 1045,
  IDC_WIDTH = 1046,
  IDC_HEIGHT = 1047,
  IDC_PRESET_RESOLUTION = 1062,
  IDC_MAXIMUM = 1097,
  IDC_CENTERED = 1098,
  IDC_UPPER_LEFT = 1099,
  IDC_TOP_RIGHT = 1100,
  IDC_LOWER_LEFT = 1101,
  IDC_BOTTOM_RIGHT = 1102,
  IDC_REFRESH = 1103,
  IDC_SENSOR_WIDTH = 1104,
  IDC_SENSOR_HEIGHT = 1105,
  IDC_OUTPUT_WIDTH = 1106,
  IDC_OUTPUT_HEIGHT = 1107,
  IDC_PIXEL_MODE = 1108,
  IDC_HW_SCALING = 1109,
  IDC_SW_SCALING = 1110,
  IDC_HW_WIDTH = 1111,
  IDC_SW_HEIGHT = 1112,
  IDC_SW_WIDTH = 1113,
  IDC_HW_HEIGHT = 1114,
};

// Text id of string n of this dialog's resource, used for the title and the control captions.
constexpr uint32_t T(uint32_t n) { return DialogText(CSelectResRectDialog::kResourceId, n); }

// English and Chinese text for each id. The four OcxString entries are the pixel-mode names that
// kPixelModes refers to by number.
constexpr qz::strings::StringEntry kStrings[] = {
    {OcxString(323), "No Zoom", "不缩放"},
    {OcxString(324), "Zoom 1/2", "缩放 1/2"},
    {OcxString(325), "Zoom 1/3", "缩放 1/3"},
    {OcxString(326), "Zoom 1/4", "缩放 1/4"},
    {T(1), "Select custom resolution", "选择自定义分辨率"},
    {T(2), "Maximum input field of view", "最大输入视场"},
    {T(3), "Maximum output field of view", "最大输出视场"},
    {T(4), "Pixel mode", "像素模式"},
    {T(5), "Custom region", "自定义区域"},
    {T(6), "Horizontal offset", "水平偏移"},
    {T(7), "Vertical offset", "垂直偏移"},
    {T(8), "Image width", "图像宽度"},
    {T(9), "Image height", "图像高度"},
    {T(10), "Hardware scaling", "硬件缩放"},
    {T(11), "Software scaling", "软件缩放"},
    {T(12), "From the preset resolution:", "从预设分辨率:"},
    {T(13), "Maximum", "最大"},
    {T(14), "Centered", "居中"},
    {T(15), "Upper left", "左上"},
    {T(16), "Top right", "右上"},
    {T(17), "Lower left", "左下"},
    {T(18), "Bottom right", "右下"},
    {T(19), "Refresh image", "刷新图像"},
    {T(20), "OK", "确定"},
};
QZ_REGISTER_STRINGS(kStrings);

// Layout: the preview with the six preset buttons under it on the left, and on the right the
// sensor and output sizes, the pixel mode, the region fields, the scaling rows, the preset combo,
// Refresh and OK. Id 0 marks labels and group boxes that no code addresses.
constexpr ControlSpec kControls[] = {
    {.id = IDC_PREVIEW, .kind = ControlKind::Picture, .rect = {10, 10, 490, 370}, .style = SS_NOTIFY},
    {.id = IDC_MAXIMUM, .kind = ControlKind::PushButton, .rect = {10, 378, 86, 402}, .textId = T(13)},
    {.id = IDC_CENTERED, .kind = ControlKind::PushButton, .rect = {91, 378, 167, 402}, .textId = T(14)},
    {.id = IDC_UPPER_LEFT, .kind = ControlKind::PushButton, .rect = {172, 378, 248, 402}, .textId = T(15)},
    {.id = IDC_TOP_RIGHT, .kind = ControlKind::PushButton, .rect = {253, 378, 329, 402}, .textId = T(16)},
    {.id = IDC_LOWER_LEFT, .kind = ControlKind::PushButton, .rect = {334, 378, 410, 402}, .textId = T(17)},
    {.id = IDC_BOTTOM_RIGHT, .kind = ControlKind::PushButton, .rect = {415, 378, 490, 402}, .textId = T(18)},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {500, 5, 770, 55}, .textId = T(2)},
    {.id = IDC_SENSOR_WIDTH, .kind = ControlKind::Static, .rect = {510, 25, 630, 47}},
    {.id = IDC_SENSOR_HEIGHT, .kind = ControlKind::Static, .rect = {640, 25, 760, 47}},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {500, 60, 770, 110}, .textId = T(3)},
    {.id = IDC_OUTPUT_WIDTH, .kind = ControlKind::Static, .rect = {510, 80, 630, 102}},
    {.id = IDC_OUTPUT_HEIGHT, .kind = ControlKind::Static, .rect = {640, 80, 760, 102}},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {500, 115, 770, 162}, .textId = T(4)},
    {.id = IDC_PIXEL_MODE, .kind = ControlKind::ComboBox, .rect = {510, 133, 760, 155}},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {500, 167, 770, 290}, .textId = T(5)},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 187, 650, 207}, .textId = T(6)},
    {.id = IDC_LEFT, .kind = ControlKind::Edit, .rect = {655, 185, 760, 207}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 212, 650, 232}, .textId = T(7)},
    {.id = IDC_TOP, .kind = ControlKind::Edit, .rect = {655, 210, 760, 232}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 237, 650, 257}, .textId = T(8)},
    {.id = IDC_WIDTH, .kind = ControlKind::Edit, .rect = {655, 235, 760, 257}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 262, 650, 282}, .textId = T(9)},
    {.id = IDC_HEIGHT, .kind = ControlKind::Edit, .rect = {655, 260, 760, 282}},
    {.id = IDC_HW_SCALING, .kind = ControlKind::CheckBox, .rect = {500, 297, 640, 319}, .textId = T(10)},
    {.id = IDC_HW_WIDTH, .kind = ControlKind::Edit, .rect = {645, 297, 700, 319}},
    {.id = IDC_HW_HEIGHT, .kind = ControlKind::Edit, .rect = {705, 297, 770, 319}},
    {.id = IDC_SW_SCALING, .kind = ControlKind::CheckBox, .rect = {500, 323, 640, 345}, .textId = T(11)},
    {.id = IDC_SW_WIDTH, .kind = ControlKind::Edit, .rect = {645, 323, 700, 345}},
    {.id = IDC_SW_HEIGHT, .kind = ControlKind::Edit, .rect = {705, 323, 770, 345}},
    {.id = 0, .kind = ControlKind::Static, .rect = {500, 351, 672, 371}, .textId = T(12)},
    {.id = IDC_PRESET_RESOLUTION, .kind = ControlKind::ComboBox, .rect = {674, 349, 770, 371}},
    {.id = IDC_REFRESH, .kind = ControlKind::PushButton, .rect = {500, 378, 630, 402}, .textId = T(19)},
    {.id = IDOK, .kind = ControlKind::DefPushButton, .rect = {640, 378, 770, 402}, .textId = T(20)},
};
constexpr DialogTemplate kTemplate{.resourceId = CSelectResRectDialog::kResourceId,
                                   .titleId = T(1),
                                   .width = 780,
                                   .height = 412,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

// Width and height units and the output divisor of each pixel mode.
struct ModeAlignment {
  // Sensor width is kept a multiple of this.
  int widthUnit;
  // Sensor height is kept a multiple of this.
  int heightUnit;
  // Sensor size is divided by this to get the output size.
  int divisor;
};
// Indexed by mDecimation 0 to 3: the divisor is mode+1, the width unit is 16×divisor and the
// height unit is 2×divisor. The output size therefore always divides exactly, and the output width
// stays a multiple of 16 and the height a multiple of 2; for mode 2, 48k/3 = 16k.
constexpr ModeAlignment kModeAlignment[4] = {{16, 2, 1}, {32, 4, 2}, {48, 6, 3}, {64, 8, 4}};

// The pixel-mode items: text, item data, the decimation-mask bit that offers it (0: always).
struct PixelModeItem {
  // Number passed to LoadOcxString.
  uint32_t textId;
  // Stored as combo item data; equals the mDecimation value the mode selects.
  int data;
  // Sensor mDecimationModes bit required to list the mode; 0 lists it unconditionally.
  uint32_t bit;
};
// No Zoom has no bit, so the pixel-mode combo always has at least one item.
constexpr PixelModeItem kPixelModes[] = {
    {323, 0, 0}, {324, 1, 0x1}, {325, 2, 0x2}, {326, 3, 0x4}};

// Rounds toward zero to an even number: 7 gives 6, -3 gives -2, 0 stays 0.
int EvenDown(int value) { return value / 2 * 2; }

}  // namespace

// Snaps a region to what the pixel mode allows. Offsets become even, the sensor size drops to a
// multiple of the mode's unit and the output size is derived from it.
void AlignResolution(ResolutionEntry* e) {
  e->mOffsetX = EvenDown(e->mOffsetX);
  e->mOffsetY = EvenDown(e->mOffsetY);
  // Out-of-range modes keep their sizes; only the offsets are evened.
  if (e->mDecimation < 0 || e->mDecimation > 3) return;
  const ModeAlignment& a = kModeAlignment[e->mDecimation];
  // Never below one unit: a region thinner than the unit keeps one unit.
  e->mSensorWidth = std::max(a.widthUnit, e->mSensorWidth / a.widthUnit * a.widthUnit);
  // Example, mode 1 (units 32×4, divisor 2): a region of 1000×750 becomes 992×748 and outputs
  // 496×374.
  e->mSensorHeight = std::max(a.heightUnit, e->mSensorHeight / a.heightUnit * a.heightUnit);
  // Exact, because the sensor width is a multiple of the unit, which is a multiple of the divisor.
  e->mWidth = e->mSensorWidth / a.divisor;
  e->mHeight = e->mSensorHeight / a.divisor;
}

// Only stores the camera. Controls and camera data are read later, in OnInitDialog.
CSelectResRectDialog::CSelectResRectDialog(Hwnd parent, CameraControl* camera) : CBaseDialog(parent, kResourceId) {
  m_camera = camera;
}

// Each region field has two entries: EN_CHANGE follows typing into the selection and EN_KILLFOCUS
// snaps the field back to the aligned value. The scaling fields follow the same pattern against
// m_result.
const MessageMap* CSelectResRectDialog::GetThisMessageMap() {
  using D = CSelectResRectDialog;
  static const MessageMapEntry kEntries[] = {
      MessageMapEntry::Command<D, &D::OnLeftChange>(IDC_LEFT, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnFieldLeave>(IDC_LEFT, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnTopChange>(IDC_TOP, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnFieldLeave>(IDC_TOP, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnWidthChange>(IDC_WIDTH, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnFieldLeave>(IDC_WIDTH, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnHeightChange>(IDC_HEIGHT, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnFieldLeave>(IDC_HEIGHT, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnMaximum>(IDC_MAXIMUM),
      MessageMapEntry::Command<D, &D::OnCentered>(IDC_CENTERED),
      MessageMapEntry::Command<D, &D::OnUpperLeft>(IDC_UPPER_LEFT),
      MessageMapEntry::Command<D, &D::OnTopRight>(IDC_TOP_RIGHT),
      MessageMapEntry::Command<D, &D::OnLowerLeft>(IDC_LOWER_LEFT),
      MessageMapEntry::Command<D, &D::OnBottomRight>(IDC_BOTTOM_RIGHT),
      MessageMapEntry::Command<D, &D::OnRefreshImage>(IDC_REFRESH),
      MessageMapEntry::Command<D, &D::OnPresetResolution>(IDC_PRESET_RESOLUTION, CBN_SELCHANGE),
      MessageMapEntry::Command<D, &D::OnPixelMode>(IDC_PIXEL_MODE, CBN_SELCHANGE),
      MessageMapEntry::Command<D, &D::OnHardwareScaling>(IDC_HW_SCALING, BN_CLICKED),
      MessageMapEntry::Command<D, &D::OnSoftwareScaling>(IDC_SW_SCALING, BN_CLICKED),
      MessageMapEntry::Command<D, &D::OnHardwareWidthChange>(IDC_HW_WIDTH, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnHardwareWidthLeave>(IDC_HW_WIDTH, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnHardwareHeightChange>(IDC_HW_HEIGHT, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnHardwareHeightLeave>(IDC_HW_HEIGHT, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnSoftwareWidthChange>(IDC_SW_WIDTH, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnSoftwareWidthLeave>(IDC_SW_WIDTH, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnSoftwareHeightChange>(IDC_SW_HEIGHT, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnSoftwareHeightLeave>(IDC_SW_HEIGHT, EN_KILLFOCUS),
      MessageMapEntry::End(),
  };
  // Chains to the base dialog's map, so messages without an entry here fall through to
  // CBaseDialog.
  static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
  return &kMap;
}

// Every instance shares the one static map.
const MessageMap* CSelectResRectDialog::GetMessageMap() const { return GetThisMessageMap(); }

// Returns -1 only when base initialisation fails. Without a ready camera or camera info it returns
// 0 and leaves the fields, combos and preview untouched.
int CSelectResRectDialog::OnInitDialog(Hwnd window) {
  if (CBaseDialog::OnInitDialog(window) != 0) return -1;
  CameraInfo info{};
  if (!CameraReady() || m_camera->CameraGetCameraInfo(&info) != 0) return 0;  // the dialog stays empty
  const CameraSettingsSnapshot settings = CameraSettingsAccess::SettingsWithCapability(*m_camera);
  const SensorCapability& sensor = settings.mSensor;
  const ResolutionEntry& current = settings.mCurrentResolution;
  const std::vector<ResolutionEntry>& presets = settings.mCapability.mResolutions;
  // The capability's word after the WDR flag says whether the camera scales in hardware.
  const bool hardwareScaling = settings.mCapability.mCarried108 != 0;
  // Full sensor size; the preset buttons compute their rectangles from it.
  m_fullWidth = sensor.mMaxWidth;
  m_fullHeight = sensor.mMaxHeight;
  SetIntText(IDC_SENSOR_WIDTH, m_fullWidth);
  SetIntText(IDC_SENSOR_HEIGHT, m_fullHeight);

  // The preview must receive the camera, the resolution and the image size before Attach, because
  // Attach takes the snapshot.
  m_preview.m_camera = m_camera;
  m_preview.m_resolution = current;
  m_preview.m_imageWidth = current.mWidth;
  m_preview.m_imageHeight = current.mHeight;
  m_preview.Attach(Item(IDC_PREVIEW));

  // Item data is the position in the presets vector, not the preset's mIndex. OnPresetResolution
  // looks the entry up by that position, and the current preset is preselected by mIndex.
  if (Hwnd combo = Item(IDC_PRESET_RESOLUTION)) {
    DialogHost* host = Host();
    for (size_t i = 0; i < presets.size(); ++i) {
      const ResolutionEntry& e = presets[i];
      // mName is a fixed array that may fill up without a terminator, so its length is bounded by
      // strnlen.
      int at = host->ComboAddString(combo, std::string(e.mName, strnlen(e.mName, sizeof(e.mName))));
      host->ComboSetItemData(combo, at, static_cast<intptr_t>(i));
      if (e.mIndex == current.mIndex) host->ComboSetCurSel(combo, at);
    }
  }

  m_result = current;
  // The result counts as custom even when it starts out equal to a preset.
  m_result.mIndex = kCustomResolutionIndex;
  DebugTraceA("------CSelectResRectDialog res index:%x-------\n", static_cast<unsigned>(m_result.mIndex));

  if (Hwnd combo = Item(IDC_PIXEL_MODE)) {
    DialogHost* host = Host();
    int selected = -1;
    for (const PixelModeItem& mode : kPixelModes) {
      // Skips modes the sensor's mask does not offer.
      if (mode.bit != 0 && (sensor.mDecimationModes & mode.bit) == 0) continue;
      int at = host->ComboAddString(combo, LoadOcxString(mode.textId));
      host->ComboSetItemData(combo, at, mode.data);
      if (mode.data == m_result.mDecimation) selected = at;
    }
    // Falls back to the first item, No Zoom, when the current mode is not listed.
    host->ComboSetCurSel(combo, selected >= 0 ? selected : 0);
  }

  // Fills the fields before the scaling checks below, so the software scaling fields show the
  // stored sizes even when those sizes are then cleared.
  ShowResult();
  // Scaling counts as on only when both sizes are nonzero; otherwise both are zeroed so that no
  // half-set pair stays in the result.
  if (m_result.mResizeWidth != 0 && m_result.mResizeHeight != 0) {
    SetCheck(IDC_SW_SCALING, BST_CHECKED);
  } else {
    SetCheck(IDC_SW_SCALING, BST_UNCHECKED);
    m_result.mResizeWidth = 0;
    m_result.mResizeHeight = 0;
  }
  // The same rule for hardware scaling, whose controls stay disabled when the capability lacks it.
  if (hardwareScaling) {
    EnableItem(IDC_HW_SCALING, true);
    EnableItem(IDC_HW_WIDTH, true);
    EnableItem(IDC_HW_HEIGHT, true);
    SetIntText(IDC_HW_WIDTH, m_result.mHwScaleWidth);
    SetIntText(IDC_HW_HEIGHT, m_result.mHwScaleHeight);
    if (m_result.mHwScaleWidth != 0 && m_result.mHwScaleHeight != 0) {
      SetCheck(IDC_HW_SCALING, BST_CHECKED);
    } else {
      SetCheck(IDC_HW_SCALING, BST_UNCHECKED);
      m_result.mHwScaleWidth = 0;
      m_result.mHwScaleHeight = 0;
    }
  } else {
    DisableItem(IDC_HW_SCALING);
    DisableItem(IDC_HW_WIDTH);
    DisableItem(IDC_HW_HEIGHT);
  }
  // The region's last pixel is x + width - 1: a full-sensor region fits the preview.
  m_initial = {m_result.mOffsetX, m_result.mOffsetY, m_result.mOffsetX + m_result.mSensorWidth - 1,
               m_result.mOffsetY + m_result.mSensorHeight - 1};
  // Per the preview's header, an initial selection that does not fit its display is refused
  // silently.
  m_preview.SetSelection(m_initial.left, m_initial.top, m_initial.right, m_initial.bottom);
  return 0;
}

// Writes every field that mirrors m_result, apart from the hardware scaling sizes, which
// ShowScalingControls handles.
void CSelectResRectDialog::ShowResult() {
  SetIntText(IDC_OUTPUT_WIDTH, m_result.mWidth);
  SetIntText(IDC_OUTPUT_HEIGHT, m_result.mHeight);
  SetIntText(IDC_LEFT, m_result.mOffsetX);
  SetIntText(IDC_TOP, m_result.mOffsetY);
  SetIntText(IDC_WIDTH, m_result.mSensorWidth);
  SetIntText(IDC_HEIGHT, m_result.mSensorHeight);
  SetIntText(IDC_SW_WIDTH, m_result.mResizeWidth);
  SetIntText(IDC_SW_HEIGHT, m_result.mResizeHeight);
}

LRESULT CSelectResRectDialog::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Sent by the preview whenever its selection moves.
  if (message == CSelectImgROI::kSelectionMoved) {
    // Moving focus to the preview means no region field is focused, so their EN_CHANGE handlers
    // ignore the text that UpdateFromSelection writes.
    if (Hwnd preview = Item(IDC_PREVIEW)) Host()->SetFocus(preview);
    UpdateFromSelection();
    return 0;
  }
  return CBaseDialog::WindowProc(window, message, wParam, lParam);
}

// Turns the preview's inclusive selection into offset and size, aligns them for the current pixel
// mode and shows the result. The scaling sizes are left alone.
void CSelectResRectDialog::UpdateFromSelection() {
  const ImageRect r = m_preview.GetSelection();
  m_result.mOffsetX = r.left;
  m_result.mOffsetY = r.top;
  // Inclusive edges: a selection from 0 to 1279 is 1280 pixels wide.
  m_result.mSensorWidth = r.right - r.left + 1;
  m_result.mSensorHeight = r.bottom - r.top + 1;
  AlignResolution(&m_result);
  SetIntText(IDC_OUTPUT_WIDTH, m_result.mWidth);
  SetIntText(IDC_OUTPUT_HEIGHT, m_result.mHeight);
  SetIntText(IDC_LEFT, m_result.mOffsetX);
  SetIntText(IDC_TOP, m_result.mOffsetY);
  SetIntText(IDC_WIDTH, m_result.mSensorWidth);
  SetIntText(IDC_HEIGHT, m_result.mSensorHeight);
}

// False when the control does not exist.
bool CSelectResRectDialog::Focused(int id) const {
  Hwnd item = Item(id);
  return item != nullptr && Host()->GetFocus() == item;
}

void CSelectResRectDialog::OnLeftChange() {
  // Acts only while the user is in this field. Text written into an unfocused field, as
  // UpdateFromSelection does, is not passed back to the preview.
  if (!Focused(IDC_LEFT)) return;
  const int left = GetIntText(IDC_LEFT);
  DebugTraceA("StartX:%d\n", left);
  // A new left moves the whole selection and keeps its width.
  m_preview.SetSelectionField(CSelectImgROI::Field::Left, left);
}

void CSelectResRectDialog::OnTopChange() {
  if (!Focused(IDC_TOP)) return;
  m_preview.SetSelectionField(CSelectImgROI::Field::Top, GetIntText(IDC_TOP));
}

void CSelectResRectDialog::OnWidthChange() {
  if (!Focused(IDC_WIDTH)) return;
  m_preview.SetSelectionField(CSelectImgROI::Field::Width, GetIntText(IDC_WIDTH));
}

void CSelectResRectDialog::OnHeightChange() {
  if (!Focused(IDC_HEIGHT)) return;
  m_preview.SetSelectionField(CSelectImgROI::Field::Height, GetIntText(IDC_HEIGHT));
}

// When a region field loses focus, the aligned values replace what was typed; for example, a width
// of 1000 in mode 0 shows as 992.
void CSelectResRectDialog::OnFieldLeave() { UpdateFromSelection(); }

// Presets 0 to 5 follow the button order Maximum, Centered, Upper left, Top right, Lower left,
// Bottom right. If the preview refuses the rectangle, UpdateFromSelection reads back the previous
// selection.
void CSelectResRectDialog::Preset(int preset) {
  const ImageRect r = PresetSelection(preset, m_fullWidth, m_fullHeight);
  m_preview.SetSelection(r.left, r.top, r.right, r.bottom);
  UpdateFromSelection();
}

void CSelectResRectDialog::OnMaximum() { Preset(0); }
void CSelectResRectDialog::OnCentered() { Preset(1); }
void CSelectResRectDialog::OnUpperLeft() { Preset(2); }
void CSelectResRectDialog::OnTopRight() { Preset(3); }
void CSelectResRectDialog::OnLowerLeft() { Preset(4); }
void CSelectResRectDialog::OnBottomRight() { Preset(5); }
void CSelectResRectDialog::OnRefreshImage() { m_preview.RefreshPicture(); }

// Reads the capability from the camera again. Unlike OnInitDialog, it changes neither the checkbox
// state nor the stored sizes.
void CSelectResRectDialog::ShowScalingControls() {
  const bool hardwareScaling = CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mCarried108 != 0;
  if (hardwareScaling) {
    EnableItem(IDC_HW_SCALING, true);
    EnableItem(IDC_HW_WIDTH, true);
    EnableItem(IDC_HW_HEIGHT, true);
    SetIntText(IDC_HW_WIDTH, m_result.mHwScaleWidth);
    SetIntText(IDC_HW_HEIGHT, m_result.mHwScaleHeight);
  } else {
    DisableItem(IDC_HW_SCALING);
    DisableItem(IDC_HW_WIDTH);
    DisableItem(IDC_HW_HEIGHT);
  }
}

// Replaces the whole result, scaling sizes included, with the chosen preset and then updates the
// fields, the mode combo and the preview.
void CSelectResRectDialog::OnPresetResolution() {
  if (!CameraReady()) return;
  Hwnd combo = Item(IDC_PRESET_RESOLUTION);
  DialogHost* host = Host();
  const int sel = combo != nullptr ? host->ComboGetCurSel(combo) : -1;
  if (sel < 0) return;
  // Position in the presets vector, as stored by OnInitDialog.
  const intptr_t at = host->ComboGetItemData(combo, sel);
  ResolutionEntry chosen{};
  {
    const std::vector<ResolutionEntry> presets =
        CameraSettingsAccess::SettingsWithCapability(*m_camera).mCapability.mResolutions;
    // The list is fetched again from the camera, so the stored position is bounds-checked before
    // use.
    if (at < 0 || static_cast<size_t>(at) >= presets.size()) return;
    chosen = presets[static_cast<size_t>(at)];
  }
  m_result = chosen;
  m_result.mIndex = kCustomResolutionIndex;
  ShowResult();
  ShowScalingControls();
  if (Hwnd modes = Item(IDC_PIXEL_MODE)) {
    // Selects the item whose data matches the preset's mode; with no match the combo keeps its
    // selection.
    for (int i = 0; i < host->ComboGetCount(modes); ++i) {
      if (host->ComboGetItemData(modes, i) == m_result.mDecimation) host->ComboSetCurSel(modes, i);
    }
  }
  // Converts the preset's offset and size to inclusive edges for the preview.
  m_preview.SetSelection(m_result.mOffsetX, m_result.mOffsetY, m_result.mOffsetX + m_result.mSensorWidth - 1,
                         m_result.mOffsetY + m_result.mSensorHeight - 1);
}

void CSelectResRectDialog::OnPixelMode() {
  Hwnd combo = Item(IDC_PIXEL_MODE);
  int mode = 0;
  if (combo != nullptr) {
    const int sel = Host()->ComboGetCurSel(combo);
    // With no selection the mode falls back to 0.
    mode = sel >= 0 ? static_cast<int>(Host()->ComboGetItemData(combo, sel)) : 0;
  }
  m_result.mDecimation = mode;
  // Realigns the current selection under the new mode's units and divisor.
  UpdateFromSelection();
}

// Even value of a field: 641 gives 640.
int CSelectResRectDialog::EvenText(int id) { return EvenDown(GetIntText(id)); }

// Checking takes the sizes now in the two fields, evened. Unchecking clears both, which turns
// hardware scaling off.
void CSelectResRectDialog::OnHardwareScaling() {
  if (IsChecked(IDC_HW_SCALING) == BST_CHECKED) {
    m_result.mHwScaleWidth = EvenText(IDC_HW_WIDTH);
    m_result.mHwScaleHeight = EvenText(IDC_HW_HEIGHT);
  } else {
    m_result.mHwScaleWidth = 0;
    m_result.mHwScaleHeight = 0;
  }
}

void CSelectResRectDialog::OnSoftwareScaling() {
  if (IsChecked(IDC_SW_SCALING) == BST_CHECKED) {
    m_result.mResizeWidth = EvenText(IDC_SW_WIDTH);
    m_result.mResizeHeight = EvenText(IDC_SW_HEIGHT);
  } else {
    m_result.mResizeWidth = 0;
    m_result.mResizeHeight = 0;
  }
}

void CSelectResRectDialog::OnHardwareWidthChange() {
  // Follows typing only while hardware scaling is checked; the field keeps the odd text until it
  // loses focus.
  if (IsChecked(IDC_HW_SCALING) == BST_CHECKED) m_result.mHwScaleWidth = EvenText(IDC_HW_WIDTH);
}
// On leaving, the evened value also replaces the field's text.
void CSelectResRectDialog::OnHardwareWidthLeave() {
  if (IsChecked(IDC_HW_SCALING) != BST_CHECKED) return;
  m_result.mHwScaleWidth = EvenText(IDC_HW_WIDTH);
  SetIntText(IDC_HW_WIDTH, m_result.mHwScaleWidth);
}
void CSelectResRectDialog::OnHardwareHeightChange() {
  if (IsChecked(IDC_HW_SCALING) == BST_CHECKED) m_result.mHwScaleHeight = EvenText(IDC_HW_HEIGHT);
}
void CSelectResRectDialog::OnHardwareHeightLeave() {
  if (IsChecked(IDC_HW_SCALING) != BST_CHECKED) return;
  m_result.mHwScaleHeight = EvenText(IDC_HW_HEIGHT);
  SetIntText(IDC_HW_HEIGHT, m_result.mHwScaleHeight);
}
// Software scaling works the same way, storing into mResizeWidth and mResizeHeight.
void CSelectResRectDialog::OnSoftwareWidthChange() {
  if (IsChecked(IDC_SW_SCALING) == BST_CHECKED) m_result.mResizeWidth = EvenText(IDC_SW_WIDTH);
}
void CSelectResRectDialog::OnSoftwareWidthLeave() {
  if (IsChecked(IDC_SW_SCALING) != BST_CHECKED) return;
  m_result.mResizeWidth = EvenText(IDC_SW_WIDTH);
  SetIntText(IDC_SW_WIDTH, m_result.mResizeWidth);
}
void CSelectResRectDialog::OnSoftwareHeightChange() {
  if (IsChecked(IDC_SW_SCALING) == BST_CHECKED) m_result.mResizeHeight = EvenText(IDC_SW_HEIGHT);
}
void CSelectResRectDialog::OnSoftwareHeightLeave() {
  if (IsChecked(IDC_SW_SCALING) != BST_CHECKED) return;
  m_result.mResizeHeight = EvenText(IDC_SW_HEIGHT);
  SetIntText(IDC_SW_HEIGHT, m_result.mResizeHeight);
}
