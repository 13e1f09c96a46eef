// The region dialogs on the in-memory host: the preview's mapping between image and
// control pixels, hit regions and cursors, dragging across, painting and pixel
// formats; the area dialog's fields and presets; the resolution dialog's alignment
// table, presets, pixel modes, scaling boxes and its full-sensor region.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/camera_control.h"
#include "ocx/dialogs/select_area_dialog.h"
#include "ocx/dialogs/select_img_roi.h"
#include "ocx/dialogs/select_res_rect_dialog.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"

using namespace qz::dialog;

namespace {

// Resource id under which the frame template is registered; the fixture's SetUp creates the host
// dialog from it.
constexpr int kFrameDialog = 9201;
// One picture control spanning x 10..650 and y 10..490, so it is 640 by 480 pixels. The preview
// takes that as its display size, and Pixel() uses 640 as the row stride.
constexpr ControlSpec kFrameControls[] = {
    {.id = 1040, .kind = ControlKind::Picture, .rect = {10, 10, 650, 490}},
};
constexpr DialogTemplate kFrameTemplate{.resourceId = kFrameDialog,
                                        .width = 660,
                                        .height = 500,
                                        .controls = kFrameControls,
                                        .controlCount = std::size(kFrameControls)};
// Registers the template with the dialog host so that CreateDialogParam(kFrameDialog) can find its
// layout.
QZ_REGISTER_DIALOG_TEMPLATE(kFrameTemplate);

// A dialog that counts the preview's notifications.
class FrameDialog : public CBaseDialog {
 public:
  // Modeless because the fixture creates it with CreateDialogParam and destroys it in TearDown,
  // with no modal loop.
  FrameDialog() : CBaseDialog(nullptr, kFrameDialog) { m_modeless = 1; }
  int moves = 0;
  // Counts only kSelectionMoved messages that carry wParam 0 and lParam 1, and answers them with
  // 0. Every other message, including other parameter pairs, goes to the base procedure.
  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CSelectImgROI::kSelectionMoved && wParam == 0 && lParam == 1) {
      ++moves;
      return 0;
    }
    return CBaseDialog::WindowProc(window, message, wParam, lParam);
  }
};

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog object is passed as the creation LPARAM so BaseDialogProc can route messages to
    // FrameDialog::WindowProc.
    hwnd = host.CreateDialogParam(kFrameDialog, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog));
    ASSERT_NE(hwnd, nullptr);
    frame = host.GetDlgItem(hwnd, 1040);
    // The image size is set before Attach. The first test shows Attach then gives a 640 by 480
    // display for this 1280 by 960 image.
    preview.m_imageWidth = 1280;
    preview.m_imageHeight = 960;
    // Attach returns 0 here and, as the first test checks, turns on SS_NOTIFY so the static
    // control receives mouse messages.
    ASSERT_EQ(preview.Attach(frame), 0);
  }
  void TearDown() override { host.DestroyWindow(hwnd); }
  // Reads the host's backing pixel of the picture control as 0x00RRGGBB. Row y starts at y * 640
  // because the control is 640 pixels wide.
  uint32_t Pixel(int x, int y) { return host.Pixels(frame)[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]; }

  InMemoryDialogHost host;
  FrameDialog dialog;
  Hwnd hwnd = nullptr;
  Hwnd frame = nullptr;
  // Declared last, so it is destroyed before the dialog and the host it draws into.
  CSelectImgROI preview;
};

