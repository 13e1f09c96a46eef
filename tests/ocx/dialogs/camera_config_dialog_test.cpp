// The configuration dialog on a scripted camera through the in-memory host: pages
// and tabs by camera kind, the first page, groups with and without files, key
// modes, export names and files, import refusals, closing and reopening, and a
// camera closed under a modal dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "control/camera_control.h"
#include "control/config_dialog_provider.h"
#include "ocx/dialogs/camera_config_dialog.h"
#include "ocx/dialogs/camera_config_dialog_provider.h"
#include "ocx/dialogs/exp_ctl_page.h"
#include "ocx/dialogs/special_setting_page.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/strings/string_table.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"

using namespace qz::dialog;

namespace {

// Passed as mCameraType, this makes the dialog add its GigE tab.
constexpr uint32_t kGigeType = 0x2001;

// A scripted camera that also reports a cooler (parameter 13).
class CooledDevice : public qzt::ScriptedCameraDevice {
 public:
  using qzt::ScriptedCameraDevice::ScriptedCameraDevice;
  // Answers 0 with value 0 for parameter 13 and defers every other id to the scripted camera, so
  // only this device shows the extra page.
  int GetExtParam(int id, int* value) override {
    if (id == 13) {
      if (value) *value = 0;
      return 0;
    }
    return qzt::ScriptedCameraDevice::GetExtParam(id, value);
  }
};

// The 0..100 contrast range makes the contrasts set in these tests valid. The friendly name, model
// and serial number are what the title and the export file names are built from.
qzt::ScriptedFacts Facts(uint32_t cameraType, const char* friendlyName) {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.info.mCameraType = cameraType;
  f.capability.mContrastMin = 0;
  f.capability.mContrastMax = 100;
  std::snprintf(f.info.mFriendlyName, sizeof(f.info.mFriendlyName), "%s", friendlyName);
  std::snprintf(f.info.mModelName, sizeof(f.info.mModelName), "QZ-178C");
  std::snprintf(f.info.mSerialNumber, sizeof(f.info.mSerialNumber), "SN0042");
  return f;
}

class ConfigDialogTest : public ::testing::Test {
 protected:
  // Installs this fixture's provider so that CameraShowConfigDialog builds its dialogs through it.
  // The provider it replaces is kept for TearDown.
  void SetUp() override {
    qz::strings::SetLanguage(qz::strings::Language::English);
    previous = SetConfigDialogProvider(&provider);
  }
  void TearDown() override {
    // The camera is closed before the old provider comes back, so any dialog it still has is ended
    // through this fixture's provider.
    if (cam) cam->CameraUninit();
    SetConfigDialogProvider(previous);
    qz::strings::ResetLanguage();
  }
  // Replaces any earlier camera; the device is shared so tests can keep using it after CameraInit.
  void Open(std::shared_ptr<qzt::ScriptedCameraDevice> d) {
    device = std::move(d);
    cam = std::make_unique<CameraControl>(&registry);
    ASSERT_EQ(cam->CameraInit(device), 0);
  }
  void Open(uint32_t cameraType = 0, const char* name = "Cam1") {
    Open(std::make_shared<qzt::ScriptedCameraDevice>(Facts(cameraType, name)));
  }
  int32_t Contrast() {
    // Parameters are read under the camera's state lock, the same lock the dialog's handlers
    // change them under.
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
    return CameraControlInternals::Parameters(*cam).mImage.mContrast;
  }
  // Requires that a dialog exists for the camera, since the provider's answer is dereferenced.
  CCameraConfigDialog& Dialog() { return *provider.DialogOf(*cam); }
  Hwnd Item(int id) { return host.GetDlgItem(Dialog().m_hwnd, id); }
  // Returns the index of the first visible page, or −1 if none is visible.
  int VisiblePage() {
    for (int i = 0; i < Dialog().m_tabs.m_pageCount; ++i) {
      if (host.IsWindowVisible(Dialog().m_tabs.m_pages[i]->m_hwnd)) return i;
    }
    return -1;
  }

