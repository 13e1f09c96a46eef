/*
 * Builds the "Custom region selection" dialog from an in-memory template and ties its edits and
 * preset buttons to a CSelectImgROI preview. The constructor records the camera's current output
 * size as the full image and as the resolution to snapshot. OnInitDialog hands these to the
 * preview, attaches the preview to the picture control and seeds the selection from m_initial.
 * After that, the preview's selection in image pixels is the single value everything reads: an
 * edit writes one field into it while the edit has focus, and UpdateFields and the leave handlers
 * copy it back as inclusive left, top, width and height.
 */
#include "ocx/dialogs/select_area_dialog.h"


#include "control/camera_control.h"
#include "control/camera_settings_access.h"
#include "ocx/dialogs/dialog_strings.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// These ids are used both in kControls and in the message map, so each must stay unique within the
// dialog.
enum AreaControl : int {
  IDC_PREVIEW = 1040,
  IDC_FULL_WIDTH = 1041,
  IDC_FULL_HEIGHT = 1042,
  IDC_LEFT = 1044,
  IDC_TOP = 1045,
  IDC_WIDTH = 1046,
  IDC_HEIGHT = 1047,
  IDC_MAXIMUM = 1097,
  IDC_CENTERED = 1098,
  IDC_UPPER_LEFT = 1099,
  IDC_TOP_RIGHT = 1100,
  IDC_LOWER_LEFT = 1101,
  IDC_BOTTOM_RIGHT = 1102,
  IDC_REFRESH = 1103,
};

// Text n of this dialog, keyed by its resource id in the same way the pages' texts are.
constexpr uint32_t T(uint32_t n) { return DialogText(CSelectAreaDialog::kResourceId, n); }

constexpr qz::strings::StringEntry kStrings[] = {
    {T(1), "Custom region selection", "自定义区域选择"},
    {T(2), "Image information", "图像信息"},
    {T(3), "Width:", "宽度:"},
    {T(4), "Height:", "高度:"},
    {T(5), "Custom region", "自定义区域"},
    {T(6), "Horizontal offset", "水平偏移"},
    {T(7), "Vertical offset", "垂直偏移"},
    {T(8), "Image width", "图像宽度"},
    {T(9), "Image height", "图像高度"},
    {T(10), "Maximum", "最大"},
    {T(11), "Centered", "居中"},
    {T(12), "Upper left", "左上"},
    {T(13), "Top right", "右上"},
    {T(14), "Lower left", "左下"},
    {T(15), "Bottom right", "右下"},
    {T(16), "Refresh picture", "刷新图片"},
    {T(17), "OK", "确定"},
};
QZ_REGISTER_STRINGS(kStrings);