// Control coordinates are image ones scaled by display / (image - 1) and truncated: 1279 * 640 /
// 1279 = 640 and 959 * 480 / 959 = 480, so the whole image reaches the display's far edge.
TEST_F(PreviewTest, WholeImageFillsTheDisplayAndPresetsMapBack) {
  EXPECT_EQ(preview.m_displayWidth, 640);
  EXPECT_EQ(preview.m_displayHeight, 480);
  EXPECT_NE(host.GetStyle(frame) & SS_NOTIFY, 0u);
  preview.SetSelection(0, 0, 1279, 959);
  EXPECT_EQ(preview.m_ctlLeft, 0);
  EXPECT_EQ(preview.m_ctlTop, 0);
  EXPECT_EQ(preview.m_ctlRight, 640);
  EXPECT_EQ(preview.m_ctlBottom, 480);
  EXPECT_EQ(preview.GetSelection(), (ImageRect{0, 0, 1279, 959}));
  // Preset 0 is the whole image, with right and bottom inclusive at width - 1 and height - 1.
  EXPECT_EQ(PresetSelection(0, 1280, 960), (ImageRect{0, 0, 1279, 959}));
  const ImageRect bottomRight = PresetSelection(5, 1280, 960);
  EXPECT_EQ(bottomRight, (ImageRect{640, 480, 1279, 959}));
  preview.SetSelection(bottomRight.left, bottomRight.top, bottomRight.right, bottomRight.bottom);
  EXPECT_EQ(preview.GetSelection(), bottomRight);
  EXPECT_EQ(dialog.moves, 0);  // code moves do not notify
}

// Presets 1 to 5 are quarter-area windows. Preset 1 is centred, starting at 1280 / 4 = 320 and 960
// / 4 = 240 and ending at 959, 719. Presets 2 to 5 are the four quadrants.
TEST(PresetSelection, TableOfTheSixPresets) {
  struct Case {
    int preset;
    ImageRect expected;
  } cases[] = {{0, {0, 0, 1279, 959}},   {1, {320, 240, 959, 719}}, {2, {0, 0, 639, 479}},
               {3, {640, 0, 1279, 479}}, {4, {0, 480, 639, 959}},   {5, {640, 480, 1279, 959}}};
  for (const Case& c : cases) EXPECT_EQ(PresetSelection(c.preset, 1280, 960), c.expected) << c.preset;
}

// A right edge of 2000 lies beyond the last column, 1279, so SetSelection keeps the previous
// selection instead of clamping.
TEST_F(PreviewTest, SelectionsBeyondTheDisplayAreRefused) {
  preview.SetSelection(100, 100, 199, 199);
  const ImageRect before = preview.GetSelection();
  preview.SetSelection(0, 0, 2000, 959);
  EXPECT_EQ(preview.GetSelection(), before);
  CSelectImgROI tiny;
  tiny.m_imageWidth = 1;  // a one-pixel image has no scale
  tiny.m_imageHeight = 960;
  // Even without a scale, an all-zero selection is stored and read back as given.
  tiny.SetSelection(0, 0, 0, 0);
  EXPECT_EQ(tiny.GetSelection(), (ImageRect{0, 0, 0, 0}));
}

TEST_F(PreviewTest, HitRegionsAndCursors) {
  // 200 * 640 / 1279 truncates to 100, while 599 * 640 / 1279 (about 299.7) truncates to 299, not
  // 300. Likewise 399 * 480 / 959 gives 199.
  preview.SetSelection(200, 200, 599, 399);  // control (100, 100) to (299, 199)
  ASSERT_EQ(preview.m_ctlLeft, 100);
  ASSERT_EQ(preview.m_ctlRight, 299);
  ASSERT_EQ(preview.m_ctlBottom, 199);
  // Regions 1 to 4 are the top-left, top-right, bottom-left and bottom-right corners. Regions 5 to
  // 8 are the top, bottom, left and right edges, 9 is the inside and 0 is outside. The edge probes
  // sit 3 pixels outside the frame and still hit, so the handles reach beyond it.
  struct Case {
    int x, y, region;
    CursorShape cursor;
  } cases[] = {
      {100, 100, 1, CursorShape::SizeNWSE}, {299, 100, 2, CursorShape::SizeNESW}, {100, 199, 3, CursorShape::SizeNESW},
      {299, 199, 4, CursorShape::SizeNWSE}, {200, 97, 5, CursorShape::SizeNS},    {200, 202, 6, CursorShape::SizeNS},
      {97, 150, 7, CursorShape::SizeWE},    {302, 150, 8, CursorShape::SizeWE},   {200, 150, 9, CursorShape::SizeAll},
      {20, 20, 0, CursorShape::Arrow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preview.HitRegion(c.x, c.y), c.region) << c.x << "," << c.y;
    // A move with no button pressed only sets m_cursor to the shape of the region under the
    // pointer.
    host.MouseMove(frame, c.x, c.y);
    EXPECT_EQ(preview.m_cursor, static_cast<int>(c.cursor)) << c.x << "," << c.y;
  }
}

