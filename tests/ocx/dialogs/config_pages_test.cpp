// The ten pages of the configuration dialog on the in-memory dialog host, each on a
// scripted camera: what a refresh shows, what typing, clicking, dragging and picking
// send to the camera, and the faults mended (ranges without span, the lens thumb, PWM
// and combo refusals, whole UTF-8 characters in names, address texts, LUT files).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/gige/gige_net_info.h"
#include "camera/media_types.h"
#include "control/camera_control.h"
#include "ocx/dialogs/awb_setting_page.h"
#include "ocx/dialogs/cross_line_page.h"
#include "ocx/dialogs/dev_info_page.h"
#include "ocx/dialogs/exp_ctl_page.h"
#include "ocx/dialogs/gamma_ctl_page.h"
#include "ocx/dialogs/gige_camera_setting_page.h"
#include "ocx/dialogs/image_setting_page.h"
#include "ocx/dialogs/resolution_page.h"
#include "ocx/dialogs/special_setting_page.h"
#include "ocx/dialogs/video_out_setting_page.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"
#include "tests/fixtures/scoped_temp_dir.h"

using namespace qz::dialog;
using testing::ElementsAre;

namespace {

// A scripted camera that also has the generic parameters of the special page: a lens,
// channels and a cooler, each present or not.
class ExtendedDevice : public qzt::ScriptedCameraDevice {
 public:
  using ScriptedCameraDevice::ScriptedCameraDevice;
  // Switches read by GetExtParam; set through the rig's prepareDevice hook before CameraInit, or
  // through prepare after it.
  bool hasLens = false;
  bool hasCooler = false;
  int channels = 1;
  int lensMin = 0, lensMax = 0;
  int coolerOn = 0, coolerTarget = 0, temperature = 0;

  // Lens range and cooler ids answer -4 when their part is absent; the lens presence flag and the
  // channel count answer in every case.
  int GetExtParam(int id, int* value) override {
    switch (id) {
      case CAMERA_PARAM_LENS_PRESENT: *value = hasLens ? 1 : 0; return 0;
      case CAMERA_PARAM_LENS_MIN: if (!hasLens) break; *value = lensMin; return 0;
      case CAMERA_PARAM_LENS_MAX: if (!hasLens) break; *value = lensMax; return 0;
      case CAMERA_PARAM_CHANNEL_COUNT: *value = channels; return 0;
      case CAMERA_PARAM_COOLER_ON: if (!hasCooler) break; *value = coolerOn; return 0;
      case CAMERA_PARAM_COOLER_TARGET: if (!hasCooler) break; *value = coolerTarget; return 0;
      case CAMERA_PARAM_TEMPERATURE: if (!hasCooler) break; *value = temperature; return 0;
      default: return ScriptedCameraDevice::GetExtParam(id, value);
    }
    // Reached only through the break of an absent lens or cooler.
    return -4;
  }
  std::string friendlyName;
  // Keeps the name exactly as the camera received it, so the rename test can compare its bytes.
  int SetFriendlyName(const char* name) override {
    friendlyName = name;
    return 0;
  }
  // Stores the cooler settings so later reads through GetExtParam return what was set, then passes
  // the call on to the scripted device.
  int SetExtParam(int id, int value) override {
    if (id == CAMERA_PARAM_COOLER_ON) coolerOn = value;
    if (id == CAMERA_PARAM_COOLER_TARGET) coolerTarget = value;
    return ScriptedCameraDevice::SetExtParam(id, value);
  }
};

// One page on its own window of the in-memory host, over an initialised camera.
template <class Page>
class PageRig {
 public:
  // Order matters: prepareDevice runs on the fresh device, CameraInit reads it, prepare runs on
  // the initialised control, then the log is cleared so tests see only the calls made through the
  // page.
  explicit PageRig(qzt::ScriptedFacts facts = qzt::StandardFacts(),
                   std::function<void(CameraControl&, ExtendedDevice&)> prepare = {})
      : device(std::make_shared<ExtendedDevice>(std::move(facts))) {
    if (prepareDevice) prepareDevice(*device);
    EXPECT_EQ(camera->CameraInit(device), 0);
    if (prepare) prepare(*camera, *device);
    device->ClearLog();
  }
  ~PageRig() { Close(); }

  // Creates the page's window (WM_INITDIALOG runs its refresh).
  Hwnd Open() {
    // The page reads its camera during creation, so it must be set before CreateDialogParam.
    page.m_camera = camera.get();
    page.m_modeless = 1;
    hwnd = host.CreateDialogParam(Page::kResourceId, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&page));
    if (hwnd != nullptr) host.ShowWindow(hwnd, SW_SHOW);
    return hwnd;
  }
  // hwnd is cleared and a window already gone is not destroyed again, so a test's own Close and
  // the destructor can both run.
  void Close() {
    if (hwnd != nullptr && host.IsWindow(hwnd)) host.DestroyWindow(hwnd);
    hwnd = nullptr;
  }
  Hwnd Item(int id) { return host.GetDlgItem(hwnd, id); }
  std::string Text(int id) { return host.GetWindowText(Item(id)); }
  bool Enabled(int id) { return host.IsWindowEnabled(Item(id)); }
  bool Visible(int id) { return host.IsWindowVisible(Item(id)); }
  int Pos(int id) { return host.GetTrackbarPos(Item(id)); }
  int Check(int id) { return host.GetCheck(Item(id)); }
  std::vector<std::string> ComboItems(int id) {
    std::vector<std::string> items;
    for (int i = 0; i < host.ComboGetCount(Item(id)); ++i) items.push_back(host.ComboGetItemText(Item(id), i));
    return items;
  }
  // Copies the parameter block under the control's state lock, so the copy is not taken halfway
  // through a change.
  CameraParameterBlock Params() {
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*camera));
    return CameraControlInternals::Parameters(*camera);
  }

  // Static and shared by every rig of the same page type: a test that sets it must reset it once
  // its rig is built, or later rigs inherit it.
  static inline std::function<void(ExtendedDevice&)> prepareDevice;

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  InMemoryDialogHost host;
  std::shared_ptr<ExtendedDevice> device;
  // Declared after device, so its default initialiser has built the control before the constructor
  // body calls CameraInit.
  std::unique_ptr<CameraControl> camera = std::make_unique<CameraControl>(&registry);
  // Declared after camera, so the page is destroyed before the control it points to.
  Page page{nullptr};
  Hwnd hwnd = nullptr;
};

// ---------------------------------------------------------------------------
// Video parameters

// The image processing's ranges as a camera's configuration gives them.
qzt::ScriptedFacts ImageFacts() {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.capability.mContrastMax = 100;
  f.capability.mSharpnessMax = 100;
  f.capability.mSaturationMax = 255;
  return f;
}

