// The camera display: letterbox and source rectangles of the presenter, the
// conversion to 32-bit pixels, overlays through the surface's device context and
// straight into images, recovery after failed presents and lost surfaces, and
// snapshots through CameraSaveImage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "camera/media_types.h"
#include "control/camera_control.h"
#include "control/debug_trace.h"
#include "platform/ddraw/headless_target.h"
#include "platform/debugout/debug_out.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/external_tool.h"

namespace {

using qz::ddraw::HeadlessTarget;
using qz::gdi::Rect;

// Expected read-back colour of the AE window frame; kCyan is that of the WB window frame.
constexpr uint32_t kYellow = 0xFFFF00;  // as 0x00RRGGBB pixels
constexpr uint32_t kCyan = 0x00FFFF;

// Worked cases: 1280 x 1024 in 1000 x 500 scales to the height and is about 625 wide, centred at
// 187..813; in 1000 x 1000 it is 800 high at 100..900; a client offset shifts the result by the
// same 50 and 20; an empty client rect gives an empty destination.
TEST(Display, KeepAspectLetterboxesTheWholeImage) {
  struct Case {
    Rect client;
    int w, h;
    Rect dest;
  };
  const Case cases[] = {
      {{0, 0, 1000, 500}, 1280, 1024, {187, 0, 813, 500}},   // fills the height
      {{0, 0, 1000, 1000}, 1280, 1024, {0, 100, 1000, 900}},  // fills the width
      {{50, 20, 1050, 520}, 1280, 1024, {237, 20, 863, 520}},  // screen offset kept
      {{0, 0, 0, 0}, 1280, 1024, {0, 0, 0, 0}},               // no area: no division
  };
  for (const auto& c : cases) {
    HeadlessTarget target(c.client);
    Display d;
    ASSERT_EQ(d.Init(), 0);
    ASSERT_EQ(d.SetWindow(&target, c.w, c.h), 0);
    d.SetKeepAspect(true);
    EXPECT_EQ(d.DestRect(), c.dest);
    // With the aspect kept, the source is always the whole image; only the destination shrinks.
    EXPECT_EQ(d.SourceRect(), (Rect{0, 0, c.w, c.h}));
  }
}

TEST(Display, WithoutKeepAspectTheImageIsShownPixelForPixel) {
  HeadlessTarget target({0, 0, 300, 200});
  Display d;
  ASSERT_EQ(d.Init(), 0);
  // Larger than the window: its top-left part, cut to the window.
  ASSERT_EQ(d.SetWindow(&target, 640, 480), 0);
  // Source and destination are both the window-sized corner, and FitFlag is false because the
  // image exceeds the window.
  EXPECT_EQ(d.SourceRect(), (Rect{0, 0, 300, 200}));
  EXPECT_EQ(d.DestRect(), (Rect{0, 0, 300, 200}));
  EXPECT_FALSE(d.FitFlag());
  // Smaller: at its own size from the window's corner.
  ASSERT_EQ(d.SetWindow(&target, 120, 90), 0);
  EXPECT_EQ(d.SourceRect(), (Rect{0, 0, 120, 90}));
  EXPECT_EQ(d.DestRect(), (Rect{0, 0, 120, 90}));
  // FitFlag turns true once the image fits inside the window.
  EXPECT_TRUE(d.FitFlag());
  // A window grown past a large image still shows it unscaled.
  ASSERT_EQ(d.SetWindow(&target, 640, 480), 0);
  // The client rect changes after SetWindow, and DisplayFrame re-reads it: the 640-wide image is
  // now cut at 500 rather than 300.
  target.SetClientRect({0, 0, 500, 400});
  ASSERT_EQ(d.DisplayFrame(), 0);
  EXPECT_EQ(d.SourceRect().Width(), 500);
  EXPECT_EQ(d.DestRect().Width(), 500);
}

TEST(Display, ASmallerPictureAreaLeavesNoOldImageInTheNewMargins) {
  // The window keeps its size; the image changes shape, so the letterboxed area
  // moves from a square in the middle to a band across the window.
  HeadlessTarget target({0, 0, 200, 100});
  Display d;
  ASSERT_EQ(d.Init(), 0);
  d.SetKeepAspect(true);
  // Each call rebinds the window for the new image size, fills a 32-bit surface of one colour with
  // a stride of w x 4 bytes, and presents it.
  const auto show = [&](int w, int h, uint32_t colour) {
    ASSERT_EQ(d.SetWindow(&target, w, h), 0);
    const std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colour);
    ASSERT_EQ(d.CopyToSurface(reinterpret_cast<const uint8_t*>(pixels.data()), w * 4), 0);
    ASSERT_EQ(d.DisplayFrame(), 0);
  };
  show(100, 100, 0x00FF0000u);  // red square at x 50..150
  ASSERT_EQ(d.DestRect(), (Rect{50, 0, 150, 100}));
  show(200, 50, 0x000000FFu);  // blue band at y 25..75
  ASSERT_EQ(d.DestRect(), (Rect{0, 25, 200, 75}));
  // The probed points include one inside the old red square but outside the new band, one in the
  // bottom margin and one in the corner; all must read white, so the margins are repainted rather
  // than left with the previous picture.
  const HeadlessTarget::Picture p = target.LastPicture();
  ASSERT_EQ(p.width, 200);
  EXPECT_EQ(p.At(100, 50), 0x0000FFu);
  for (const auto& [x, y] : {std::pair{100, 10}, std::pair{60, 90}, std::pair{0, 0}}) {
    EXPECT_EQ(p.At(x, y), 0xFFFFFFu) << x << "," << y;
  }
}

