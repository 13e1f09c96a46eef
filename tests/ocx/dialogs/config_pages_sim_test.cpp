// Pages of the configuration dialog on a simulated IMX178 USB camera with its real
// sensor driver, on the in-memory dialog host: the exposure page's ranges come from
// the driver and what is typed reaches the sensor (shown again as the sensor keeps
// it), the video page lists the camera's own formats, and the metering window is
// chosen over a live snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/io_pool.h"
#include "camera/usb/win_usb_camera.h"
#include "control/camera_control.h"
#include "ocx/dialogs/exp_ctl_page.h"
#include "ocx/dialogs/image_setting_page.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/usbdrv/usb_driver.h"
#include "sim/usb_bus.h"
#include "tests/control/control_test_support.h"
#include "tests/fixtures/camera_control_internals.h"

using namespace qz::dialog;

namespace {

// A simulated USB bus with one attached camera, a USB device opened on its interface path and a
// control over it; the scoped backend binds the USB driver to this bus while the rig lives.
struct SimPageRig {
  // scoped is declared after bus, so the bus exists when the backend is bound to it in the
  // initialiser list.
  SimPageRig() : scoped(bus) {
    qzsim::SimUsbCameraConfig config;
    config.model = 110;
    config.sensorType = 17;  // IMX178
    config.serial = "PAGE110";
    config.fpgaLoaded = true;
    config.autoFrames = true;
    sim = bus.Attach(config);
    const std::string path = sim->InterfacePath();
    device = std::make_shared<CWinUsbCamera>(path.c_str(), "QZ USB3.0 Camera", "1.0.0.0", &pool);
    // Registers the device as live with the keep-alive registry the control is built on.
    registry.SetLiveDevices({device});
    cam = std::make_unique<CameraControl>(&registry);
  }
  // The page window is destroyed before the control it talks to, and the registry's workers are
  // joined before the device, pool and bus are destroyed.
  ~SimPageRig() {
    if (hwnd != nullptr && host.IsWindow(hwnd)) host.DestroyWindow(hwnd);
    cam.reset();
    registry.JoinWorkers();
  }
  // Creates the page as a modeless window on the in-memory host; creation runs the page's
  // initialisation against the camera, so m_camera must be set before it.
  template <class Page>
  Hwnd Open(Page& page) {
    page.m_camera = cam.get();
    page.m_modeless = 1;
    hwnd = host.CreateDialogParam(Page::kResourceId, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&page));
    if (hwnd != nullptr) host.ShowWindow(hwnd, SW_SHOW);
    return hwnd;
  }
  Hwnd Item(int id) { return host.GetDlgItem(hwnd, id); }
  std::string Text(int id) { return host.GetWindowText(Item(id)); }

  qzt::TempConfigHome home;
  qzsim::SimUsbBus bus;
  qz::usbdrv::ScopedBackend scoped;
  CIOPoolMgr pool;
  std::shared_ptr<qzsim::SimUsbCamera> sim;
  qzt::TestKeepAliveRegistry registry;
  std::shared_ptr<CWQDevice> device;
  std::unique_ptr<CameraControl> cam;
  InMemoryDialogHost host;
  Hwnd hwnd = nullptr;
};

// Four decimals, as the exposure page writes its values: a gain of 2000 divided by 1000 reads
// "2.0000".
std::string Shown(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.4f", value);
  return text;
}