  // Members are destroyed in reverse order. The camera goes first, before the host and provider
  // its dialog uses, and the temporary config home goes last.
  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  InMemoryDialogHost host;
  CameraConfigDialogProvider provider;
  ConfigDialogProvider* previous = nullptr;
  std::shared_ptr<qzt::ScriptedCameraDevice> device;
  std::unique_ptr<CameraControl> cam;
};

// A plain camera has 8 tabs, ending with gamma. The GigE type adds one tab, and a camera answering
// parameter 13 adds "Special settings" as the last tab.
TEST_F(ConfigDialogTest, TabsByCameraKind) {
  struct Case {
    uint32_t type;
    bool cooled;
    int tabs;
    const char* lastTitle;
  } cases[] = {
      {0, false, 8, "Gamma settings"},
      {kGigeType, false, 9, "GigE Camera"},
      {0, true, 9, "Special settings"},
      {kGigeType, true, 10, "Special settings"},
  };
  for (const Case& c : cases) {
    if (c.cooled) {
      Open(std::make_shared<CooledDevice>(Facts(c.type, "Cam1")));
    } else {
      Open(c.type);
    }
    cam->SetConfigPages(0xFFFFFF, 0);
    ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
    Hwnd tab = Item(1011);
    ASSERT_EQ(host.TabGetItemCount(tab), c.tabs);
    EXPECT_EQ(Dialog().m_tabs.m_pages[c.tabs - 1]->m_pageTitle, c.lastTitle);
    EXPECT_EQ(host.GetWindowText(Dialog().m_hwnd), "Camera settings(Cam1)");
    EXPECT_TRUE(host.IsWindowVisible(Dialog().m_hwnd));
    EXPECT_FALSE(host.IsWindowEnabled(Item(1093)));
    EXPECT_FALSE(host.IsWindowEnabled(Item(1094)));
    // Closing the camera also removes its dialog, so no top-level window is left for the next
    // case.
    cam->CameraUninit();
    cam.reset();
    EXPECT_TRUE(host.TopLevelWindows().empty());
  }
}

TEST_F(ConfigDialogTest, FirstPageAndAFirstPageBeyondThePages) {
  Open();
  cam->SetConfigPages(0xFFFFFF, 2);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  EXPECT_EQ(VisiblePage(), 2);
  EXPECT_NE(dynamic_cast<CExpCtlPage*>(Dialog().m_tabs.m_pages[2]), nullptr);
  // Passing 0 hides the dialog rather than destroying it.
  ASSERT_EQ(cam->CameraShowConfigDialog(0), 0);
  EXPECT_FALSE(host.IsWindowVisible(Dialog().m_hwnd));

  // A first page of 9 with eight pages opens on the first page.
  cam->SetConfigPages(0xFFFFFF, 9);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  EXPECT_EQ(VisiblePage(), 0);
  EXPECT_TRUE(host.IsWindowVisible(Dialog().m_hwnd));
}

TEST_F(ConfigDialogTest, TabsSwitchPages) {
  Open();
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  host.SelectTab(Item(1011), 6);
  EXPECT_EQ(VisiblePage(), 6);
  EXPECT_EQ(Dialog().m_tabs.m_current, 6);
}

// Contrast 77 is set after the dialog opens. Choosing group C, which has no saved file, brings
// back the factory defaults in its place.
TEST_F(ConfigDialogTest, GroupWithoutAFileLoadsTheFactoryDefaults) {
  Open();
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  ASSERT_EQ(cam->CameraSetContrast(77), 0);
  host.Click(Item(1089));  // "C": no file for it
  EXPECT_EQ(Dialog().m_group, 2);
  EXPECT_EQ(host.GetCheck(Item(1089)), BST_CHECKED);
  EXPECT_EQ(host.GetCheck(Item(1087)), BST_UNCHECKED);
  int32_t contrast = Contrast();
  EXPECT_NE(contrast, 77);  // the defaults replaced the change

  // Saved into C, changed, then C again: the saved value comes back.
  ASSERT_EQ(cam->CameraSetContrast(55), 0);
  // Saves the current contrast, 55, into group C's file. After the change to 66, switching to A
  // and back to C reloads 55 from that file.
  host.Click(Item(1091));
  ASSERT_EQ(cam->CameraSetContrast(66), 0);
  host.Click(Item(1087));
  host.Click(Item(1089));
  contrast = Contrast();
  EXPECT_EQ(contrast, 55);
}

TEST_F(ConfigDialogTest, KeyModeReloadsTheGroupFromTheFileOfTheNewKey) {
  Open();
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  host.Click(Item(1086));  // "Serial NO."
  ASSERT_EQ(cam->CameraSetContrast(44), 0);
  host.Click(Item(1091));  // saved under the serial number
  ASSERT_EQ(cam->CameraSetContrast(12), 0);
  // Switching to the model key finds no file under the model name, so contrast stays 12 until the
  // serial key reloads 44.
  host.Click(Item(1084));  // model: no file, the group stays as it is
  host.Click(Item(1086));  // serial: the saved group comes back
  int32_t contrast = Contrast();
  EXPECT_EQ(contrast, 44);
  EXPECT_EQ(Dialog().m_keyMode, 2);
  std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mKeyMode, 2);
}