// A null window fails with -1 both before and after a window was bound; after it, the presenter
// has no surface, so presenting and copying fail too.
TEST(Display, ANullWindowReleasesTheSurface) {
  HeadlessTarget target({0, 0, 100, 100});
  Display d;
  ASSERT_EQ(d.Init(), 0);
  EXPECT_EQ(d.SetWindow(nullptr, 10, 10), -1);
  ASSERT_EQ(d.SetWindow(&target, 10, 10), 0);
  EXPECT_EQ(d.SetWindow(nullptr, 10, 10), -1);
  EXPECT_EQ(d.DisplayFrame(), -1);
  // 400 bytes is a 10 x 10 image at 4 bytes per pixel with a stride of 40.
  EXPECT_EQ(d.CopyToSurface(std::vector<uint8_t>(400).data(), 40), -1);
}

// SetUp initialises the control on the scripted device and enables tracing so the capturing sink
// records messages; TearDown disables it again.
class CameraDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cam->CameraInit(device), 0);
    DebugTraceEnabled = 1;
  }
  void TearDown() override { DebugTraceEnabled = 0; }

  // mDataBytes is set to exactly w x h x bytesPerPixel, the smallest size the control accepts.
  FrameHead Head(int w, int h, uint32_t type, int bytesPerPixel) {
    FrameHead head{};
    head.mWidth = w;
    head.mHeight = h;
    head.mMediaType = type;
    head.mDataBytes = w * h * bytesPerPixel;
    return head;
  }

  // Members are built in declaration order and destroyed in reverse, so the control, which holds a
  // pointer to the registry, goes before it.
  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  std::shared_ptr<qzt::ScriptedCameraDevice> device = std::make_shared<qzt::ScriptedCameraDevice>();
  std::unique_ptr<CameraControl> cam = std::make_unique<CameraControl>(&registry);
  qz::debugout::CapturingSink trace;
};

TEST_F(CameraDisplayTest, Mono8IsShownGreyAndBgr8WithoutReordering) {
  HeadlessTarget target({0, 0, 64, 48});
  ASSERT_EQ(cam->CameraSetDisplayWindow(&target), 0);
  std::vector<uint8_t> mono(64 * 48);
  // Multiplying by 7 makes neighbouring pixels differ, so a wrong offset shows.
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<uint8_t>(i * 7);
  FrameHead head = Head(64, 48, CAMERA_MEDIA_TYPE_MONO8, 1);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  auto pic = target.LastPicture();
  ASSERT_EQ(pic.width, 64);
  const uint8_t v = mono[5 * 64 + 9];
  // Grey is the mono value repeated in all three channels, e.g. 0x40 becomes 0x404040.
  EXPECT_EQ(pic.At(9, 5), v * 0x010101u);

  std::vector<uint8_t> bgr(64 * 48 * 3);
  for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 13 + 1);
  head = Head(64, 48, CAMERA_MEDIA_TYPE_BGR8, 3);
  ASSERT_EQ(cam->CameraDisplayFrame(bgr.data(), &head), 0);
  pic = target.LastPicture();
  const uint8_t* p = &bgr[(5 * 64 + 9) * 3];
  EXPECT_EQ(pic.At(9, 5), static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16));  // blue byte stays first
  // The same bytes read as RGB8 must come out with red and blue swapped relative to the BGR8
  // picture.
  std::vector<uint8_t> rgb(bgr);
  head = Head(64, 48, CAMERA_MEDIA_TYPE_RGB8, 3);
  ASSERT_EQ(cam->CameraDisplayFrame(rgb.data(), &head), 0);
  EXPECT_EQ(target.LastPicture().At(9, 5), static_cast<uint32_t>(p[2] | p[1] << 8 | p[0] << 16));
}

