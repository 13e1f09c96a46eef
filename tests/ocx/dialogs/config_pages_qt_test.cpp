// The configuration dialog with all ten pages on the Qt dialog host, offscreen, in
// English and in Simplified Chinese: every page becomes the current tab, shows its
// controls with the texts of its table and renders; with QZCAM_SHOTS_DIR set
// each page is saved there as config_page_<n>_<language>.png.
#include <gtest/gtest.h>

// Qt's X11 interface names a type Display, as the camera control's display class is
// named: Qt's is renamed for this file.
#define Display QtX11Display
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dialog/qt/qt_dialog_host.h"
#include "tests/fixtures/qt_app.h"
#undef Display

#include "camera/gige/gige_net_info.h"
#include "control/camera_control.h"
#include "ocx/dialogs/camera_config_dialog.h"
#include "ocx/dialogs/camera_config_dialog_provider.h"
#include "ocx/dialogs/gige_camera_setting_page.h"
#include "platform/strings/string_table.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"

using namespace qz::dialog;

namespace {

// A GigE camera with a lens, a cooler and two channels: every page is made.
class FullDevice : public qzt::ScriptedCameraDevice {
 public:
  using ScriptedCameraDevice::ScriptedCameraDevice;
  // Answers the lens, channel and cooler parameters so the special page has values to show; any
  // other id goes to the scripted device, so its standard answers still hold.
  int GetExtParam(int id, int* value) override {
    switch (id) {
      case CAMERA_PARAM_LENS_PRESENT: *value = 1; return 0;
      case CAMERA_PARAM_LENS_MIN: *value = 100; return 0;
      case CAMERA_PARAM_LENS_MAX: *value = 900; return 0;
      case CAMERA_PARAM_CHANNEL_COUNT: *value = 2; return 0;
      case CAMERA_PARAM_COOLER_ON: *value = 1; return 0;
      // Cooler target and temperature are in tenths, as the special page test reads them: typing
      // 25.5 there stores 255, so 255 here shows as 25.5 and 263 as 26.3.
      case CAMERA_PARAM_COOLER_TARGET: *value = 255; return 0;
      case CAMERA_PARAM_TEMPERATURE: *value = 263; return 0;
      default: return ScriptedCameraDevice::GetExtParam(id, value);
    }
  }
};

// Network access that answers one fixed, fully filled address set for any camera and accepts every
// write without keeping it.
class NetConfig : public GigeNetConfigAccess {
 public:
  // The record is zeroed first, so every field not written below is zero and every text is
  // terminated.
  int Read(const char*, GigeNetInfo* out) override {
    *out = GigeNetInfo{};
    std::snprintf(out->mAdapterDescription, sizeof(out->mAdapterDescription), "eth0");
    std::snprintf(out->mAdapterIp, 16, "192.168.1.10");
    std::snprintf(out->mAdapterMask, 16, "255.255.255.0");
    std::snprintf(out->mAdapterGateway, 16, "192.168.1.1");
    out->mPersistentIp = 1;
    std::snprintf(out->mCameraIp, 16, "192.168.1.64");
    std::snprintf(out->mCameraMask, 16, "255.255.255.0");
    std::snprintf(out->mCameraGateway, 16, "192.168.1.1");
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(out->mCameraMac, mac, 6);
    return 0;
  }
  int Write(const char*, const GigeNetInfo*) override { return 0; }
};

// Facts with real spans for the image, gamma, LUT contrast and exposure ranges and three trigger
// modes, so the pages draw ranged controls rather than empty ones.
qzt::ScriptedFacts Facts() {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.info.mCameraType = 0x2001;
  f.capability.mContrastMax = 100;
  f.capability.mSharpnessMax = 100;
  f.capability.mSaturationMax = 255;
  f.capability.mGammaMin = 10;
  f.capability.mGammaMax = 1000;
  f.capability.mLutContrastMin = 50;
  f.capability.mLutContrastMax = 200;
  f.capability.mTriggerModes.resize(3);
  f.capability.mTriggerModeCount = 3;
  f.sensor.mExposureLinesMin = 10;
  f.sensor.mExposureLinesMax = 10010;
  std::snprintf(f.version.mFirmwareVersion, sizeof(f.version.mFirmwareVersion), "v1.2.3.4");
  return f;
}

// Pixels that differ from the first one: a page that drew nothing has none.
int Varied(const QImage& image) {
  // Samples every second pixel in each direction, so a fully varied image counts about a quarter
  // of its pixels; a null grab counts none.
  if (image.isNull()) return 0;
  const QRgb first = image.pixel(0, 0);
  int varied = 0;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) varied += image.pixel(x, y) != first ? 1 : 0;
  }
  return varied;
}