TEST_F(PreviewTest, DraggingACornerAcrossSwapsAndKeepsDragging) {
  preview.SetSelection(200, 200, 599, 399);  // control (100, 100) to (299, 199)
  // Pressing on a handle captures the mouse to the picture, so moves beyond the control still
  // reach the preview.
  host.MouseDown(frame, 299, 199);           // bottom-right handle
  EXPECT_EQ(host.Capture(), frame);
  // The dragged bottom-right corner passes the fixed top-left corner at (100, 100). The rectangle
  // is normalised: left and top take the pointer, while right and bottom take the old corner.
  host.MouseMove(frame, 50, 60, MK_LBUTTON);  // across the top-left corner
  EXPECT_EQ(preview.m_ctlLeft, 50);
  EXPECT_EQ(preview.m_ctlTop, 60);
  EXPECT_EQ(preview.m_ctlRight, 100);
  EXPECT_EQ(preview.m_ctlBottom, 100);
  // After the swap the pointer drives the new top-left corner. If the drag went on editing right
  // and bottom, the rectangle would invert again.
  host.MouseMove(frame, 40, 30, MK_LBUTTON);  // the drag goes on with the moved corner
  EXPECT_EQ(preview.m_ctlLeft, 40);
  EXPECT_EQ(preview.m_ctlTop, 30);
  EXPECT_EQ(preview.m_ctlRight, 100);
  EXPECT_EQ(preview.m_ctlBottom, 100);
  host.MouseUp(frame, 40, 30);
  EXPECT_EQ(host.Capture(), nullptr);
  EXPECT_EQ(preview.HitRegion(40, 30), 1);  // handles follow the rectangle
  // The preview sends one notification per drag move, two here, and none for the press or the
  // release. GetSelection then scales left and top, plus the size. With 40 * 1279 / 640 = 79 and
  // 30 * 959 / 480 = 59, a width of 60 becomes 119 and a height of 70 becomes 139. So right is
  // 198, where 100 * 1279 / 640 would give 199.
  EXPECT_EQ(dialog.moves, 2);
  // Image coordinates from the control ones once the user moved the selection.
  EXPECT_EQ(preview.GetSelection(), (ImageRect{79, 59, 79 + 60 * 1279 / 640, 59 + 70 * 959 / 480}));

  // Moving the inside moves the whole rectangle, clamped at the display.
  host.MouseDown(frame, 70, 60);
  // The press at (70, 60) lies inside (40, 30)-(100, 100), so it grabs the whole rectangle. A
  // 10-pixel move shifts left from 40 to 50 and right from 100 to 110, and top and bottom
  // likewise.
  host.MouseMove(frame, 80, 70, MK_LBUTTON);
  EXPECT_EQ(preview.m_ctlLeft, 50);
  EXPECT_EQ(preview.m_ctlRight, 110);
  // A move reporting no button while dragging means the release happened elsewhere, so m_dragging
  // drops to 0 without a MouseUp.
  host.MouseMove(frame, 90, 80, 0);  // the button went up elsewhere: the drag ends
  EXPECT_EQ(preview.m_dragging, 0);
  host.MouseUp(frame, 90, 80);
}

TEST_F(PreviewTest, PaintsThePictureTheRectangleAndTheHandles) {
  // MakePreview sizes the buffer that the next SetImage fills. Here a 4 by 3 image is stretched
  // over the 640 by 480 display when painted.
  preview.MakePreview(4, 3);
  std::vector<uint8_t> grey(4 * 3, 0x40);
  FrameHead head{};
  head.mWidth = 4;
  head.mHeight = 3;
  // The Mono8 type from the format table below takes one byte per pixel, so 0x40 paints as grey
  // 0x00404040.
  head.mMediaType = 0x01080000;
  ASSERT_EQ(preview.SetImage(head, grey.data()), 0);
  // The frame runs along control x 100..299 and y 100..199. Handles sit on the corners and edge
  // midpoints, drawn white over the red frame, as at (200, 100).
  preview.SetSelection(200, 200, 599, 399);  // control (100, 100) to (299, 199)
  host.Paint(frame);
  EXPECT_EQ(Pixel(50, 50), 0x00404040u);    // the picture, scaled
  EXPECT_EQ(Pixel(200, 100), 0x00FFFFFFu);  // handle at the top edge's middle
  EXPECT_EQ(Pixel(150, 100), 0x00FF0000u);  // red frame (0x00RRGGBB)
  EXPECT_EQ(Pixel(100, 100), 0x00FFFFFFu);  // corner handle
  EXPECT_EQ(Pixel(150, 150), 0x00404040u);  // the inside shows the picture
}