TEST(ConvertForDisplay, EveryInputFormatMatchesThePixelRuleWhateverTheLength) {
  // The conversion runs whole vectors of pixels and finishes one by one: lengths from
  // one pixel to past several vectors, starting at odd addresses, must give the per-pixel
  // rule everywhere and write nothing past the image.
  struct Format {
    uint32_t type;
    int bytes;
    uint32_t (*pixel)(const uint8_t*);
  };
  const Format formats[] = {
      {CAMERA_MEDIA_TYPE_MONO8, 1, [](const uint8_t* p) { return p[0] * 0x010101u; }},
      {CAMERA_MEDIA_TYPE_BGR8, 3, [](const uint8_t* p) { return uint32_t{p[0]} | p[1] << 8 | p[2] << 16; }},
      {CAMERA_MEDIA_TYPE_RGB8, 3, [](const uint8_t* p) { return uint32_t{p[2]} | p[1] << 8 | p[0] << 16; }},
      {CAMERA_MEDIA_TYPE_BGRA8, 4,
       [](const uint8_t* p) { return uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }},
      {CAMERA_MEDIA_TYPE_RGBA8, 4,
       [](const uint8_t* p) { return uint32_t{p[2]} | p[1] << 8 | p[0] << 16 | uint32_t{p[3]} << 24; }},
  };
  for (const Format& f : formats) {
    for (int width = 1; width <= 70; ++width) {
      // Offset 1 starts the source at an odd address, so the vector loads are unaligned.
      for (int offset : {0, 1}) {
        SCOPED_TRACE(testing::Message() << std::hex << f.type << std::dec << " width " << width << " offset " << offset);
        const int height = 3;
        const size_t pixels = static_cast<size_t>(width) * height;
        std::vector<uint8_t> image(pixels * f.bytes + offset);
        // A varying byte pattern makes any channel swap or misplaced pixel visible.
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
        // Four guard pixels past the image hold a marker value; they must still hold it
        // afterwards, as checked after the pixel loop.
        std::vector<uint32_t> out(pixels + 4, 0xDEADBEEFu);
        FrameHead head{};
        head.mWidth = width;
        head.mHeight = height;
        head.mMediaType = f.type;
        CameraControl::ConvertForDisplay(reinterpret_cast<uint8_t*>(out.data()), image.data() + offset, head);
        for (size_t i = 0; i < pixels; ++i) {
          ASSERT_EQ(out[i], f.pixel(image.data() + offset + i * f.bytes)) << "pixel " << i;
        }
        for (size_t i = pixels; i < out.size(); ++i) ASSERT_EQ(out[i], 0xDEADBEEFu) << "written past the image";
      }
    }
  }
}

TEST_F(CameraDisplayTest, OverlaysAreDrawnOverTheFrameAndClippedAtTheSurface) {
  HeadlessTarget target({0, 0, 64, 48});
  ASSERT_EQ(cam->CameraSetDisplayWindow(&target), 0);
  {
    // The parameter is changed under the same state lock the control takes.
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
    CameraControlInternals::Parameters(*cam).mAeWindowShown = 1;  // no window set: the whole image
  }
  // Overlay colours read back with the low byte as red, so 0x0000FF is drawn as 0xFF0000.
  ASSERT_EQ(cam->CameraSetCrossLine(0, 20, 10, 0x0000FF, 1), 0);  // red
  ASSERT_EQ(cam->CameraSetCrossLine(1, 0, 30, 0x00FF00, 1), 0);   // x = 0: not drawn
  std::vector<uint8_t> mono(64 * 48, 0);
  FrameHead head = Head(64, 48, CAMERA_MEDIA_TYPE_MONO8, 1);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  auto pic = target.LastPicture();
  // Unscaled: pen width 2 x (1 + 0.5) = 3.
  EXPECT_EQ(pic.At(40, 10), 0xFF0000u);
  EXPECT_EQ(pic.At(20, 40), 0xFF0000u);
  // Row 30 belongs to cross 1, which is not drawn, so it stays black.
  EXPECT_EQ(pic.At(40, 30), 0u);
  // The whole-image AE window runs along the first and last rows and columns.
  EXPECT_EQ(pic.At(40, 0), kYellow);
  EXPECT_EQ(pic.At(40, 47), kYellow);
  EXPECT_EQ(pic.At(0, 30), kYellow);
  EXPECT_EQ(pic.At(63, 30), kYellow);
  // The centre lies inside the AE frame and is left black.
  EXPECT_EQ(pic.At(32, 24), 0u);
}