TEST(ImageSettingPage, RefreshShowsTheCameraAndControlsApply) {
  PageRig<CImageSettingPage> rig(ImageFacts());
  using P = CImageSettingPage;
  ASSERT_NE(rig.Open(), nullptr);
  // The list comes from the standard facts' raw media types, with the first selected.
  EXPECT_THAT(rig.ComboItems(P::kFormat), ElementsAre("BayerGR8", "BayerGR12"));
  EXPECT_EQ(rig.host.ComboGetCurSel(rig.Item(P::kFormat)), 0);
  // Exactly one speed radio is checked, whichever it is.
  EXPECT_EQ(rig.Check(P::kMediumSpeed) + rig.Check(P::kLowSpeed) + rig.Check(P::kHighSpeed), 1);
  // What the camera holds after initialisation with these facts: saturation 128 and contrast 50,
  // each edit agreeing with its bar.
  EXPECT_EQ(rig.Text(P::kSaturationEdit), "128");
  EXPECT_EQ(rig.Pos(P::kSaturationBar), 128);
  EXPECT_EQ(rig.Text(P::kContrastEdit), "50");
  EXPECT_FALSE(rig.Enabled(P::kFilm));
  EXPECT_FALSE(rig.Enabled(P::kWdr)) << "a camera without WDR";

  // An edit and its bar form a pair: typing applies the value and moves the bar, and dragging then
  // releasing the bar applies it and writes the edit.
  rig.host.TypeText(rig.Item(P::kContrastEdit), "70");
  EXPECT_EQ(rig.Params().mImage.mContrast, 70);
  EXPECT_EQ(rig.Pos(P::kContrastBar), 70);
  rig.host.DragTrackbar(rig.Item(P::kSaturationBar), 200);
  rig.host.ReleaseTrackbar(rig.Item(P::kSaturationBar));
  EXPECT_EQ(rig.Params().mImage.mSaturation, 200);
  EXPECT_EQ(rig.Text(P::kSaturationEdit), "200");
  rig.host.Click(rig.Item(P::kMirror));
  EXPECT_EQ(rig.Params().mImage.mMirror, 1);
  // Index 1 is BayerGR12 in the list checked above.
  rig.host.SelectComboItem(rig.Item(P::kFormat), 1);
  EXPECT_EQ(rig.Params().mRawMediaType, static_cast<uint32_t>(CAMERA_MEDIA_TYPE_BAYGR12));
}

// The first test shows WDR disabled without mWdrSupported; with it set the box is enabled and a
// click applies it.
TEST(ImageSettingPage, WdrFollowsTheCapability) {
  qzt::ScriptedFacts facts = ImageFacts();
  facts.capability.mWdrSupported = 1;
  PageRig<CImageSettingPage> rig(facts);
  rig.Open();
  EXPECT_TRUE(rig.Enabled(CImageSettingPage::kWdr));
  rig.host.Click(rig.Item(CImageSettingPage::kWdr));
  EXPECT_EQ(rig.Params().mImage.mWdr, 1);
}

// ---------------------------------------------------------------------------
// Exposure control

// Exposure 100 to 100100 us: 10 to 10010 lines of 10 us; gain 1 to 16.
qzt::ScriptedFacts ExposureFacts() {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.sensor.mExposureLinesMin = 10;
  f.sensor.mExposureLinesMax = 10010;
  return f;
}


TEST(ExpCtlPage, ManualValuesAndTrackbars) {
  // Manual exposure with a gain of 8500 both in the control and in the scripted device's own
  // field.
  PageRig<CExpCtlPage> rig(ExposureFacts(), [](CameraControl& camera, ExtendedDevice& device) {
    camera.CameraSetAeState(0);
    camera.CameraSetAnalogGain(8500);
    device.gain = 8500;
  });
  using P = CExpCtlPage;
  rig.Open();
  EXPECT_EQ(rig.Check(P::kManual), BST_CHECKED);
  // Gain 8500 in 1000 to 16000 puts the thumb at (8500 - 1000) x 1000 / 15000 = 500 and the edit
  // shows 8500 / 1000; exposure positions use the 100 to 100100 us range the same way.
  struct Case {
    int id;
    std::string text;
    int bar;
    int position;
  } cases[] = {
      {P::kGainEdit, "8.5000", P::kGainBar, 500},
      {P::kExposureEdit, "10.0000", P::kExposureBar, 99},  // 10000 us: (10000 - 100) x 1000 / 100000
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rig.Text(c.id), c.text);
    EXPECT_EQ(rig.Pos(c.bar), c.position);
    EXPECT_TRUE(rig.Enabled(c.bar));
  }
  EXPECT_FALSE(rig.Enabled(P::kTargetEdit));
  // Manual mode starts no refresh timer.
  EXPECT_TRUE(rig.host.Timers(rig.hwnd).empty()) << "no timer in manual mode";

  // Position 250 maps back to 100 + 250 x 100000 / 1000 = 25100 us, applied while dragging; the
  // release keeps the same value.
  rig.host.DragTrackbar(rig.Item(P::kExposureBar), 250);
  EXPECT_DOUBLE_EQ(rig.Params().mImage.mExposureTime, 25100.0);
  EXPECT_EQ(rig.Text(P::kExposureEdit), "25.1000");
  rig.host.ReleaseTrackbar(rig.Item(P::kExposureBar));
  EXPECT_DOUBLE_EQ(rig.Params().mImage.mExposureTime, 25100.0);

  // Typed in multiples: 2.3 becomes 2300, and the thumb moves by integer division.
  rig.host.TypeText(rig.Item(P::kGainEdit), "2.3");
  EXPECT_EQ(rig.Params().mImage.mAnalogGain, 2300);
  EXPECT_EQ(rig.Pos(P::kGainBar), 86);  // 1300 x 1000 / 15000
}

TEST(ExpCtlPage, AutomaticDisablesManualControlsThatFollowEachSecond) {
  PageRig<CExpCtlPage> rig(ExposureFacts());
  using P = CExpCtlPage;
  rig.Open();
  rig.host.Click(rig.Item(P::kAutomatic));
  EXPECT_EQ(rig.Params().mImage.mAeOn, 1);
  for (int id : {P::kGainEdit, P::kExposureEdit, P::kGainBar, P::kExposureBar}) EXPECT_FALSE(rig.Enabled(id)) << id;
  for (int id : {P::kTargetEdit, P::kTargetBar, P::kAntiFlicker, P::kReferenceWindow}) EXPECT_TRUE(rig.Enabled(id)) << id;
  // One refresh timer, at 1000 ms.
  ASSERT_EQ(rig.host.Timers(rig.hwnd).count(P::kRefreshTimer), 1u);
  EXPECT_EQ(rig.host.Timers(rig.hwnd).at(P::kRefreshTimer), 1000u);

  // The automatic exposure moves the sensor; the next second shows it.
  rig.device->gain = 4000;
  rig.device->exposureUs = 33000.0;
  // FireTimer reports whether the timer exists; the tick reads the device's new gain and exposure
  // into the disabled edits.
  ASSERT_TRUE(rig.host.FireTimer(rig.hwnd, P::kRefreshTimer));
  EXPECT_EQ(rig.Text(P::kGainEdit), "4.0000");
  EXPECT_EQ(rig.Text(P::kExposureEdit), "33.0000");

  // "Manually" keeps what the automatic exposure reached.
  rig.device->gain = 5000;
  // Choosing manual reads the gain once more: 5000 shows as "5.0000", (5000 - 1000) x 1000 / 15000
  // = 266.67 puts the thumb at 266, and the timer is gone.
  rig.host.Click(rig.Item(P::kManual));
  EXPECT_EQ(rig.Text(P::kGainEdit), "5.0000");
  EXPECT_EQ(rig.Pos(P::kGainBar), 266);
  EXPECT_TRUE(rig.Enabled(P::kGainBar));
  EXPECT_TRUE(rig.host.Timers(rig.hwnd).empty());
}

TEST(ExpCtlPage, RangesWithoutSpanDisableTheirTrackbars) {
  qzt::ScriptedFacts facts = ExposureFacts();
  facts.sensor.mGainMin = facts.sensor.mGainMax = 1000;  // a sensor with one gain
  PageRig<CExpCtlPage> rig(facts, [](CameraControl& camera, ExtendedDevice& device) {
    camera.CameraSetAeState(0);
    // A line time of 0 leaves the exposure range without span as well.
    device.lineTimeUs = 0.0;  // the line time cannot be read
  });
  using P = CExpCtlPage;
  rig.Open();
  // A range without span parks its thumb at 0 and disables the bar; the edit stays usable, and
  // typing into it must leave the bar disabled.
  EXPECT_EQ(rig.Pos(P::kGainBar), 0);
  EXPECT_FALSE(rig.Enabled(P::kGainBar));
  EXPECT_EQ(rig.Pos(P::kExposureBar), 0);
  EXPECT_FALSE(rig.Enabled(P::kExposureBar));
  EXPECT_TRUE(rig.Enabled(P::kGainEdit));
  rig.host.TypeText(rig.Item(P::kGainEdit), "1.5");  // no division by the empty span
  EXPECT_FALSE(rig.Enabled(P::kGainBar));
}