TEST_F(PreviewTest, PixelFormatsAndOddWidths) {
  struct Case {
    uint32_t mediaType;
    int bytesPerPixel;
    std::vector<uint8_t> firstPixel;  // as stored
    uint32_t expected;                // 0x00RRGGBB
  } cases[] = {
      {0x02180014, 3, {10, 20, 30}, 0x000A141E},      // RGB8
      {0x02200014, 4, {10, 20, 30, 0}, 0x000A141E},   // RGBA8
      {0x02180015, 3, {10, 20, 30}, 0x001E140A},      // BGR8
      {0x02200015, 4, {10, 20, 30, 0}, 0x001E140A},   // BGRA8
      {0x01080000, 1, {77}, 0x004D4D4D},              // Mono8
  };
  // Each case writes only the first pixel of each of the two rows. Index 3 is where the second row
  // starts in the width-3 buffer, and index 4, never written, must stay 0, so rows are read
  // without padding.
  for (const Case& c : cases) {
    // Three pixels a row: the second row starts 3 pixels in, with no padding.
    preview.MakePreview(3, 2);
    std::vector<uint8_t> image(static_cast<size_t>(3 * 2 * c.bytesPerPixel), 0);
    for (int row = 0; row < 2; ++row) {
      std::copy(c.firstPixel.begin(), c.firstPixel.end(), image.begin() + row * 3 * c.bytesPerPixel);
    }
    FrameHead head{};
    head.mWidth = 3;
    head.mHeight = 2;
    head.mMediaType = c.mediaType;
    ASSERT_EQ(preview.SetImage(head, image.data()), 0) << c.mediaType;
    // RGB orders store R first, so {10, 20, 30} gives 0x0A141E. BGR orders store B first and give
    // 0x1E140A. The fourth byte of the 4-byte formats does not show up in the result. Mono8 copies
    // its byte to all three channels: 77 is 0x4D.
    EXPECT_EQ(preview.m_previewPixels[0], c.expected) << std::hex << c.mediaType;
    EXPECT_EQ(preview.m_previewPixels[3], c.expected) << std::hex << c.mediaType;
    EXPECT_EQ(preview.m_previewPixels[4], 0u) << std::hex << c.mediaType;
  }
  FrameHead other{};
  other.mWidth = 3;
  other.mHeight = 2;
  other.mMediaType = 0x01100000;
  std::vector<uint8_t> any(12);
  // A media type outside the table is refused with -1.
  EXPECT_EQ(preview.SetImage(other, any.data()), -1);
  CSelectImgROI noPreview;
  // A preview never given MakePreview returns 0 for the same refused type, so the missing buffer
  // is checked before the format.
  EXPECT_EQ(noPreview.SetImage(other, any.data()), 0);  // nothing to paint into
}

// --- the area dialog ---
class AreaDialogTest : public ::testing::Test {
 protected:
  InMemoryDialogHost host;
};