// Parameterised by language; each instance runs the whole dialog once in that language.
class ConfigPagesQt : public testing::TestWithParam<qz::strings::Language> {};

TEST_P(ConfigPagesQt, EveryPageRenders) {
  qz::testing::TestApplication();
  qz::strings::SetLanguage(GetParam());
  // Names the saved files; any language but English is written as "zh".
  const char* language = GetParam() == qz::strings::Language::English ? "en" : "zh";
  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  QtDialogHost host;
  CameraConfigDialogProvider provider;
  DialogHost* previousHost = SetCurrentDialogHost(&host);
  ConfigDialogProvider* previousProvider = SetConfigDialogProvider(&provider);
  auto camera = std::make_unique<CameraControl>(&registry);
  ASSERT_EQ(camera->CameraInit(std::make_shared<FullDevice>(Facts())), 0);
  // Set before the dialog opens: a shown crosshair line, manual exposure and a lens value of 500
  // inside the lens range 100 to 900, so those pages have values to draw.
  camera->CameraSetCrossLine(0, 640, 480, 0x0000FF00, 1);
  camera->CameraSetAeState(0);
  camera->CameraSetParameter(CAMERA_PARAM_LENS_VALUE, 500);

  NetConfig net;
  camera->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(camera->CameraShowConfigDialog(1), 0);
  CCameraConfigDialog& dialog = *provider.DialogOf(*camera);
  ASSERT_EQ(dialog.m_tabs.m_pageCount, 10);
  // The GigE page was filled through its own network access when the dialog made it; pointing it
  // at the fixed access and refreshing gives it addresses to show in the grab.
  for (CBasePage* page : dialog.m_pages) {
    if (auto* gige = dynamic_cast<CGigeCameraSettingPage*>(page)) {
      gige->m_netConfig = &net;
      gige->RefreshFromCamera();
    }
  }
  const char* dir = std::getenv("QZCAM_SHOTS_DIR");
  Hwnd tab = host.GetDlgItem(dialog.m_hwnd, 1011);
  // Selecting through the tab control makes the dialog switch the visible page as a click would.
  for (int i = 0; i < dialog.m_tabs.m_pageCount; ++i) {
    host.SelectTab(tab, i);
    // FireTimer on a page without that timer does nothing, so every page can be ticked the same
    // way.
    host.FireTimer(dialog.m_tabs.m_pages[i]->m_hwnd, 1);  // a page's one-second status, if it has one
    QApplication::processEvents();
    QWidget* window = host.WidgetOf(dialog.m_hwnd);
    ASSERT_NE(window, nullptr);
    QWidget* page = host.WidgetOf(dialog.m_tabs.m_pages[i]->m_hwnd);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible()) << i;
    // More than 100 varied samples means the page drew controls over its plain background.
    EXPECT_GT(Varied(page->grab().toImage()), 100) << "page " << i << " draws its controls";
    if (dir != nullptr && *dir != '\0') {
      const std::string path = std::string(dir) + "/config_page_" + std::to_string(i) + "_" + language + ".png";
      EXPECT_TRUE(window->grab().toImage().save(QString::fromStdString(path))) << path;
    }
  }
  // The camera closes its dialog first; that release is posted, so events are processed and
  // deferred deletes sent before the host and provider the dialog used are put back.
  camera->CameraUninit();
  QApplication::processEvents();  // the dialog's posted release
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetConfigDialogProvider(previousProvider);
  SetCurrentDialogHost(previousHost);
  qz::strings::ResetLanguage();
}

INSTANTIATE_TEST_SUITE_P(Languages, ConfigPagesQt,
                         testing::Values(qz::strings::Language::English, qz::strings::Language::SimplifiedChinese));

}  // namespace