TEST(ExpCtlPage, AutomaticExposureRanges) {
  PageRig<CExpCtlPage> rig(ExposureFacts());
  using P = CExpCtlPage;
  rig.Open();
  rig.host.Click(rig.Item(P::kAutomatic));
  struct Case {
    int edit;
    const char* typed;
    const char* shownAfterLeaving;
  } cases[] = {
      {P::kExposureMinEdit, "2", "2.0000"},     // milliseconds
      {P::kExposureMaxEdit, "50.5", "50.5000"},
      {P::kGainMinEdit, "1.5", "1.5000"},       // multiples
      {P::kGainMaxEdit, "8", "8.0000"},
      {P::kGainMaxEdit, "99", "16.0000"},       // the camera keeps the sensor's limit
  };
  // Each edit is typed and then left for the target edit, and leaving shows what the camera kept;
  // the cases run in order, so "99" replaces the earlier 8 and comes back as the sensor's limit
  // 16.
  for (const Case& c : cases) {
    rig.host.TypeText(rig.Item(c.edit), c.typed);
    rig.host.Focus(rig.Item(P::kTargetEdit));
    EXPECT_EQ(rig.Text(c.edit), c.shownAfterLeaving) << c.typed;
  }
  // Read back in microseconds: 2 ms and 50.5 ms; the gains in thousandths: 1.5 and the clamped 16.
  double min = 0.0, max = 0.0;
  ASSERT_EQ(rig.camera->CameraGetAeExposureRange(&min, &max), 0);
  EXPECT_DOUBLE_EQ(min, 2000.0);
  EXPECT_DOUBLE_EQ(max, 50500.0);
  EXPECT_EQ(rig.Params().mImage.mAeGainMin, 1500);
  EXPECT_EQ(rig.Params().mImage.mAeGainMax, 16000);
}

TEST(ExpCtlPage, TargetPairAndSliderFlag) {
  PageRig<CExpCtlPage> rig(ExposureFacts());
  using P = CExpCtlPage;
  rig.Open();
  // The target pair is in automatic mode, where its controls are enabled.
  rig.host.Click(rig.Item(P::kAutomatic));
  rig.host.TypeText(rig.Item(P::kTargetEdit), "120");
  EXPECT_EQ(rig.Params().mImage.mAeTarget, 120);
  EXPECT_EQ(rig.Pos(P::kTargetBar), 120);
  // The drag sets m_slider and writes the edit; the edit's change notification then clears the
  // flag, so it is false once the drag is done.
  rig.host.DragTrackbar(rig.Item(P::kTargetBar), 80);
  EXPECT_EQ(rig.Params().mImage.mAeTarget, 80);
  EXPECT_EQ(rig.Text(P::kTargetEdit), "80");
  EXPECT_FALSE(rig.page.m_slider) << "the edit's change notification took the flag back";
}

// ---------------------------------------------------------------------------
// White balance

TEST(AWBSettingPage, TypedGainChangesOnlyItsChannel) {
  PageRig<CAWBSettingPage> rig(qzt::StandardFacts(), [](CameraControl& camera, ExtendedDevice&) { camera.CameraSetWbMode(0); });
  using P = CAWBSettingPage;
  rig.Open();
  EXPECT_EQ(rig.Check(P::kManual), BST_CHECKED);
  // Gains set behind the page show after a refresh: the edit reads gain / 100 and the bar sits at
  // two and a half times the gain, so 110 gives "1.1000" and 275.
  ASSERT_EQ(rig.camera->CameraSetWbGain(110, 100, 120), 0);
  rig.page.RefreshFromCamera();
  EXPECT_EQ(rig.Text(P::kRedEdit), "1.1000");
  EXPECT_EQ(rig.Pos(P::kRedBar), 275);
  // "2.5" becomes 250 for red alone; green 100 and blue 120 stay, and the red bar moves to 250 x
  // 2.5 = 625.
  rig.host.TypeText(rig.Item(P::kRedEdit), "2.5");
  uint16_t r = 0, g = 0, b = 0;
  ASSERT_EQ(CameraControl::CameraGetWbGain(rig.camera.get(), &r, &g, &b), 0);
  EXPECT_EQ(r, 250);
  EXPECT_EQ(g, 100);
  EXPECT_EQ(b, 120);
  EXPECT_EQ(rig.Pos(P::kRedBar), 625);

  // A drag to 500 gives blue 500 / 2.5 = 200, shown as "2.0000", with red left at 250.
  rig.host.DragTrackbar(rig.Item(P::kBlueBar), 500);
  ASSERT_EQ(CameraControl::CameraGetWbGain(rig.camera.get(), &r, &g, &b), 0);
  EXPECT_EQ(b, 200);
  EXPECT_EQ(r, 250);
  EXPECT_EQ(rig.Text(P::kBlueEdit), "2.0000");
  EXPECT_FALSE(rig.Enabled(P::kTemperature));
}

TEST(AWBSettingPage, AutomaticDisablesTheManualGains) {
  PageRig<CAWBSettingPage> rig;
  using P = CAWBSettingPage;
  rig.Open();
  // Automatic sets mode 1 and disables the manual gains and the one-shot button while the window
  // button stays enabled; choosing manual turns the bars back on.
  rig.host.Click(rig.Item(P::kAutomatic));
  EXPECT_EQ(rig.Params().mImage.mWbMode, 1);
  for (int id : {P::kRedEdit, P::kGreenEdit, P::kBlueEdit, P::kRedBar, P::kGreenBar, P::kBlueBar, P::kOnce}) {
    EXPECT_FALSE(rig.Enabled(id)) << id;
  }
  EXPECT_TRUE(rig.Enabled(P::kWindow));
  rig.host.Click(rig.Item(P::kManual));
  EXPECT_TRUE(rig.Enabled(P::kRedBar));
}

// ---------------------------------------------------------------------------
// Crosshair

TEST(CrossLinePage, ColourAndPointsOfALine) {
  PageRig<CCrossLinePage> rig(qzt::StandardFacts(), [](CameraControl& camera, ExtendedDevice&) {
    // Line index 2 starts shown at 640, 480 in green.
    camera.CameraSetCrossLine(2, 640, 480, 0x0000FF00, 1);
  });
  using P = CCrossLinePage;
  rig.Open();
  // Each line has four controls from kFirstId: the check box, X, Y and the colour button at +3, so
  // index 2 starts at kFirstId + 8.
  const int line3 = P::kFirstId + 4 * 2;
  EXPECT_EQ(rig.Text(line3 + 1), "640");
  EXPECT_EQ(rig.Text(line3 + 2), "480");
  EXPECT_EQ(rig.Check(line3), BST_CHECKED);
  EXPECT_EQ(rig.page.m_swatches[2].m_color, 0x0000FF00u);

  // The colour dialog answers blue; the line keeps its point and its shown state.
  rig.host.QueueColorAnswer(0x00FF0000);  // blue
  rig.host.Click(rig.Item(line3 + 3));
  int32_t x = 0, y = 0;
  uint32_t colour = 0;
  uint8_t shown = 0;
  ASSERT_EQ(CameraControl::CameraGetCrossLine(rig.camera.get(), 2, &x, &y, &colour, &shown), 0);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 480);
  EXPECT_EQ(colour, 0x00FF0000u);
  EXPECT_EQ(shown, 1);

  // Typing X sends the line at once.
  rig.host.TypeText(rig.Item(line3 + 1), "100");
  ASSERT_EQ(CameraControl::CameraGetCrossLine(rig.camera.get(), 2, &x, &y, &colour, &shown), 0);
  EXPECT_EQ(x, 100);

  // Lines the camera took from elsewhere (a parameter group) are shown by a refresh
  // without being sent back half-written: X shown before the box would hide line 6.
  rig.camera->CameraSetCrossLine(5, 10, 20, 0x00FFFFFF, 1);
  rig.page.RefreshFromCamera();
  EXPECT_EQ(rig.Check(P::kFirstId + 4 * 5), BST_CHECKED);
  ASSERT_EQ(CameraControl::CameraGetCrossLine(rig.camera.get(), 5, &x, &y, &colour, &shown), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(x, 10);
}