// Two failed blits cover the present and its retry. The frame call still returns 0, logs both
// trace lines and replaces the presenter; the next frame is then presented through the new one.
TEST_F(CameraDisplayTest, AFailedPresentTracesAndTheNextFrameComesThroughANewPresenter) {
  HeadlessTarget target({0, 0, 32, 32});
  ASSERT_EQ(cam->CameraSetDisplayWindow(&target), 0);
  Display* first = cam->GetDisplay();
  std::vector<uint8_t> mono(32 * 32, 0x40);
  FrameHead head = Head(32, 32, CAMERA_MEDIA_TYPE_MONO8, 1);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  EXPECT_FALSE(trace.Contains("DisplayFrame 0 err\n"));
  target.FailNextBlits(qz::ddraw::DDERR_GENERIC, 2);  // the present and its retry
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  EXPECT_TRUE(trace.Contains("DisplayFrame 0 err\n"));
  EXPECT_TRUE(trace.Contains(" !!!!!!DisplayFrame err!!!\n"));
  // Only the presenter pointer is compared: a different pointer shows the old presenter was
  // replaced.
  EXPECT_NE(cam->GetDisplay(), first);
  const auto before = target.Presents();
  std::fill(mono.begin(), mono.end(), 0x80);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  EXPECT_GT(target.Presents(), before);
  // The new presenter shows the new 0x80 frame, so no stale content survives the replacement.
  EXPECT_EQ(target.LastPicture().At(5, 5), 0x808080u);
}

TEST_F(CameraDisplayTest, LostSurfacesAndRefusedLocksAreRestoredWithinTheFrame) {
  HeadlessTarget target({0, 0, 32, 32});
  ASSERT_EQ(cam->CameraSetDisplayWindow(&target), 0);
  std::vector<uint8_t> mono(32 * 32, 0x22);
  FrameHead head = Head(32, 32, CAMERA_MEDIA_TYPE_MONO8, 1);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  Display* presenter = cam->GetDisplay();

  // Both surfaces are lost at once; the same DisplayFrame call restores them and still presents
  // the new frame.
  target.LoseSurfaces();  // the off-screen surface and the primary
  std::fill(mono.begin(), mono.end(), 0x33);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  EXPECT_EQ(cam->GetDisplay(), presenter);  // recovered without a new presenter
  EXPECT_EQ(target.LastPicture().At(1, 1), 0x333333u);

  // A refused lock is traced under the lock routine's name, yet the frame arrives, so the lock is
  // retried within the same call.
  target.FailNextLocks(qz::ddraw::E_INVALIDARG);
  std::fill(mono.begin(), mono.end(), 0x44);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  EXPECT_TRUE(trace.Contains("Display::DirectXLockSurface"));
  EXPECT_EQ(target.LastPicture().At(1, 1), 0x444444u);

  // A primary that cannot be restored: the frame fails and a new presenter follows.
  target.FailNextBlits(qz::ddraw::DDERR_SURFACELOST);
  target.FailNextRestores(qz::ddraw::DDERR_GENERIC);
  ASSERT_EQ(cam->CameraDisplayFrame(mono.data(), &head), 0);
  // The failed restore is traced, and the control drops the presenter as it does after a failed
  // present.
  EXPECT_TRUE(trace.Contains("IDirectDrawSurface2_Restore err\n"));
  EXPECT_NE(cam->GetDisplay(), presenter);
}