// Field 1041 shows the full width, and fields 1044 to 1047 show left, top, width and height. Width
// is right - left + 1, so 100..499 shows 400.
TEST_F(AreaDialogTest, TypedWidthAndConfirmWithoutTouching) {
  CSelectAreaDialog area(nullptr, nullptr);
  area.m_fullWidth = 1280;
  area.m_fullHeight = 960;
  area.m_initial = {100, 50, 499, 349};
  ImageRect afterWidth{};
  std::string shownWidth;
  host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
    EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1041)), "1280");
    EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1044)), "100");
    EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1046)), "400");
    // A typed width updates the preview at once: right becomes 100 + 100 - 1 = 199, with left, top
    // and bottom unchanged.
    h.TypeText(h.GetDlgItem(d, 1046), "100");
    afterWidth = area.m_preview.GetSelection();
    // Leaving an edit rewrites the fields from the selection, and the width field still reads 100.
    h.Focus(h.GetDlgItem(d, 1045));
    shownWidth = h.GetWindowText(h.GetDlgItem(d, 1046));
    h.Click(h.GetDlgItem(d, IDOK));
  });
  EXPECT_EQ(host.DialogBoxParam(CSelectAreaDialog::kResourceId, nullptr, BaseDialogProc,
                                reinterpret_cast<LPARAM>(&area)),
            IDOK);
  EXPECT_EQ(afterWidth, (ImageRect{100, 50, 199, 349}));
  EXPECT_EQ(shownWidth, "100");

  // Confirmed untouched: exactly the initial window.
  CSelectAreaDialog again(nullptr, nullptr);
  again.m_fullWidth = 1280;
  again.m_fullHeight = 960;
  // 101 does not land on a whole control pixel (101 * 640 / 1279 is about 50.5). An untouched
  // confirm still returns these values exactly, so the initial image rectangle is kept rather than
  // rebuilt from the preview.
  again.m_initial = {101, 51, 333, 277};
  // Enter ends the dialog as IDOK.
  host.QueueModalScript([](InMemoryDialogHost& h, Hwnd d) { h.PressEnter(d); });
  EXPECT_EQ(host.DialogBoxParam(CSelectAreaDialog::kResourceId, nullptr, BaseDialogProc,
                                reinterpret_cast<LPARAM>(&again)),
            IDOK);
  EXPECT_EQ(again.m_preview.GetSelection(), (ImageRect{101, 51, 333, 277}));
}

// Typing a left or top edge moves the whole selection: its width and height stay.
TEST_F(AreaDialogTest, TypedLeftAndTopMoveTheSelection) {
  CSelectAreaDialog area(nullptr, nullptr);
  area.m_fullWidth = 1280;
  area.m_fullHeight = 960;
  area.m_initial = {100, 50, 499, 349};
  ImageRect afterLeft{}, afterTop{};
  std::string shown[4];
  host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
    // Left 300 keeps the width of 400, so right becomes 300 + 400 - 1 = 699.
    h.TypeText(h.GetDlgItem(d, 1044), "300");
    afterLeft = area.m_preview.GetSelection();
    // Top 120 keeps the height of 300, so bottom becomes 120 + 300 - 1 = 419.
    h.TypeText(h.GetDlgItem(d, 1045), "120");
    afterTop = area.m_preview.GetSelection();
    h.Focus(h.GetDlgItem(d, 1046));  // leaving the top field shows the selection again
    // Ids 1044 to 1047 run consecutively: left, top, width, height.
    for (int i = 0; i < 4; ++i) shown[i] = h.GetWindowText(h.GetDlgItem(d, 1044 + i));
    h.Click(h.GetDlgItem(d, IDOK));
  });
  EXPECT_EQ(host.DialogBoxParam(CSelectAreaDialog::kResourceId, nullptr, BaseDialogProc,
                                reinterpret_cast<LPARAM>(&area)),
            IDOK);
  EXPECT_EQ(afterLeft, (ImageRect{300, 50, 699, 349}));
  EXPECT_EQ(afterTop, (ImageRect{300, 120, 699, 419}));
  EXPECT_EQ(shown[0], "300");
  EXPECT_EQ(shown[1], "120");
  EXPECT_EQ(shown[2], "400");
  EXPECT_EQ(shown[3], "300");
  EXPECT_EQ(area.m_preview.GetSelection(), (ImageRect{300, 120, 699, 419}));
}