TEST_F(ConfigDialogTest, ExportProposesKeyGroupNameAndWritesTheFile) {
  Open(0, "Cam1");
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  host.Click(Item(1085));  // nickname
  // Writes group B's file under the nickname key, so selecting B loads it from that file.
  ASSERT_EQ(cam->CameraSaveParameter(1), 0);
  host.Click(Item(1088));  // group B, from its file
  const std::string path = home.Path() + "/exported.bin";
  host.QueueFileAnswer(path);
  host.Click(Item(1095));
  EXPECT_FALSE(host.LastFileQuestion().open);
  // The proposed export name is key, "_Cfg_" and group letter: nickname Cam1 with group B gives
  // Cam1_Cfg_B.bin.
  EXPECT_EQ(host.LastFileQuestion().proposed, "Cam1_Cfg_B.bin");
  ASSERT_EQ(host.LastFileQuestion().filters.size(), 1u);
  EXPECT_EQ(host.LastFileQuestion().filters[0].description, "Camera config files (*.*)");
  EXPECT_EQ(host.LastFileQuestion().filters[0].pattern, "*.bin");
  ASSERT_TRUE(std::filesystem::exists(path));

  // The exported file comes back in.
  ASSERT_EQ(cam->CameraSetContrast(3), 0);
  host.QueueFileAnswer(path);
  host.Click(Item(1096));
  EXPECT_TRUE(host.LastFileQuestion().open);
  EXPECT_EQ(host.LastFileQuestion().filters[0].description, "Camera config  files (*.*)");
  int32_t contrast = Contrast();
  EXPECT_NE(contrast, 3);
}

// Key mode 0 names the file after the model, 1 after the nickname and 2 after the serial number.
// Groups 0 to 3 give the letters A to D, and group 7 gives S.
TEST_F(ConfigDialogTest, ExportLettersByKeyAndGroup) {
  Open(0, "Cam1");
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  struct Case {
    int keyMode;
    int group;
    const char* name;
  } cases[] = {{0, 0, "QZ-178C_Cfg_A.bin"}, {1, 3, "Cam1_Cfg_D.bin"}, {2, 1, "SN0042_Cfg_B.bin"}, {1, 7, "Cam1_Cfg_S.bin"}};
  for (const Case& c : cases) {
    {
      std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
      CameraControlInternals::Parameters(*cam).mImage.mKeyMode = c.keyMode;
      CameraControlInternals::Parameters(*cam).mImage.mGroup = c.group;
    }
    EXPECT_EQ(Dialog().ExportFileName(), c.name);
  }
}

