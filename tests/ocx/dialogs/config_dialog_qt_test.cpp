// The configuration dialog on Qt widgets (offscreen): it opens on a scripted camera
// with its tabs, a click on a tab shows that page, a click on a group radio reaches
// the dialog's map, and the window renders in English and in Simplified Chinese
// (saved under QZCAM_SHOTS_DIR when that is set, for people to look at).
#include <gtest/gtest.h>

// Qt's X11 interface names a type Display, as the camera control's display class is
// named: Qt's is renamed for this file.
#define Display QtX11Display
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dialog/qt/qt_dialog_host.h"
#include "tests/fixtures/qt_app.h"
#undef Display

#include "control/camera_control.h"
#include "ocx/dialogs/camera_config_dialog.h"
#include "ocx/dialogs/camera_config_dialog_provider.h"
#include "platform/strings/string_table.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"

using namespace qz::dialog;

namespace {

qzt::ScriptedFacts Facts() {
  qzt::ScriptedFacts f = qzt::StandardFacts();
  f.info.mCameraType = 0x2001;
  std::snprintf(f.info.mFriendlyName, sizeof(f.info.mFriendlyName), "Cam1");
  return f;
}

class ConfigDialogQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qz::testing::TestApplication();
    previousHost = SetCurrentDialogHost(&host);
    previousProvider = SetConfigDialogProvider(&provider);
    cam = std::make_unique<CameraControl>(&registry);
    ASSERT_EQ(cam->CameraInit(std::make_shared<qzt::ScriptedCameraDevice>(Facts())), 0);
  }
  void TearDown() override {
    cam->CameraUninit();
    QApplication::processEvents();  // the dialog's posted release
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetConfigDialogProvider(previousProvider);
    SetCurrentDialogHost(previousHost);
    qz::strings::ResetLanguage();
  }
  CCameraConfigDialog& Dialog() { return *provider.DialogOf(*cam); }
  QWidget* Widget(int id) { return host.WidgetOf(host.GetDlgItem(Dialog().m_hwnd, id)); }

  QImage ShowAndGrab(qz::strings::Language language) {
    qz::strings::SetLanguage(language);
    cam->SetConfigPages(0xFFFFFF, 1);
    EXPECT_EQ(cam->CameraShowConfigDialog(1), 0);
    QWidget* window = host.WidgetOf(Dialog().m_hwnd);
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return {};
    QApplication::processEvents();
    return window->grab().toImage();
  }
  void Save(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("QZCAM_SHOTS_DIR")) {
      EXPECT_TRUE(image.save(QString::fromUtf8(dir) + "/" + name));
    }
  }

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  QtDialogHost host;
  CameraConfigDialogProvider provider;
  DialogHost* previousHost = nullptr;
  ConfigDialogProvider* previousProvider = nullptr;
  std::unique_ptr<CameraControl> cam;
};

TEST_F(ConfigDialogQtTest, OpensWithItsTabsAndSwitchesPagesByClick) {
  QImage shot = ShowAndGrab(qz::strings::Language::English);
  EXPECT_EQ(shot.width(), 670);
  EXPECT_EQ(shot.height(), 590);
  QWidget* window = host.WidgetOf(Dialog().m_hwnd);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Camera settings(Cam1)");
  ASSERT_EQ(Dialog().m_tabs.m_pageCount, 9);
  EXPECT_TRUE(host.WidgetOf(Dialog().m_tabs.m_pages[1]->m_hwnd)->isVisible());

  // A click on the fourth tab (items 40 pixels high down the strip).
  QWidget* strip = Widget(1011);
  ASSERT_NE(strip, nullptr);
  QPointF at(20, 3 * 40 + 20);  // inside the strip's 150 pixels
  QMouseEvent press(QEvent::MouseButtonPress, at, strip->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(strip, &press);
  EXPECT_EQ(Dialog().m_tabs.m_current, 3);
  EXPECT_TRUE(host.WidgetOf(Dialog().m_tabs.m_pages[3]->m_hwnd)->isVisible());
  EXPECT_FALSE(host.WidgetOf(Dialog().m_tabs.m_pages[1]->m_hwnd)->isVisible());

  // A click on the "D" radio: the records and the widgets agree.
  auto* radioD = qobject_cast<QRadioButton*>(Widget(1090));
  ASSERT_NE(radioD, nullptr);
  radioD->click();
  EXPECT_EQ(Dialog().m_group, 3);
  EXPECT_TRUE(radioD->isChecked());
  EXPECT_FALSE(qobject_cast<QRadioButton*>(Widget(1087))->isChecked());
  EXPECT_FALSE(Widget(1093)->isEnabled());
  Save(window->grab().toImage(), "config_dialog_en.png");
  // The pages with the longest titles, selected (their titles drawn large and bold).
  for (const int page : {0, 2}) {
    QPointF title(20, page * 40 + 20);
    QMouseEvent click(QEvent::MouseButtonPress, title, strip->mapToGlobal(title), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(strip, &click);
    EXPECT_EQ(Dialog().m_tabs.m_current, page);
    QApplication::processEvents();
    Save(window->grab().toImage(), ("config_dialog_page" + std::to_string(page) + "_en.png").c_str());
  }
}

TEST_F(ConfigDialogQtTest, RendersInChinese) {
  QImage shot = ShowAndGrab(qz::strings::Language::SimplifiedChinese);
  ASSERT_FALSE(shot.isNull());
  QWidget* window = host.WidgetOf(Dialog().m_hwnd);
  EXPECT_EQ(window->windowTitle().toStdString(), "相机设置(Cam1)");
  EXPECT_EQ(Dialog().m_tabs.m_pages[0]->m_pageTitle, "设备信息");
  auto* save = qobject_cast<QPushButton*>(Widget(1091));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->text().toStdString(), "保存参数");
  Save(shot, "config_dialog_zh.png");
}

}  // namespace