TEST_F(AreaDialogTest, PresetsEscapeAndCloseBox) {
  CSelectAreaDialog area(nullptr, nullptr);
  area.m_fullWidth = 1280;
  area.m_fullHeight = 960;
  area.m_initial = {0, 0, 99, 99};
  std::string left, top, width, height;
  host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
    // Button 1102 applies preset 5, the bottom-right quadrant, so the fields show 640, 480, 640
    // and 480.
    h.Click(h.GetDlgItem(d, 1102));  // bottom right
    left = h.GetWindowText(h.GetDlgItem(d, 1044));
    top = h.GetWindowText(h.GetDlgItem(d, 1045));
    width = h.GetWindowText(h.GetDlgItem(d, 1046));
    height = h.GetWindowText(h.GetDlgItem(d, 1047));
    h.PressEscape(d);  // no IDCANCEL entry: still open
    EXPECT_TRUE(h.IsWindowVisible(d));
    // The close box ends the modal loop with 0, which DialogBoxParam returns.
    h.CloseBox(d);
  });
  EXPECT_EQ(host.DialogBoxParam(CSelectAreaDialog::kResourceId, nullptr, BaseDialogProc,
                                reinterpret_cast<LPARAM>(&area)),
            0);
  EXPECT_EQ(left, "640");
  EXPECT_EQ(top, "480");
  EXPECT_EQ(width, "640");
  EXPECT_EQ(height, "480");
}

// --- the resolution dialog ---
TEST(AlignResolution, TableByPixelMode) {
  // x, y, w and h go in as the offsets and sensor size. ex to eoh are the expected offsets, sensor
  // size and output size.
  struct Case {
    int mode, x, y, w, h;
    int ex, ey, ew, eh, eow, eoh;
  } cases[] = {
      {0, 3, 5, 1000, 601, 2, 4, 992, 600, 992, 600},
      {1, 3, 5, 1000, 601, 2, 4, 992, 600, 496, 300},
      {2, 0, 0, 1000, 601, 0, 0, 960, 600, 320, 200},
      {3, 0, 0, 1000, 601, 0, 0, 960, 600, 240, 150},
      {0, 0, 0, 10, 1, 0, 0, 16, 2, 16, 2},  // never below one unit
      {3, 0, 0, 63, 7, 0, 0, 64, 8, 16, 2},
      {7, 3, 5, 1000, 601, 2, 4, 1000, 601, 77, 77},  // another mode: offsets only
  };
  // For mode m in 0..3, the sensor width is rounded down to a multiple of 16 * (m + 1) and the
  // height to 2 * (m + 1), never below one unit. The output is the size divided by m + 1. Mode 2
  // gives 1000 to 960, 601 to 600 and an output of 320 by 200. Mode 3 lifts 63 to 64 and 7 to 8.
  // Modes 0 and 1 round offsets down to even; mode 7 changes only the offsets.
  for (const Case& c : cases) {
    ResolutionEntry e{};
    e.mDecimation = c.mode;
    e.mOffsetX = c.x;
    e.mOffsetY = c.y;
    e.mSensorWidth = c.w;
    e.mSensorHeight = c.h;
    // The output size is preset to 77 to show which modes overwrite it; mode 7 leaves it as it is.
    e.mWidth = e.mHeight = 77;
    AlignResolution(&e);
    EXPECT_EQ(e.mOffsetX, c.ex) << c.mode;
    EXPECT_EQ(e.mOffsetY, c.ey) << c.mode;
    EXPECT_EQ(e.mSensorWidth, c.ew) << c.mode;
    EXPECT_EQ(e.mSensorHeight, c.eh) << c.mode;
    EXPECT_EQ(e.mWidth, c.eow) << c.mode;
    EXPECT_EQ(e.mHeight, c.eoh) << c.mode;
  }
}

class ResolutionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzt::ScriptedFacts f = qzt::StandardFacts();
    // Bit 0 alone leaves the pixel-mode combo with just "No Zoom" and "Zoom 1/2".
    f.sensor.mDecimationModes = 0x1;  // half only
    // Enables hardware scaling, which makes the 1109 check box enabled.
    f.capability.mCarried108 = 1;     // hardware scaling
    device = std::make_shared<qzt::ScriptedCameraDevice>(f);
    cam = std::make_unique<CameraControl>(&registry);
    // The dialog reads the sensor size and pixel modes from this initialised camera; StandardFacts
    // gives 1280 by 960.
    ASSERT_EQ(cam->CameraInit(device), 0);
  }
  void TearDown() override { cam->CameraUninit(); }
  // Queues the user script to run inside the modal loop, then returns the code the dialog ended
  // with.
  intptr_t Run(CSelectResRectDialog& dialog, std::function<void(InMemoryDialogHost&, Hwnd)> user) {
    host.QueueModalScript(std::move(user));
    return host.DialogBoxParam(CSelectResRectDialog::kResourceId, nullptr, BaseDialogProc,
                               reinterpret_cast<LPARAM>(&dialog));
  }

  // Declared before the camera members, so these outlive the camera, which is destroyed first.
  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  InMemoryDialogHost host;
  std::shared_ptr<qzt::ScriptedCameraDevice> device;
  std::unique_ptr<CameraControl> cam;
};