TEST_F(CameraDisplayTest, RefusesShortDataAndWorksWithoutAPresenter) {
  std::vector<uint8_t> img(16 * 16 * 3);
  FrameHead head = Head(16, 16, CAMERA_MEDIA_TYPE_BGR8, 3);
  // Without a presenter the frame is accepted with 0 and only a trace line records it.
  EXPECT_EQ(cam->CameraDisplayFrame(img.data(), &head), 0);  // no presenter yet
  EXPECT_TRUE(trace.Contains("Display class no create\n"));
  HeadlessTarget target({0, 0, 16, 16});
  ASSERT_EQ(cam->CameraSetDisplayWindow(&target), 0);
  // One byte short of w x h x 3 is refused with -6, as are a zero width and null data.
  head.mDataBytes = 16 * 16 * 3 - 1;
  EXPECT_EQ(cam->CameraDisplayFrame(img.data(), &head), -6);
  head = Head(0, 16, CAMERA_MEDIA_TYPE_BGR8, 3);
  EXPECT_EQ(cam->CameraDisplayFrame(img.data(), &head), -6);
  EXPECT_EQ(cam->CameraDisplayFrame(nullptr, &head), -6);
  // A control that was never initialised refuses a window with -5.
  CameraControl fresh(&registry);
  EXPECT_EQ(fresh.CameraSetDisplayWindow(&target), -5);
  EXPECT_EQ(cam->CameraSetDisplayWindow(nullptr), -1);
  // Presenter creation failures.
  qz::ddraw::DirectDraw::FailNextCreations(qz::ddraw::DDERR_GENERIC);
  EXPECT_EQ(cam->CameraSetDisplayWindow(&target), -1);
  target.FailNextSurfaceCreations(qz::ddraw::DDERR_OUTOFMEMORY);
  EXPECT_EQ(cam->CameraSetDisplayWindow(&target), -1);
}

// The overlay is drawn straight into the caller's buffer; cross lines are drawn rows first, then
// columns, so at a crossing the column's colour wins.
TEST_F(CameraDisplayTest, DrawOverlayWritesRowsThenColumnsInTheImagesOwnOrder) {
  {
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
    CameraControlInternals::Parameters(*cam).mWbWindowShown = 1;  // whole image
  }
  // With colour 0x000000FF the low byte lands in the red channel whatever the byte order: the
  // first byte for RGB8, the third for BGRA8.
  ASSERT_EQ(cam->CameraSetCrossLine(0, 3, 2, 0x000000FF, 1), 0);  // red row 2, column 3
  ASSERT_EQ(cam->CameraSetCrossLine(1, 5, 4, 0x00FF0000, 1), 0);  // blue row 4, column 5
  ASSERT_EQ(cam->CameraSetCrossLine(2, 8, 1, 0x0000FF00, 1), 0);  // x = w: not drawn
  struct Case {
    uint32_t type;
    int p;
    bool bgr;
  };
  for (const Case& c : {Case{CAMERA_MEDIA_TYPE_RGB8, 3, false}, Case{CAMERA_MEDIA_TYPE_BGRA8, 4, true}}) {
    std::vector<uint8_t> img(8 * 6 * c.p, 0);
    FrameHead head = Head(8, 6, c.type, c.p);
    ASSERT_EQ(cam->CameraDrawOverlay(img.data(), &head), 0);
    // px reads a pixel back as 0x00RRGGBB, taking the byte order of the media type into account.
    auto px = [&](int x, int y) {
      const uint8_t* q = &img[(y * 8 + x) * c.p];
      return c.bgr ? uint32_t(q[2] << 16 | q[1] << 8 | q[0]) : uint32_t(q[0] << 16 | q[1] << 8 | q[2]);
    };
    EXPECT_EQ(px(1, 2), 0xFF0000u);  // red row
    EXPECT_EQ(px(5, 2), 0x0000FFu);  // the blue column wins over the red row
    EXPECT_EQ(px(3, 4), 0xFF0000u);  // the red column wins over the blue row
    EXPECT_EQ(px(2, 3), 0u);
    EXPECT_EQ(px(2, 0), kCyan);      // WB frame along every edge
    EXPECT_EQ(px(2, 5), kCyan);
    EXPECT_EQ(px(7, 3), kCyan);
  }
  // Mono images get no overlay: the call succeeds and leaves every byte as it was.
  std::vector<uint8_t> mono(48, 7);
  FrameHead head = Head(8, 6, CAMERA_MEDIA_TYPE_MONO8, 1);
  EXPECT_EQ(cam->CameraDrawOverlay(mono.data(), &head), 0);
  EXPECT_EQ(mono, std::vector<uint8_t>(48, 7));
  // mDataBytes of 10 is far below 8 x 6 x 3, so the call is refused with -6 before anything is
  // written.
  std::vector<uint8_t> shortImage(10);
  head = Head(8, 6, CAMERA_MEDIA_TYPE_RGB8, 3);
  head.mDataBytes = 10;
  EXPECT_EQ(cam->CameraDrawOverlay(shortImage.data(), &head), -6);
}