TEST(CrossLinePage, SwatchesSitOnRed) {
  PageRig<CCrossLinePage> rig(qzt::StandardFacts(), [](CameraControl& camera, ExtendedDevice&) {
    camera.CameraSetCrossLine(0, 10, 10, 0x0000FF00, 1);  // green
  });
  using P = CCrossLinePage;
  rig.Open();
  const Hwnd swatch = rig.Item(P::kFirstId + 3);
  Rect r{};
  ASSERT_TRUE(rig.host.GetClientRect(swatch, &r));
  ASSERT_GT(r.Width(), 4);
  ASSERT_GT(r.Height(), 4);
  // The host's pixels are 0x00RRGGBB.
  constexpr uint32_t kRed = 0x00FF0000, kGreen = 0x0000FF00, kGrey = 0x00808080;
  // Repaints before each read; the pixels are stored row by row, r.Width() to a row.
  const auto pixel = [&](int x, int y) {
    rig.host.Paint(swatch);
    return rig.host.Pixels(swatch)[static_cast<size_t>(y) * static_cast<size_t>(r.Width()) + static_cast<size_t>(x)];
  };
  EXPECT_EQ(pixel(0, 0), kGreen);  // at rest the colour covers the whole swatch
  // Hovered, the colour is inset by two pixels at the left and top, one at the right
  // and bottom: the red the page answers shows around it.
  rig.host.MouseMove(swatch, 5, 5);
  // Hover needs the mouse moved onto the swatch first.
  rig.host.MouseHover(swatch, 5, 5);
  EXPECT_EQ(pixel(0, 0), kRed);
  EXPECT_EQ(pixel(1, 1), kRed);
  EXPECT_EQ(pixel(r.Width() - 1, r.Height() - 1), kRed);
  EXPECT_EQ(pixel(2, 2), kGreen);
  // Pressed: red outside the grey frame.
  rig.host.MouseDown(swatch, 5, 5);
  EXPECT_EQ(pixel(0, 0), kRed);
  EXPECT_EQ(pixel(1, 1), kGrey);
  EXPECT_EQ(pixel(2, 2), kGreen);
  rig.host.MouseUp(swatch, 5, 5);
}

TEST(CrossLinePage, OtherPagesButtonsKeepTheFaceColour) {
  PageRig<CVideoOutSettingPage> rig;
  rig.Open();
  // A plain button on another page paints its corner in the face colour 0x00F0F0F0, not in the red
  // shown around the swatches.
  const Hwnd button = rig.Item(CVideoOutSettingPage::kTriggerOnce);
  rig.host.Paint(button);
  ASSERT_FALSE(rig.host.Pixels(button).empty());
  EXPECT_EQ(rig.host.Pixels(button)[0], 0x00F0F0F0u);
}

// ---------------------------------------------------------------------------
// Output settings

qzt::ScriptedFacts OneInputTwoOutputs() {
  // One trigger input, two output lines and three trigger modes: the input list gets one entry,
  // the output list two, and hardware trigger is enabled.
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.capability.mTriggerInputCount = 1;
  f.capability.mOutputLineCount = 2;
  f.capability.mTriggerModes.resize(3);
  f.capability.mTriggerModeCount = 3;
  return f;
}

TEST(VideoOutSettingPage, ListsAndLayouts) {
  PageRig<CVideoOutSettingPage> rig(OneInputTwoOutputs());
  using P = CVideoOutSettingPage;
  rig.Open();
  EXPECT_THAT(rig.ComboItems(P::kInput), ElementsAre("0"));
  EXPECT_THAT(rig.ComboItems(P::kOutput), ElementsAre("0", "1"));
  EXPECT_THAT(rig.ComboItems(P::kTriggerEdge), ElementsAre("Rising edge trigger", "Falling edge trigger",
                                                            "High polarity trigger", "Low polarity trigger"));
  EXPECT_THAT(rig.ComboItems(P::kPolarity), ElementsAre("High polarity", "Low polarity"));
  EXPECT_THAT(rig.ComboItems(P::kLevel), ElementsAre("Low polarity", "High polarity"));
  // Continuous mode at start: hardware trigger selectable, the single trigger button disabled.
  EXPECT_EQ(rig.Check(P::kContinuous), BST_CHECKED);
  EXPECT_TRUE(rig.Enabled(P::kHardware));
  EXPECT_FALSE(rig.Enabled(P::kTriggerOnce));

  // For each work mode of output 0, the controls shown and hidden: mode 1 shows the level, mode 2
  // the PWM pair, mode 0 the strobe row.
  struct Layout {
    int workMode;
    std::vector<int> shown;
    std::vector<int> hidden;
  } layouts[] = {
      {1, {P::kLevelLabel, P::kLevel}, {P::kStrobeMode, P::kPolarity, P::kStrobeDelay, P::kPwmHigh, P::kPwmCycle}},
      {2, {P::kPwmHighLabel, P::kPwmHigh, P::kPwmCycleLabel, P::kPwmCycle}, {P::kStrobeMode, P::kLevel}},
      {0, {P::kStrobeMode, P::kPolarity, P::kStrobeDelay, P::kPulseWidth}, {P::kLevel, P::kPwmHigh}},
  };
  for (const Layout& layout : layouts) {
    // The work mode applies to the output chosen in kOutput, which is 0 here.
    rig.host.SelectComboItem(rig.Item(P::kWorkMode), layout.workMode);
    EXPECT_EQ(rig.Params().mOutputs[0].mIoMode, layout.workMode);
    for (int id : layout.shown) EXPECT_TRUE(rig.Visible(id)) << layout.workMode << ": " << id;
    for (int id : layout.hidden) EXPECT_FALSE(rig.Visible(id)) << layout.workMode << ": " << id;
  }
  // The level and PWM fields sit where the strobe row is.
  Rect strobe{}, level{};
  // After the loop both rectangles are read from the host, and the level combo's must equal the
  // strobe mode's.
  rig.host.GetWindowRect(rig.Item(P::kStrobeMode), &strobe);
  rig.host.GetWindowRect(rig.Item(P::kLevel), &level);
  EXPECT_EQ(strobe, level);

  // Index 1 hides the trigger edge and debounce controls; index 0 shows the trigger edge again.
  rig.host.SelectComboItem(rig.Item(P::kInputMode), 1);  // "Input IO"
  EXPECT_FALSE(rig.Visible(P::kTriggerEdge));
  EXPECT_FALSE(rig.Visible(P::kDebounce));
  EXPECT_FALSE(rig.Visible(P::kDebounceLabel));
  rig.host.SelectComboItem(rig.Item(P::kInputMode), 0);
  EXPECT_TRUE(rig.Visible(P::kTriggerEdge));
}