// The file is written with the GigE camera's parameters and then loaded into a camera of type 0.
TEST_F(ConfigDialogTest, ImportOfAnotherCameraTypeIsRefused) {
  // A GigE camera's file.
  Open(kGigeType, "Other");
  const std::string path = home.Path() + "/gige.bin";
  {
    std::vector<uint16_t> tables(3 * kParameterTableEntries);
    std::lock_guard<CameraStateLock> lock(CameraControlInternals::StateLock(*cam));
    ASSERT_EQ(cam->ParameterBuilder().WriteParameterFile(path, &CameraControlInternals::Parameters(*cam), tables.data(),
                                                         nullptr, nullptr),
              0);
  }
  cam->CameraUninit();
  cam.reset();

  Open(0, "Cam1");
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  ASSERT_EQ(cam->CameraSetContrast(61), 0);
  // The direct load is refused with −40, and the dialog's import leaves contrast at 61 as well.
  EXPECT_EQ(cam->CameraLoadParameter(path.c_str()), -40);
  host.QueueFileAnswer(path);
  host.Click(Item(1096));
  int32_t contrast = Contrast();
  EXPECT_EQ(contrast, 61);
}

// Closing the dialog destroys its window and frees every page. Showing it again builds all 8 tabs
// anew.
TEST_F(ConfigDialogTest, ClosingAndShowingAgainMakesFreshPages) {
  Open();
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  Hwnd first = Dialog().m_hwnd;
  host.CloseBox(first);
  EXPECT_FALSE(host.IsWindow(first));
  EXPECT_EQ(Dialog().m_hwnd, nullptr);
  EXPECT_EQ(Dialog().m_tabs.m_pageCount, 0);
  for (CBasePage* page : Dialog().m_pages) EXPECT_EQ(page, nullptr);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  EXPECT_TRUE(host.IsWindow(Dialog().m_hwnd));
  EXPECT_EQ(host.TabGetItemCount(Item(1011)), 8);
  // Enter (IDOK) closes it too.
  host.PressEnter(Dialog().m_hwnd);
  EXPECT_EQ(Dialog().m_hwnd, nullptr);
}

// Without a dialog host, no dialog can be made and the call returns −1. The host is put back so
// TearDown runs as usual.
TEST_F(ConfigDialogTest, NoHostNoWindow) {
  Open();
  SetCurrentDialogHost(nullptr);
  EXPECT_EQ(cam->CameraShowConfigDialog(1), -1);
  SetCurrentDialogHost(&host);
}

// A modal dialog of a page, run through the configuration dialog.
constexpr int kModalTemplate = 9101;
// A template with one default push button, registered under 9101 so that RunModal can build the
// modal from it.
constexpr ControlSpec kModalControls[] = {{.id = 1, .kind = ControlKind::DefPushButton, .rect = {5, 5, 60, 25}}};
constexpr DialogTemplate kModal{.resourceId = kModalTemplate,
                                .width = 100,
                                .height = 40,
                                .controls = kModalControls,
                                .controlCount = std::size(kModalControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kModal);

// While the modal runs, the script closes the camera. The modal must end and drop its camera
// pointer, and the configuration dialog is destroyed only after RunModal returns.
TEST_F(ConfigDialogTest, CameraClosedUnderAModalDialogEndsItFirst) {
  Open();
  cam->SetConfigPages(0xFFFFFF, 0);
  ASSERT_EQ(cam->CameraShowConfigDialog(1), 0);
  CCameraConfigDialog& dialog = Dialog();
  CBasePage* page = dialog.m_pages[2];
  Hwnd dialogWindow = dialog.m_hwnd;
  CBaseDialog modal(page->m_hwnd, kModalTemplate);
  modal.m_camera = cam.get();
  bool stillOpenAfterClose = true;
  host.QueueModalScript([&](InMemoryDialogHost& h, Hwnd window) {
    cam->CameraUninit();  // the host closes the camera meanwhile
    stillOpenAfterClose = h.IsWindowVisible(window) && h.IsWindow(window);
  });
  EXPECT_EQ(dialog.RunModal(modal, kModalTemplate, page->m_hwnd), 0);
  EXPECT_FALSE(stillOpenAfterClose);
  EXPECT_EQ(modal.m_camera, nullptr);
  // The configuration dialog went once no handler ran any more.
  EXPECT_FALSE(host.IsWindow(dialogWindow));
  EXPECT_EQ(provider.DialogOf(*cam), nullptr);
}

}  // namespace