TEST_F(ResolutionDialogTest, FullSensorRegionSurvivesTheNextUpdate) {
  CSelectResRectDialog dialog(nullptr, cam.get());
  std::vector<std::string> modes;
  ASSERT_EQ(Run(dialog,
                [&](InMemoryDialogHost& h, Hwnd d) {
                  // Fields 1104 and 1105 show the sensor width and height, 1108 is the pixel-mode
                  // combo and 1062 the preset resolution combo.
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1104)), "1280");
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1105)), "960");
                  Hwnd combo = h.GetDlgItem(d, 1108);
                  for (int i = 0; i < h.ComboGetCount(combo); ++i) modes.push_back(h.ComboGetItemText(combo, i));
                  EXPECT_EQ(h.ComboGetCurSel(combo), 0);
                  EXPECT_EQ(h.ComboGetCurSel(h.GetDlgItem(d, 1062)), 0);
                  EXPECT_EQ(dialog.m_preview.GetSelection(), (ImageRect{0, 0, 1279, 959}));
                  // Reselecting the current mode recomputes from the preview selection. The
                  // inclusive 1279 by 959 selection must still yield 1280 by 960, not one pixel
                  // less.
                  h.SelectComboItem(combo, 0);  // an update from the selection
                  h.Click(h.GetDlgItem(d, IDOK));
                }),
            IDOK);
  EXPECT_EQ(modes, (std::vector<std::string>{"No Zoom", "Zoom 1/2"}));
  // The full-sensor region ends with mIndex 255 and, under No Zoom, an output equal to the sensor
  // size.
  EXPECT_EQ(dialog.m_result.mIndex, 255);
  EXPECT_EQ(dialog.m_result.mSensorWidth, 1280);
  EXPECT_EQ(dialog.m_result.mSensorHeight, 960);
  EXPECT_EQ(dialog.m_result.mWidth, 1280);
  EXPECT_EQ(dialog.m_result.mHeight, 960);
}

TEST_F(ResolutionDialogTest, PixelModeAlignsTheTypedRegion) {
  CSelectResRectDialog dialog(nullptr, cam.get());
  ASSERT_EQ(Run(dialog,
                [&](InMemoryDialogHost& h, Hwnd d) {
                  // In mode 1/2 the width unit is 32 and the height unit is 4.
                  h.SelectComboItem(h.GetDlgItem(d, 1108), 1);  // 1/2
                  h.TypeText(h.GetDlgItem(d, 1046), "1000");
                  h.TypeText(h.GetDlgItem(d, 1047), "601");
                  h.Focus(h.GetDlgItem(d, 1044));  // leaving the field updates from the selection
                  // As in the AlignResolution table, 1000 becomes 992 and 601 becomes 600. The
                  // output, halved to 496 by 300, shows in 1106 and 1107, and the width field is
                  // rewritten as 992.
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1106)), "496");
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1107)), "300");
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1046)), "992");
                  h.PressEnter(d);
                }),
            IDOK);
  EXPECT_EQ(dialog.m_result.mDecimation, 1);
  EXPECT_EQ(dialog.m_result.mSensorWidth, 992);
  EXPECT_EQ(dialog.m_result.mSensorHeight, 600);
  EXPECT_EQ(dialog.m_result.mWidth, 496);
  EXPECT_EQ(dialog.m_result.mHeight, 300);
}