TEST(VideoOutSettingPage, PwmPairAndRefusedValues) {
  PageRig<CVideoOutSettingPage> rig(OneInputTwoOutputs());
  using P = CVideoOutSettingPage;
  rig.Open();
  rig.host.Click(rig.Item(P::kHardware));  // the frame count and delay take input now
  EXPECT_EQ(rig.Params().mImage.mTriggerMode, 2);
  EXPECT_TRUE(rig.Enabled(P::kFrames));
  // PWM mode for output 0, then a high time of 200 against a cycle of 150: the page lowers the
  // high time to the cycle and sends both as 150.
  rig.host.SelectComboItem(rig.Item(P::kWorkMode), 2);
  rig.host.TypeText(rig.Item(P::kPwmHigh), "200");
  rig.device->ClearLog();
  rig.host.TypeText(rig.Item(P::kPwmCycle), "150");
  EXPECT_EQ(rig.Text(P::kPwmHigh), "150");
  ASSERT_FALSE(rig.device->Log().empty());
  EXPECT_EQ(rig.device->Log().back(), "SetOutputIoPwm(0, 150, 150)");
  EXPECT_EQ(rig.Params().mOutputs[0].mPwmCycle, 150);
  EXPECT_EQ(rig.Params().mOutputs[0].mPwmHigh, 150);

  struct Refused {
    int id;
    const char* text;
    const char* call;
  } refused[] = {
      {P::kPwmHigh, "-5", "SetOutputIoPwm"},        // a negative high time
      {P::kPwmCycle, "-1", "SetOutputIoPwm"},       // a negative cycle
      {P::kFrames, "0", "SetTriggerFrameCount"},    // no frames
      {P::kTriggerDelay, "-3", "SetTriggerDelay"},
  };
  // Each refused text sends nothing: a negative high time, cycle or delay, or zero frames.
  for (const Refused& r : refused) {
    rig.device->ClearLog();
    rig.host.TypeText(rig.Item(r.id), r.text);
    EXPECT_EQ(rig.device->CountOf(r.call), 0u) << r.text;
  }
  rig.device->ClearLog();
  // A valid count goes out once and is kept in the control.
  rig.host.TypeText(rig.Item(P::kFrames), "3");
  EXPECT_EQ(rig.device->CountOf("SetTriggerFrameCount(3)"), 1u);
  EXPECT_EQ(rig.Params().mTriggerFrameCount, 3);
}

// Showing the camera's PWM values fills the cycle edit before the high-time edit;
// each notifies, and the cycle arrives next to the high time of the output shown
// before. Filling the page sends nothing: the camera keeps what it holds.
TEST(VideoOutSettingPage, ShowingTheCamerasPwmSendsNothing) {
  // Both outputs in PWM mode with different values, set before the page opens; the rig clears the
  // log after.
  PageRig<CVideoOutSettingPage> rig(OneInputTwoOutputs(), [](CameraControl& camera, ExtendedDevice&) {
    camera.CameraSetOutputIoMode(0, 2);
    camera.CameraSetOutputIoPwm(0, 2000, 1500);
    camera.CameraSetOutputIoMode(1, 2);
    camera.CameraSetOutputIoPwm(1, 300, 100);
  });
  using P = CVideoOutSettingPage;
  rig.Open();
  EXPECT_EQ(rig.device->CountOf("SetOutputIoPwm"), 0u) << "opening the page";
  EXPECT_EQ(rig.Text(P::kPwmCycle), "2000");
  EXPECT_EQ(rig.Text(P::kPwmHigh), "1500");
  struct Step {
    const char* what;
    std::function<void()> show;
    const char* cycle;
    const char* high;
  } steps[] = {
      {"output 1 chosen", [&] { rig.host.SelectComboItem(rig.Item(P::kOutput), 1); }, "300", "100"},
      {"output 0 chosen", [&] { rig.host.SelectComboItem(rig.Item(P::kOutput), 0); }, "2000", "1500"},
      {"the page refreshed", [&] { rig.page.RefreshFromCamera(); }, "2000", "1500"},
      {"output 1 again", [&] { rig.host.SelectComboItem(rig.Item(P::kOutput), 1); }, "300", "100"},
  };
  // Each step changes the shown output or refreshes; the edits follow the chosen output, no
  // SetOutputIoPwm reaches the device, and both outputs keep their values in the control.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    rig.device->ClearLog();
    step.show();
    EXPECT_EQ(rig.device->CountOf("SetOutputIoPwm"), 0u);
    EXPECT_EQ(rig.Text(P::kPwmCycle), step.cycle);
    EXPECT_EQ(rig.Text(P::kPwmHigh), step.high);
    EXPECT_EQ(rig.Params().mOutputs[0].mPwmCycle, 2000);
    EXPECT_EQ(rig.Params().mOutputs[0].mPwmHigh, 1500);
    EXPECT_EQ(rig.Params().mOutputs[1].mPwmCycle, 300);
    EXPECT_EQ(rig.Params().mOutputs[1].mPwmHigh, 100);
  }
  // Typing still sends, against the high time shown.
  rig.device->ClearLog();
  // A cycle of 50 against output 1's shown high time of 100: the high time is lowered to 50 and
  // one call goes out for output 1.
  rig.host.TypeText(rig.Item(P::kPwmCycle), "50");
  EXPECT_EQ(rig.Text(P::kPwmHigh), "50");
  EXPECT_EQ(rig.device->CountOf("SetOutputIoPwm"), 1u);
  EXPECT_EQ(rig.device->Log().back(), "SetOutputIoPwm(1, 50, 50)");
}

TEST(VideoOutSettingPage, CombosWithoutASelectionSendNothing) {
  PageRig<CVideoOutSettingPage> rig(OneInputTwoOutputs());
  using P = CVideoOutSettingPage;
  rig.Open();
  rig.host.Click(rig.Item(P::kHardware));
  // The line is chosen; the combo naming the value has nothing selected.
  struct Case {
    int combo;
    const char* call;
  } cases[] = {
      {P::kPolarity, "SetStrobePolarity"},    {P::kLevel, "SetOutputIoLevel"},
      {P::kTriggerEdge, "SetTriggerInputMode"}, {P::kStrobeMode, "SetStrobeMode"},
      {P::kWorkMode, "SetOutputIoMode"},      {P::kInputMode, "SetTriggerInputMode"},
  };
  // Each combo's selection is cleared and its change notification sent directly; with no selection
  // the page must not send that combo's value.
  for (const Case& c : cases) {
    rig.host.ComboSetCurSel(rig.Item(c.combo), -1);
    rig.device->ClearLog();
    rig.host.SendMessage(rig.hwnd, WM_COMMAND, MAKEWPARAM(c.combo, CBN_SELCHANGE), 0);
    EXPECT_EQ(rig.device->CountOf(c.call), 0u) << c.call;
  }
  // No output chosen: the strobe values go nowhere.
  rig.host.ComboSetCurSel(rig.Item(P::kOutput), -1);
  // With no output chosen a strobe delay change has no line to go to.
  rig.device->ClearLog();
  rig.host.SendMessage(rig.hwnd, WM_COMMAND, MAKEWPARAM(P::kStrobeDelay, EN_CHANGE), 0);
  EXPECT_EQ(rig.device->CountOf("SetStrobeDelay"), 0u);
}

TEST(VideoOutSettingPage, TwoTriggerModesLeaveHardwareTriggerOff) {
  qzt::ScriptedFacts facts = OneInputTwoOutputs();
  facts.capability.mTriggerModes.resize(2);
  facts.capability.mTriggerModeCount = 2;
  // Two trigger modes: hardware stays disabled; software sets mode 1, enables the single trigger
  // and leaves the frame count disabled.
  PageRig<CVideoOutSettingPage> rig(facts);
  rig.Open();
  EXPECT_FALSE(rig.Enabled(CVideoOutSettingPage::kHardware));
  rig.host.Click(rig.Item(CVideoOutSettingPage::kSoftware));
  EXPECT_EQ(rig.Params().mImage.mTriggerMode, 1);
  EXPECT_TRUE(rig.Enabled(CVideoOutSettingPage::kTriggerOnce));
  EXPECT_FALSE(rig.Enabled(CVideoOutSettingPage::kFrames));
}

// ---------------------------------------------------------------------------
// Gamma settings

qzt::ScriptedFacts GammaFacts() {
  // Gamma 10 to 1000, LUT contrast 50 to 200 and two preset tables.
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.capability.mGammaMin = 10;
  f.capability.mGammaMax = 1000;
  f.capability.mLutContrastMin = 50;
  f.capability.mLutContrastMax = 200;
  f.capability.mLutPresets = {ModeEntry{0, "Straight line"}, ModeEntry{1, "Curve"}};
  f.capability.mLutPresetCount = 2;
  return f;
}