TEST(ConfigPagesSim, ExposurePageDrivesTheSensor) {
  SimPageRig rig;
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  CExpCtlPage page(nullptr);
  using P = CExpCtlPage;
  ASSERT_NE(rig.Open(page), nullptr);
  rig.host.Click(rig.Item(P::kManual));
  const SensorCapability sensor = rig.cam->GetSensorCapabilityRecord();
  EXPECT_EQ(page.m_gainMin, sensor.mGainMin);
  EXPECT_EQ(page.m_gainMax, sensor.mGainMax);
  EXPECT_GT(page.m_exposureMin, 0.0);
  EXPECT_GT(page.m_exposureMax, page.m_exposureMin);
  EXPECT_TRUE(rig.host.IsWindowEnabled(rig.Item(P::kGainBar)));

  // Gain is typed in multiples: "2" asks for 2000, and the sensor driver may keep a value close to
  // it, hence the tolerance of 100.
  rig.host.TypeText(rig.Item(P::kGainEdit), "2");
  // Leaving the edit makes the page show the value read back from the sensor rather than the typed
  // text.
  rig.host.Focus(rig.Item(P::kExposureEdit));  // leaving shows what the sensor kept
  int gain = 0;
  ASSERT_EQ(rig.cam->GetAnalogGain(&gain), 0);
  EXPECT_NEAR(gain, 2000, 100);
  EXPECT_EQ(rig.Text(P::kGainEdit), Shown(gain / 1000.0));

  rig.host.TypeText(rig.Item(P::kExposureEdit), "5");
  rig.host.Focus(rig.Item(P::kGainEdit));
  double exposure = 0.0;
  ASSERT_EQ(rig.cam->GetExposureTime(&exposure), 0);
  double line = 0.0;
  ASSERT_EQ(rig.cam->GetLineTime(&line), 0);
  // The sensor counts exposure in whole lines, so 5 ms can land up to one line time away.
  EXPECT_NEAR(exposure, 5000.0, line + 1.0);
  EXPECT_EQ(rig.Text(P::kExposureEdit), Shown(exposure / 1000.0));
}

TEST(ConfigPagesSim, MeteringWindowOverALiveSnapshot) {
  SimPageRig rig;
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  // The camera plays before the area dialog opens, so a live frame is available for the snapshot.
  ASSERT_EQ(rig.cam->CameraPlay(), 0);
  CExpCtlPage page(nullptr);
  using P = CExpCtlPage;
  ASSERT_NE(rig.Open(page), nullptr);
  rig.host.Click(rig.Item(P::kAutomatic));
  const ResolutionEntry current = rig.cam->CurrentResolution();
  std::string fullWidth;
  // Runs inside the modal area dialog when it opens: it reads the full width shown, picks the
  // whole image and confirms.
  rig.host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd d) {
    fullWidth = h.GetWindowText(h.GetDlgItem(d, 1041));
    h.Click(h.GetDlgItem(d, 1097));  // the whole image
    h.Click(h.GetDlgItem(d, IDOK));
  });
  rig.host.Click(rig.Item(P::kReferenceWindow));
  EXPECT_EQ(fullWidth, std::to_string(current.mWidth));
  int32_t l = 0, t = 0, w = 0, h = 0;
  ASSERT_EQ(rig.cam->CameraGetAeWindow(&l, &t, &w, &h), 0);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(w, current.mWidth);
  EXPECT_EQ(h, current.mHeight);
}

TEST(ConfigPagesSim, VideoPageListsTheCamerasFormats) {
  SimPageRig rig;
  ASSERT_EQ(rig.cam->CameraInit(rig.device), 0);
  CImageSettingPage page(nullptr);
  ASSERT_NE(rig.Open(page), nullptr);
  // The format combo must hold one entry per raw media type the camera reports, and the selected
  // entry's data must be the media type the control holds.
  const std::vector<MediaTypeEntry>& types = rig.cam->Capability().mRawMediaTypes;
  ASSERT_FALSE(types.empty());
  Hwnd combo = rig.Item(CImageSettingPage::kFormat);
  ASSERT_EQ(rig.host.ComboGetCount(combo), static_cast<int>(types.size()));
  const int selected = rig.host.ComboGetCurSel(combo);
  ASSERT_GE(selected, 0);
  EXPECT_EQ(static_cast<uint32_t>(rig.host.ComboGetItemData(combo, selected)),
            CameraControlInternals::Parameters(*rig.cam).mRawMediaType);
}

}  // namespace