// SS_NOTIFY lets the picture control receive mouse input, which the preview's dragging needs. The
// OK button's id is IDOK, the result that callers compare against.
constexpr ControlSpec kControls[] = {
    {.id = IDC_PREVIEW, .kind = ControlKind::Picture, .rect = {10, 10, 490, 370}, .style = SS_NOTIFY},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {500, 5, 710, 80}, .textId = T(2)},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 25, 590, 45}, .textId = T(3)},
    {.id = IDC_FULL_WIDTH, .kind = ControlKind::Static, .rect = {595, 25, 700, 45}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 50, 590, 70}, .textId = T(4)},
    {.id = IDC_FULL_HEIGHT, .kind = ControlKind::Static, .rect = {595, 50, 700, 70}},
    {.id = 0, .kind = ControlKind::GroupBox, .rect = {500, 85, 710, 208}, .textId = T(5)},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 105, 620, 125}, .textId = T(6)},
    {.id = IDC_LEFT, .kind = ControlKind::Edit, .rect = {625, 103, 700, 125}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 130, 620, 150}, .textId = T(7)},
    {.id = IDC_TOP, .kind = ControlKind::Edit, .rect = {625, 128, 700, 150}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 155, 620, 175}, .textId = T(8)},
    {.id = IDC_WIDTH, .kind = ControlKind::Edit, .rect = {625, 153, 700, 175}},
    {.id = 0, .kind = ControlKind::Static, .rect = {510, 180, 620, 200}, .textId = T(9)},
    {.id = IDC_HEIGHT, .kind = ControlKind::Edit, .rect = {625, 178, 700, 200}},
    {.id = IDC_MAXIMUM, .kind = ControlKind::PushButton, .rect = {500, 215, 602, 240}, .textId = T(10)},
    {.id = IDC_CENTERED, .kind = ControlKind::PushButton, .rect = {608, 215, 710, 240}, .textId = T(11)},
    {.id = IDC_UPPER_LEFT, .kind = ControlKind::PushButton, .rect = {500, 245, 602, 270}, .textId = T(12)},
    {.id = IDC_TOP_RIGHT, .kind = ControlKind::PushButton, .rect = {608, 245, 710, 270}, .textId = T(13)},
    {.id = IDC_LOWER_LEFT, .kind = ControlKind::PushButton, .rect = {500, 275, 602, 300}, .textId = T(14)},
    {.id = IDC_BOTTOM_RIGHT, .kind = ControlKind::PushButton, .rect = {608, 275, 710, 300}, .textId = T(15)},
    {.id = IDC_REFRESH, .kind = ControlKind::PushButton, .rect = {500, 312, 710, 337}, .textId = T(16)},
    {.id = IDOK, .kind = ControlKind::DefPushButton, .rect = {500, 345, 710, 370}, .textId = T(17)},
};
// A titled standalone dialog 720 by 380 pixels: the 480 by 360 preview sits on the left and the
// side panel starts at x 500.
constexpr DialogTemplate kTemplate{.resourceId = CSelectAreaDialog::kResourceId,
                                   .titleId = T(1),
                                   .width = 720,
                                   .height = 380,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace

// Inclusive rectangles over a w x h image, with halves rounded down by integer division. For 1280
// x 960, centred is 320,240 to 959,719 and top right is 640,0 to 1279,479; any other preset number
// gives a value-initialised rectangle.
ImageRect PresetSelection(int preset, int w, int h) {
  switch (preset) {
    case 0: return {0, 0, w - 1, h - 1};
    case 1: return {w / 4, h / 4, 3 * w / 4 - 1, 3 * h / 4 - 1};
    case 2: return {0, 0, w / 2 - 1, h / 2 - 1};
    case 3: return {w / 2, 0, w - 1, h / 2 - 1};
    case 4: return {0, h / 2, w / 2 - 1, h - 1};
    case 5: return {w / 2, h / 2, w - 1, h - 1};
    default: return {};
  }
}

// Without a camera the full size stays 0 x 0, so the preview ignores SetSelection and GetSelection
// returns an empty rectangle.
CSelectAreaDialog::CSelectAreaDialog(Hwnd parent, CameraControl* camera) : CBaseDialog(parent, kResourceId) {
  m_camera = camera;
  if (camera != nullptr) {
    const ResolutionEntry current = CameraSettingsAccess::Settings(*camera).mCurrentResolution;
    m_fullWidth = current.mWidth;
    m_fullHeight = current.mHeight;
    // The preview snapshots at exactly this resolution, so the picture matches the full size that
    // the selection is measured in.
    m_preview.m_resolution = current;
  }
}

// Each edit is wired twice: EN_CHANGE pushes the typed value into the selection, and EN_KILLFOCUS
// rewrites the edit from the selection once the user leaves it.
const MessageMap* CSelectAreaDialog::GetThisMessageMap() {
  using D = CSelectAreaDialog;
  static const MessageMapEntry kEntries[] = {
      MessageMapEntry::Command<D, &D::OnLeftChange>(IDC_LEFT, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnLeftLeave>(IDC_LEFT, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnTopChange>(IDC_TOP, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnTopLeave>(IDC_TOP, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnWidthChange>(IDC_WIDTH, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnWidthLeave>(IDC_WIDTH, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnHeightChange>(IDC_HEIGHT, EN_CHANGE),
      MessageMapEntry::Command<D, &D::OnHeightLeave>(IDC_HEIGHT, EN_KILLFOCUS),
      MessageMapEntry::Command<D, &D::OnMaximum>(IDC_MAXIMUM),
      MessageMapEntry::Command<D, &D::OnCentered>(IDC_CENTERED),
      MessageMapEntry::Command<D, &D::OnUpperLeft>(IDC_UPPER_LEFT),
      MessageMapEntry::Command<D, &D::OnTopRight>(IDC_TOP_RIGHT),
      MessageMapEntry::Command<D, &D::OnLowerLeft>(IDC_LOWER_LEFT),
      MessageMapEntry::Command<D, &D::OnBottomRight>(IDC_BOTTOM_RIGHT),
      MessageMapEntry::Command<D, &D::OnRefreshPicture>(IDC_REFRESH),
      MessageMapEntry::End(),
  };
  static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
  return &kMap;
}

const MessageMap* CSelectAreaDialog::GetMessageMap() const { return GetThisMessageMap(); }

int CSelectAreaDialog::OnInitDialog(Hwnd window) {
  // A failing base init stops here, before the preview is touched.
  if (CBaseDialog::OnInitDialog(window) != 0) return -1;
  // The preview needs its camera and image size before Attach takes the first snapshot, and Attach
  // must run before SetSelection, which ignores calls while the display size is 0.
  m_preview.m_camera = m_camera;
  m_preview.m_imageWidth = m_fullWidth;
  m_preview.m_imageHeight = m_fullHeight;
  m_preview.Attach(Item(IDC_PREVIEW));
  // m_initial is inclusive; if it maps outside the display, SetSelection ignores it.
  m_preview.SetSelection(m_initial.left, m_initial.top, m_initial.right, m_initial.bottom);
  SetIntText(IDC_FULL_WIDTH, m_fullWidth);
  SetIntText(IDC_FULL_HEIGHT, m_fullHeight);
  UpdateFields();
  return 0;
}

// The preview sends kSelectionMoved when a drag changes the rectangle. Focus moves to the preview
// first, so the EN_CHANGE that UpdateFields' SetIntText triggers fails the Focused check and does
// not feed back into the selection.
LRESULT CSelectAreaDialog::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CSelectImgROI::kSelectionMoved) {
    if (Hwnd preview = Item(IDC_PREVIEW)) Host()->SetFocus(preview);
    UpdateFields();
    return 0;
  }
  return CBaseDialog::WindowProc(window, message, wParam, lParam);
}

// Width and height are inclusive: left 10 with right 19 shows a width of 10.
void CSelectAreaDialog::UpdateFields() {
  const ImageRect r = m_preview.GetSelection();
  SetIntText(IDC_LEFT, r.left);
  SetIntText(IDC_TOP, r.top);
  SetIntText(IDC_WIDTH, r.right - r.left + 1);
  SetIntText(IDC_HEIGHT, r.bottom - r.top + 1);
}

// Compares the host's focus window with the control, so only a change the user types counts.
bool CSelectAreaDialog::Focused(int id) const {
  Hwnd item = Item(id);
  return item != nullptr && Host()->GetFocus() == item;
}

// Text set by code while the edit lacks focus is ignored, which keeps UpdateFields from echoing
// back into the selection.
void CSelectAreaDialog::OnLeftChange() {
  if (!Focused(IDC_LEFT)) return;
  // A value that maps outside the display is dropped by SetSelection, and OnLeftLeave later puts
  // the accepted left back into the edit.
  m_preview.SetSelectionField(CSelectImgROI::Field::Left, GetIntText(IDC_LEFT));
}

void CSelectAreaDialog::OnTopChange() {
  if (!Focused(IDC_TOP)) return;
  m_preview.SetSelectionField(CSelectImgROI::Field::Top, GetIntText(IDC_TOP));
}

void CSelectAreaDialog::OnWidthChange() {
  if (!Focused(IDC_WIDTH)) return;
  m_preview.SetSelectionField(CSelectImgROI::Field::Width, GetIntText(IDC_WIDTH));
}

void CSelectAreaDialog::OnHeightChange() {
  if (!Focused(IDC_HEIGHT)) return;
  m_preview.SetSelectionField(CSelectImgROI::Field::Height, GetIntText(IDC_HEIGHT));
}

// On leaving, each edit shows the selection again, which undoes any typed value the selection did
// not accept.
void CSelectAreaDialog::OnLeftLeave() { SetIntText(IDC_LEFT, m_preview.GetSelection().left); }
void CSelectAreaDialog::OnTopLeave() { SetIntText(IDC_TOP, m_preview.GetSelection().top); }
void CSelectAreaDialog::OnWidthLeave() {
  const ImageRect r = m_preview.GetSelection();
  SetIntText(IDC_WIDTH, r.right - r.left + 1);
}
void CSelectAreaDialog::OnHeightLeave() {
  const ImageRect r = m_preview.GetSelection();
  SetIntText(IDC_HEIGHT, r.bottom - r.top + 1);
}

// Presets are computed on the full image size and then go through the same image-to-display
// mapping as typed values.
void CSelectAreaDialog::Preset(int preset) {
  const ImageRect r = PresetSelection(preset, m_fullWidth, m_fullHeight);
  m_preview.SetSelection(r.left, r.top, r.right, r.bottom);
  UpdateFields();
}

void CSelectAreaDialog::OnMaximum() { Preset(0); }
void CSelectAreaDialog::OnCentered() { Preset(1); }
void CSelectAreaDialog::OnUpperLeft() { Preset(2); }
void CSelectAreaDialog::OnTopRight() { Preset(3); }
void CSelectAreaDialog::OnLowerLeft() { Preset(4); }
void CSelectAreaDialog::OnBottomRight() { Preset(5); }
// Takes a new snapshot and repaints; the selection is kept.
void CSelectAreaDialog::OnRefreshPicture() { m_preview.RefreshPicture(); }