// The camera's stored LUT mode (0 dynamic, 1 preset, 2 custom) in its default image settings.
void StartInLutMode(qzt::ScriptedFacts* facts, int32_t mode) {
  // Writes the mode straight into the stored configuration bytes, at the image settings block's
  // offset plus the field's, so the camera starts in that mode.
  std::memcpy(reinterpret_cast<uint8_t*>(&facts->config) + kImageSettingBlockOffset + offsetof(ImageSettingBlock, mLutMode),
              &mode, sizeof(mode));
}

TEST(GammaCtlPage, GammaPairClampsAndListsStayWhole) {
  PageRig<CGammaCtlPage> rig(GammaFacts());
  using P = CGammaCtlPage;
  rig.Open();
  EXPECT_EQ(rig.Check(P::kDynamic), BST_CHECKED);
  // Gamma 100 shows "1.0000", and (100 - 10) x 1000 / 990 = 90.9 puts the thumb at 90.
  EXPECT_EQ(rig.Text(P::kGammaEdit), "1.0000");
  EXPECT_EQ(rig.Pos(P::kGammaBar), 90);
  EXPECT_EQ(rig.Pos(P::kContrastBar), 66);  // (100 - 50) x 200 / 150
  // "20" asks for 2000, above the maximum: 1000 is applied and the bar shows it, while the edit
  // keeps the typed text.
  rig.host.TypeText(rig.Item(P::kGammaEdit), "20");
  EXPECT_EQ(rig.Params().mImage.mGamma, 1000);
  EXPECT_EQ(rig.Text(P::kGammaEdit), "20");
  EXPECT_EQ(rig.Pos(P::kGammaBar), 1000) << "the thumb shows the value applied";
  rig.host.DragTrackbar(rig.Item(P::kGammaBar), 495);
  EXPECT_EQ(rig.Params().mImage.mGamma, 500);  // 10 + 990 x 495 / 1000 = 500.05
  // The edit shows the unrounded 500.05 divided by 100.
  EXPECT_EQ(rig.Text(P::kGammaEdit), "5.0005");
  rig.host.ReleaseTrackbar(rig.Item(P::kGammaBar));
  // "0.29" gives 29, inside the range, so it is applied as typed.
  rig.host.TypeText(rig.Item(P::kGammaEdit), "0.29");
  EXPECT_EQ(rig.Params().mImage.mGamma, 29);

  // Three refreshes in a row leave each list holding its items once.
  for (int i = 0; i < 3; ++i) rig.page.RefreshFromCamera();
  EXPECT_THAT(rig.ComboItems(P::kChannel), ElementsAre("All channel", "Red", "Green", "Blue"));
  EXPECT_THAT(rig.ComboItems(P::kPresetTable), ElementsAre("Straight line", "Curve"));
}

TEST(GammaCtlPage, PresetTables) {
  qzt::ScriptedFacts facts = GammaFacts();
  StartInLutMode(&facts, 1);
  PageRig<CGammaCtlPage> rig(facts);
  using P = CGammaCtlPage;
  rig.Open();
  // Preset mode enables the table list and disables the gamma pair and file loading.
  EXPECT_EQ(rig.Check(P::kPreset), BST_CHECKED);
  EXPECT_TRUE(rig.Enabled(P::kPresetTable));
  EXPECT_FALSE(rig.Enabled(P::kGammaEdit));
  EXPECT_FALSE(rig.Enabled(P::kGammaBar));
  EXPECT_FALSE(rig.Enabled(P::kLoad));
  rig.host.SelectComboItem(rig.Item(P::kPresetTable), 1);
  EXPECT_EQ(rig.Params().mImage.mLutPreset, 1);
  // With the selection cleared and the change sent directly, the stored preset stays 1.
  rig.host.ComboSetCurSel(rig.Item(P::kPresetTable), -1);
  rig.host.SendMessage(rig.hwnd, WM_COMMAND, MAKEWPARAM(P::kPresetTable, CBN_SELCHANGE), 0);
  EXPECT_EQ(rig.Params().mImage.mLutPreset, 1) << "nothing selected names no preset";
}

// A LUT file written into the rig's folder; entries from value(i).
std::string WriteLut(const std::string& folder, const char* name, size_t bytes, uint16_t value) {
  // Each two-byte pair holds value low byte first; an odd last byte stays 0. A file that cannot be
  // opened is skipped and its path returned anyway.
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    data[i] = static_cast<uint8_t>(value & 0xFF);
    data[i + 1] = static_cast<uint8_t>(value >> 8);
  }
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  return path;
}

TEST(GammaCtlPage, LutFilesPerChannelAndRefused) {
  qzt::ScriptedFacts facts = GammaFacts();
  StartInLutMode(&facts, 2);
  PageRig<CGammaCtlPage> rig(facts);
  using P = CGammaCtlPage;
  rig.Open();
  auto table = [&](int channel) {
    // Reads one channel's 4096 entries; the channel combo's index 1 is Red, matching table(1).
    std::vector<uint16_t> lut(4096);
    rig.camera->Isp().GetLut(channel, lut.data());
    return lut;
  };
  const std::vector<uint16_t> green = table(2);
  EXPECT_EQ(rig.Check(P::kCustom), BST_CHECKED);
  rig.host.SelectComboItem(rig.Item(P::kChannel), 1);  // Red
  EXPECT_TRUE(rig.Enabled(P::kLoad));

  // Only 8192 bytes of entries of 777 are taken; 8193 bytes, 100 bytes and entries of 4096 are
  // refused and leave red's table as it was, so the cases run in this order.
  struct Case {
    const char* name;
    size_t bytes;
    uint16_t value;
    bool taken;
  } cases[] = {
      {"long.QZLut", 8193, 1000, false},
      {"short.QZLut", 100, 1000, false},
      {"high.QZLut", 8192, 4096, false},
      {"red.QZLut", 8192, 777, true},
  };
  for (const Case& c : cases) {
    rig.host.QueueFileAnswer(WriteLut(rig.home.Path(), c.name, c.bytes, c.value));
    rig.host.Click(rig.Item(P::kLoad));
    EXPECT_EQ(table(1)[0] == 777, c.taken) << c.name;
  }
  // The file question filters on the LUT extension, and the taken file fills red's table to its
  // last entry.
  EXPECT_EQ(rig.host.LastFileQuestion().filters.at(0).pattern, "*.QZLut");
  EXPECT_EQ(table(1)[4095], 777);
  EXPECT_EQ(table(2), green) << "the other channels keep their tables";
}

TEST(GammaCtlPage, LutFileInDynamicModeChangesNothing) {
  PageRig<CGammaCtlPage> rig(GammaFacts());
  using P = CGammaCtlPage;
  rig.Open();
  std::vector<uint16_t> before(4096), after(4096);
  rig.camera->Isp().GetLut(1, before.data());
  rig.host.QueueFileAnswer(WriteLut(rig.home.Path(), "red.QZLut", 8192, 777));
  // Dynamic mode has Load disabled, so the command is sent directly with channel 1 forced; the
  // table must stay as it was.
  rig.page.m_channel = 1;
  rig.host.SendMessage(rig.hwnd, WM_COMMAND, MAKEWPARAM(P::kLoad, BN_CLICKED), 0);
  rig.camera->Isp().GetLut(1, after.data());
  EXPECT_EQ(before, after);
}