TEST_F(ResolutionDialogTest, TypedOffsetsMoveTheRegionAndKeepItsSize) {
  CSelectResRectDialog dialog(nullptr, cam.get());
  ASSERT_EQ(Run(dialog,
                [&](InMemoryDialogHost& h, Hwnd d) {
                  h.TypeText(h.GetDlgItem(d, 1046), "640");
                  h.TypeText(h.GetDlgItem(d, 1047), "480");
                  // Offsets typed after the size move the region and keep 640 by 480. 200 and 100
                  // are already even, so alignment leaves them.
                  h.TypeText(h.GetDlgItem(d, 1044), "200");
                  h.TypeText(h.GetDlgItem(d, 1045), "100");
                  h.Focus(h.GetDlgItem(d, 1046));  // leaving the field updates from the selection
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1044)), "200");
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1045)), "100");
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1046)), "640");
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1047)), "480");
                  h.PressEnter(d);
                }),
            IDOK);
  EXPECT_EQ(dialog.m_result.mOffsetX, 200);
  EXPECT_EQ(dialog.m_result.mOffsetY, 100);
  EXPECT_EQ(dialog.m_result.mSensorWidth, 640);
  EXPECT_EQ(dialog.m_result.mSensorHeight, 480);
}

TEST_F(ResolutionDialogTest, PresetResolutionAndScalingBoxes) {
  CSelectResRectDialog dialog(nullptr, cam.get());
  ASSERT_EQ(Run(dialog,
                [&](InMemoryDialogHost& h, Hwnd d) {
                  EXPECT_TRUE(h.IsWindowEnabled(h.GetDlgItem(d, 1109)));
                  // Preset entry 1 also switches the mode combo to index 1, so field 1106 shows
                  // the 1280 sensor width halved to 640.
                  h.SelectComboItem(h.GetDlgItem(d, 1062), 1);  // "640X480" by decimation
                  EXPECT_EQ(h.ComboGetCurSel(h.GetDlgItem(d, 1108)), 1);
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1106)), "640");
                  // Hardware scaling: typed sizes rounded down to even numbers.
                  h.TypeText(h.GetDlgItem(d, 1111), "321");
                  h.TypeText(h.GetDlgItem(d, 1114), "241");
                  // Checking 1109 applies the typed hardware scaling sizes rounded down to even:
                  // 321 becomes 320 and 241 becomes 240.
                  h.Click(h.GetDlgItem(d, 1109));
                  h.Focus(h.GetDlgItem(d, 1114));  // into the field and out: it shows the even value
                  h.Focus(h.GetDlgItem(d, 1044));
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1114)), "240");
                  // Software scaling on, then off again.
                  h.TypeText(h.GetDlgItem(d, 1113), "101");
                  h.TypeText(h.GetDlgItem(d, 1112), "99");
                  // Software scaling takes its width from 1113 and its height from 1112, each
                  // rounded down to even: 101 becomes 100 and 99 becomes 98.
                  h.Click(h.GetDlgItem(d, 1110));
                  EXPECT_EQ(dialog.m_result.mResizeWidth, 100);
                  EXPECT_EQ(dialog.m_result.mResizeHeight, 98);
                  // Unchecking 1110 returns mResizeWidth and mResizeHeight to 0.
                  h.Click(h.GetDlgItem(d, 1110));
                  h.PressEnter(d);
                }),
            IDOK);
  // With the preset, mIndex still ends at 255, and the hardware scaling of 320 by 240 survives
  // Enter.
  EXPECT_EQ(dialog.m_result.mIndex, 255);
  EXPECT_EQ(dialog.m_result.mDecimation, 1);
  EXPECT_EQ(dialog.m_result.mHwScaleWidth, 320);
  EXPECT_EQ(dialog.m_result.mHwScaleHeight, 240);
  EXPECT_EQ(dialog.m_result.mResizeWidth, 0);
  EXPECT_EQ(dialog.m_result.mResizeHeight, 0);
}

TEST_F(ResolutionDialogTest, WithoutAReadyCameraTheDialogStaysEmpty) {
  // This camera is never initialised. The dialog leaves its size fields and mode combo empty and
  // still closes with IDOK.
  CameraControl closed(&registry);
  CSelectResRectDialog dialog(nullptr, &closed);
  EXPECT_EQ(Run(dialog,
                [&](InMemoryDialogHost& h, Hwnd d) {
                  EXPECT_EQ(h.GetWindowText(h.GetDlgItem(d, 1104)), "");
                  EXPECT_EQ(h.ComboGetCount(h.GetDlgItem(d, 1108)), 0);
                  h.PressEnter(d);
                }),
            IDOK);
}

}  // namespace