class CameraSaveImageTest : public CameraDisplayTest {
 protected:
  // Snapshots go into the temporary config home, which the fixture owns.
  std::string Dir() { return home.Path(); }
};

TEST_F(CameraSaveImageTest, RawBmpAndRefusals) {
  std::vector<uint8_t> bayer(6 * 4);
  for (size_t i = 0; i < bayer.size(); ++i) bayer[i] = static_cast<uint8_t>(i);
  FrameHead head = Head(6, 4, CAMERA_MEDIA_TYPE_BAYGR8, 1);
  // The extension is appended to the given path, and a Bayer frame saved as raw is written byte
  // for byte.
  ASSERT_EQ(cam->CameraSaveImage((Dir() + "/snap").c_str(), bayer.data(), &head, CAMERA_FILE_RAW, 0), 0);
  std::ifstream in(Dir() + "/snap.raw", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), bayer);

  std::vector<uint8_t> rgb(6 * 4 * 3, 9);
  FrameHead rgbHead = Head(6, 4, CAMERA_MEDIA_TYPE_RGB8, 3);
  // Raw output is refused for an RGB8 frame, file type 3 is refused without creating a file, and
  // null or short data is refused with -6.
  EXPECT_EQ(cam->CameraSaveImage((Dir() + "/c").c_str(), rgb.data(), &rgbHead, CAMERA_FILE_RAW, 0), -6);
  EXPECT_EQ(cam->CameraSaveImage((Dir() + "/t3").c_str(), rgb.data(), &rgbHead, 3, 0), -6);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/t3.bmp"));
  EXPECT_EQ(cam->CameraSaveImage((Dir() + "/n").c_str(), nullptr, &rgbHead, CAMERA_FILE_BMP, 0), -6);
  rgbHead.mDataBytes = 6 * 4 * 3 - 1;
  EXPECT_EQ(cam->CameraSaveImage((Dir() + "/s").c_str(), rgb.data(), &rgbHead, CAMERA_FILE_BMP, 0), -6);
  rgbHead.mDataBytes = 6 * 4 * 3;
  // BMP, PNG and JPG each succeed and add their own extension.
  ASSERT_EQ(cam->CameraSaveImage((Dir() + "/b").c_str(), rgb.data(), &rgbHead, CAMERA_FILE_BMP, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(Dir() + "/b.bmp"));
  ASSERT_EQ(cam->CameraSaveImage((Dir() + "/p").c_str(), rgb.data(), &rgbHead, CAMERA_FILE_PNG, 0), 0);
  ASSERT_EQ(cam->CameraSaveImage((Dir() + "/j").c_str(), rgb.data(), &rgbHead, CAMERA_FILE_JPG, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(Dir() + "/p.png"));
  EXPECT_TRUE(std::filesystem::exists(Dir() + "/j.jpg"));
  // A raw file that cannot be created is reported, not taken for success.
  EXPECT_EQ(cam->CameraSaveImage((Dir() + "/missing/x").c_str(), bayer.data(), &head, CAMERA_FILE_RAW, 0), -13);
}

TEST_F(CameraSaveImageTest, UninitClosesTheRecordingSlotsWriterIntoAPlayableFile) {
  // An 8 x 8 writer at 10 frames per second gets two frames with a 24-byte stride, which is 8
  // pixels x 3 bytes.
  auto writer = std::make_unique<qz::avi::AviWriter>();
  ASSERT_EQ(writer->Open(Dir() + "/rec.avi", 8, 8, 10.0), 0);
  std::vector<uint8_t> frame(8 * 8 * 3, 100);
  ASSERT_EQ(writer->AddFrame(frame.data(), 24), 0);
  ASSERT_EQ(writer->AddFrame(frame.data(), 24), 0);
  // The writer is moved into the control, and CameraUninit both closes it and empties the slot.
  cam->SetRecordingWriter(std::move(writer));
  ASSERT_EQ(cam->CameraUninit(), 0);
  EXPECT_EQ(cam->RecordingWriter(), nullptr);
  // ffprobe must count exactly two readable frames, which shows the file was finalised on uninit.
  auto r = qz::testing::RunTool("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " +
                                qz::testing::ShellQuote(Dir() + "/rec.avi"));
  EXPECT_EQ(r.out, "2\n");
}

}  // namespace