TEST(GammaCtlPage, TinyCurveBoxDrawsNothing) {
  PageRig<CGammaCtlPage> rig(GammaFacts());
  using P = CGammaCtlPage;
  rig.Open();
  // A 20 x 10 curve box must paint without dividing by a plot of no size; restored to full size,
  // the page paints pixels again.
  rig.host.MoveWindow(rig.Item(P::kCurve), 230, 10, 20, 10, false);
  rig.page.RefreshFromCamera();
  EXPECT_EQ(rig.page.m_curveRect.Width(), 20);
  rig.host.Paint(rig.hwnd);  // no division by a plot of no size
  rig.host.MoveWindow(rig.Item(P::kCurve), 225, 5, 265, 325, false);
  rig.page.RefreshFromCamera();
  rig.host.Paint(rig.hwnd);
  EXPECT_FALSE(rig.host.Pixels(rig.hwnd).empty());
}

// ---------------------------------------------------------------------------
// Device information

TEST(DevInfoPage, IdentityAndRename) {
  qzt::ScriptedFacts facts = qzt::StandardFacts();
  facts.info.mCameraType = 0x2001;
  PageRig<CDevInfoPage> rig(facts);
  using P = CDevInfoPage;
  rig.Open();
  // The type shows as hex digits without prefix, 0x2001 as "2001"; Update is disabled.
  EXPECT_EQ(rig.Text(P::kType), "2001");
  EXPECT_EQ(rig.Text(P::kNickname), "Test camera");
  EXPECT_EQ(rig.Text(P::kSerial), "SN0001");
  EXPECT_EQ(rig.Text(P::kSdkVersion), "V1.30.3.0");
  EXPECT_FALSE(rig.Enabled(P::kUpdate));

  // Eleven three-byte characters: the camera's 31 bytes hold ten of them.
  std::string name;
  for (int i = 0; i < 11; ++i) name += "\xE7\x9B\xB8";
  rig.host.TypeText(rig.Item(P::kNewName), name);
  rig.host.Click(rig.Item(P::kSet));
  // Ten characters take 30 bytes; a 31st byte would start the eleventh, so it is left out and no
  // character is split.
  const std::string kept = name.substr(0, 30);
  EXPECT_EQ(rig.device->friendlyName, kept);
  EXPECT_EQ(std::string(rig.camera->DeviceRecord().mFriendlyName), kept);
  EXPECT_EQ(rig.Text(P::kNickname), kept);
}

// ---------------------------------------------------------------------------
// GigE camera

class FakeNetConfig : public GigeNetConfigAccess {
 public:
  // Answers info on every read, counting reads, and keeps a copy of every write.
  GigeNetInfo info{};
  int reads = 0;
  std::vector<GigeNetInfo> written;
  int Read(const char*, GigeNetInfo* out) override {
    ++reads;
    *out = info;
    return 0;
  }
  int Write(const char*, const GigeNetInfo* in) override {
    written.push_back(*in);
    return 0;
  }
};

qzt::ScriptedFacts GigeFacts() {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.info.mCameraType = 0x2001;
  return f;
}

TEST(GigeCameraSettingPage, AddressesPacketSettingsAndWriteBack) {
  PageRig<CGigeCameraSettingPage> rig(GigeFacts());
  using P = CGigeCameraSettingPage;
  FakeNetConfig net;
  std::snprintf(net.info.mAdapterDescription, sizeof(net.info.mAdapterDescription), "eth-test");
  std::snprintf(net.info.mAdapterIp, 16, "192.168.1.10");
  std::snprintf(net.info.mAdapterMask, 16, "255.255.255.0");
  // An unparseable gateway and a 16-byte gateway with no terminator are both shown as empty texts.
  std::snprintf(net.info.mAdapterGateway, 16, "not-an-address");
  std::snprintf(net.info.mCameraIp, 16, "10.0.0.5");
  std::snprintf(net.info.mCameraMask, 16, "255.0.0.0");
  std::memcpy(net.info.mCameraGateway, "1234567890123456", 16);  // no terminator
  net.info.mPersistentIp = 1;
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(net.info.mCameraMac, mac, 6);
  rig.page.m_netConfig = &net;
  rig.Open();

  struct Field {
    int id;
    const char* text;
  } fields[] = {
      {P::kNicName, "eth-test"},         {P::kAdapterIp, "192.168.1.10"}, {P::kAdapterMask, "255.255.255.0"},
      {P::kAdapterGateway, ""},          {P::kCameraIp, "10.0.0.5"},      {P::kCameraMask, "255.0.0.0"},
      {P::kCameraGateway, ""},           {P::kMac, "00:1A:2B:3C:4D:5E"},
  };
  for (const Field& f : fields) EXPECT_EQ(rig.Text(f.id), f.text) << f.id;
  EXPECT_EQ(rig.Check(P::kPersistent), BST_CHECKED);
  // Addresses, the persistent and DHCP choices and the MAC are shown but disabled.
  for (int id : {P::kAdapterIp, P::kCameraIp, P::kPersistent, P::kDhcp, P::kMac}) EXPECT_FALSE(rig.Enabled(id));

  struct Delay {
    const char* typed;
    const char* shown;
  } delays[] = {{"1200", "1000"}, {"-5", "1000"}, {"250", "250"}};
  // 1200 is clamped to 1000 and sent; "-5" leaves 1000 shown; 250 is taken. Over these clicks
  // SetPacketDelay(1000) goes out once.
  for (const Delay& d : delays) {
    rig.host.TypeText(rig.Item(P::kPacketDelay), d.typed);
    rig.host.Click(rig.Item(P::kSetPacket));
    EXPECT_EQ(rig.Text(P::kPacketDelay), d.shown) << d.typed;
  }
  EXPECT_EQ(rig.device->CountOf("SetPacketDelay(1000)"), 1u) << "sent once, then the camera already has it";
  // A packet size of 12000 is shown as 9000 after the click.
  rig.host.TypeText(rig.Item(P::kPacketSize), "12000");
  rig.host.Click(rig.Item(P::kSetPacket));
  EXPECT_EQ(rig.Text(P::kPacketSize), "9000");

  // Writing sends one record with the camera addresses and persistent flag as they were read.
  EXPECT_EQ(rig.page.WriteAddresses(), 0);
  ASSERT_EQ(net.written.size(), 1u);
  EXPECT_STREQ(net.written[0].mCameraIp, "10.0.0.5");
  EXPECT_STREQ(net.written[0].mCameraMask, "255.0.0.0");
  EXPECT_EQ(net.written[0].mPersistentIp, 1u);
}

// ---------------------------------------------------------------------------
// Special settings

TEST(SpecialSettingPage, ChannelsLensCoolerAndItsTimer) {
  // Runs on the device before CameraInit: two channels, a lens from 100 to 300 and a cooler at
  // -123 tenths; reset right after the rig is built so other rigs of this page type do not inherit
  // it.
  PageRig<CSpecialSettingPage>::prepareDevice = [](ExtendedDevice& d) {
    d.channels = 2;
    d.hasLens = true;
    d.lensMin = 100;
    d.lensMax = 300;
    d.hasCooler = true;
    d.temperature = -123;
  };
  PageRig<CSpecialSettingPage> rig(qzt::StandardFacts(), [](CameraControl& camera, ExtendedDevice&) {
    // Channel mask 2 checks only the second box; the boxes beyond the two channels are disabled.
    camera.CameraSetParameter(CAMERA_PARAM_CHANNEL_MASK, 2);
    camera.CameraSetParameter(CAMERA_PARAM_LENS_VALUE, 150);
  });
  PageRig<CSpecialSettingPage>::prepareDevice = nullptr;
  using P = CSpecialSettingPage;
  rig.Open();
  struct Channel {
    int id;
    bool enabled;
    int check;
  } channels[] = {{P::kChannel1, true, BST_UNCHECKED},
                  {P::kChannel1 + 1, true, BST_CHECKED},
                  {P::kChannel1 + 2, false, BST_UNCHECKED},
                  {P::kChannel1 + 3, false, BST_UNCHECKED}};
  for (const Channel& c : channels) {
    EXPECT_EQ(rig.Enabled(c.id), c.enabled) << c.id;
    EXPECT_EQ(rig.Check(c.id), c.check) << c.id;
  }
  // Lens value 150 in 100 to 300: the thumb sits at 150 itself, not at an offset of 50.
  EXPECT_EQ(rig.Pos(P::kLens), 150) << "the thumb sits at the lens value";
  EXPECT_EQ(rig.Text(P::kLensValue), "150");
  rig.host.DragTrackbar(rig.Item(P::kLens), 220);
  int32_t lens = 0;
  rig.camera->CameraGetParameter(CAMERA_PARAM_LENS_VALUE, &lens);
  EXPECT_EQ(lens, 220);

  // Typed in units and stored in tenths: 25.5 becomes 255.
  rig.host.TypeText(rig.Item(P::kTarget), "25.5");
  EXPECT_EQ(rig.device->coolerTarget, 255);

  // The cooler timer exists only between OnPageEnter and OnPageLeave; a tick shows -123 tenths as
  // "-12.3000".
  EXPECT_TRUE(rig.host.Timers(rig.hwnd).empty()) << "the timer runs only while the page is shown";
  rig.page.OnPageEnter();
  ASSERT_TRUE(rig.host.FireTimer(rig.hwnd, P::kCoolerTimer));
  EXPECT_EQ(rig.Text(P::kTemperature), "-12.3000");
  rig.page.OnPageLeave();
  EXPECT_FALSE(rig.host.FireTimer(rig.hwnd, P::kCoolerTimer));
}

TEST(SpecialSettingPage, WithoutLensOrCoolerTheirControlsAreOff) {
  // The default device: no lens, no cooler and one channel, which is checked and disabled.
  PageRig<CSpecialSettingPage> rig;
  using P = CSpecialSettingPage;
  rig.Open();
  EXPECT_FALSE(rig.Enabled(P::kLens));
  EXPECT_FALSE(rig.Enabled(P::kCoolerOn));
  EXPECT_FALSE(rig.Enabled(P::kTarget));
  EXPECT_EQ(rig.Check(P::kChannel1), BST_CHECKED);
  EXPECT_FALSE(rig.Enabled(P::kChannel1));
}

// ---------------------------------------------------------------------------
// Resolution

TEST(ResolutionPage, PresetsCustomizeAndTheCurrentWindow) {
  qzt::ScriptedFacts facts = qzt::StandardFacts();
  facts.sensor.mDecimationModes = 0x7;  // the half-size preset is possible
  PageRig<CResolutionPage> rig(facts);
  using P = CResolutionPage;
  rig.Open();
  // The presets end with "Customize"; the first is selected with the region controls off, and
  // picking index 1 applies it and shows 640 x 480.
  EXPECT_THAT(rig.ComboItems(P::kResolution), ElementsAre("1280X960", "640X480", "1280X960B", "Customize"));
  EXPECT_EQ(rig.host.ComboGetCurSel(rig.Item(P::kResolution)), 0);
  EXPECT_FALSE(rig.Enabled(P::kRoi));
  EXPECT_EQ(rig.Text(P::kWidth), "1280");
  rig.host.SelectComboItem(rig.Item(P::kResolution), 1);
  EXPECT_EQ(rig.camera->CurrentResolution().mIndex, 1);
  EXPECT_EQ(rig.Text(P::kWidth), "640");
  EXPECT_EQ(rig.Text(P::kHeight), "480");
}

// ---------------------------------------------------------------------------
// Metering windows and the custom region, through the region selection dialogs

TEST(ExpCtlPage, ReferenceWindowFromTheAreaDialog) {
  PageRig<CExpCtlPage> rig(ExposureFacts());
  using P = CExpCtlPage;
  rig.Open();
  rig.host.Click(rig.Item(P::kAutomatic));
  ASSERT_EQ(rig.camera->CameraSetAeWindow(100, 50, 400, 300), 0);
  auto window = [&] {
    int32_t l = 0, t = 0, w = 0, h = 0;
    rig.camera->CameraGetAeWindow(&l, &t, &w, &h);
    return std::vector<int32_t>{l, t, w, h};
  };
  // Cancelled (the close box): the window stays.
  rig.host.QueueModalScript([](InMemoryDialogHost& h, Hwnd d) { h.CloseBox(d); });
  rig.host.Click(rig.Item(P::kReferenceWindow));
  EXPECT_EQ(window(), (std::vector<int32_t>{100, 50, 400, 300}));
  // Confirmed untouched: exactly the same window.
  std::string shownWidth;
  // The area dialog shows the current width; OK without changes keeps the window exactly.
  rig.host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
    shownWidth = h.GetWindowText(h.GetDlgItem(d, 1046));
    h.Click(h.GetDlgItem(d, IDOK));
  });
  rig.host.Click(rig.Item(P::kReferenceWindow));
  EXPECT_EQ(shownWidth, "400");
  EXPECT_EQ(window(), (std::vector<int32_t>{100, 50, 400, 300}));
  // "Bottom right" of the 1280 x 960 image.
  rig.host.QueueModalScript([](InMemoryDialogHost& h, Hwnd d) {
    h.Click(h.GetDlgItem(d, 1102));
    h.Click(h.GetDlgItem(d, IDOK));
  });
  rig.host.Click(rig.Item(P::kReferenceWindow));
  EXPECT_EQ(window(), (std::vector<int32_t>{640, 480, 640, 480}));
}

TEST(AWBSettingPage, WhiteBalanceWindowFromTheAreaDialog) {
  PageRig<CAWBSettingPage> rig;
  using P = CAWBSettingPage;
  rig.Open();
  // Centred: a 640 x 480 window at offset (1280 - 640) / 2 and (960 - 480) / 2, that is 320, 240.
  rig.host.QueueModalScript([](InMemoryDialogHost& h, Hwnd d) {
    h.Click(h.GetDlgItem(d, 1098));  // centred
    h.Click(h.GetDlgItem(d, IDOK));
  });
  rig.host.Click(rig.Item(P::kWindow));
  int32_t l = 0, t = 0, w = 0, h = 0;
  rig.camera->CameraGetWbWindow(&l, &t, &w, &h);
  EXPECT_EQ((std::vector<int32_t>{l, t, w, h}), (std::vector<int32_t>{320, 240, 640, 480}));
}

TEST(ResolutionPage, CustomizeWithoutAStoredRegionOpensTheRegionDialog) {
  qzt::ScriptedFacts facts = qzt::StandardFacts();
  facts.sensor.mDecimationModes = 0x7;
  PageRig<CResolutionPage> rig(facts);
  using P = CResolutionPage;
  rig.Open();
  int shown = 0;
  // The script records which dialog opened, picks the top right region and confirms; choosing
  // "Customize" then applies it as resolution index 255 with offset X 640 and width 640.
  rig.host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
    shown = h.GetDlgCtrlID(d);
    h.Click(h.GetDlgItem(d, 1100));  // top right
    h.Click(h.GetDlgItem(d, IDOK));
  });
  rig.host.SelectComboItem(rig.Item(P::kResolution), 3);  // "Customize"
  EXPECT_EQ(shown, 338);
  EXPECT_EQ(rig.camera->CurrentResolution().mIndex, 255);
  EXPECT_EQ(rig.host.ComboGetCurSel(rig.Item(P::kResolution)), 3);
  EXPECT_TRUE(rig.Enabled(P::kRoi));
  EXPECT_EQ(rig.Text(P::kOffsetX), "640");
  EXPECT_EQ(rig.Text(P::kWidth), "640");
  // Now there is a stored region: "Customize" takes it without asking.
  rig.host.SelectComboItem(rig.Item(P::kResolution), 0);
  EXPECT_EQ(rig.camera->CurrentResolution().mIndex, 0);
  rig.host.SelectComboItem(rig.Item(P::kResolution), 3);
  EXPECT_EQ(rig.camera->CurrentResolution().mIndex, 255);
  EXPECT_EQ(rig.Text(P::kWidth), "640");
}

}  // namespace
