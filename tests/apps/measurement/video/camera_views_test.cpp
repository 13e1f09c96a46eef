// The measurement program's camera windows on its own shell, offscreen: an SDK
// camera of a camera library of the test's own and a moving-pattern video device
// open from their pseudo paths, stream into their views while a measuring pen
// stays on the picture, ask once about the measurements when the size changes,
// record (the video device's AVI read back by ffprobe), freeze, change the video
// device's resolution through its property page, and close with their threads
// joined; pictures of the live measured views in English and Chinese.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <atomic>
#include <filesystem>
#include <memory>

#include "apps/measurement/video/camera_windows.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/shared/pseudo_path.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/video/quantora_dsvideo_view.h"
#include "apps/measurement/video/quantora_video_doc.h"
#include "apps/measurement/video/quantora_video_view.h"
#include "measure/drawgraph.h"
#include "platform/capture/capture_system.h"
#include "platform/capture/pattern_backend.h"
#include "platform/capture/qt/capture_property_dialog.h"
#include "tests/apps/measurement/fake_camera_api.h"
#include "tests/apps/measurement/quantora_test_support.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/wait_until.h"

namespace {

using namespace quantora;

void Shot(QWidget* w, const std::string& name) {
  const char* dir = std::getenv("QZCAM_SHOTS_DIR");
  if (dir == nullptr) return;
  std::filesystem::create_directories(dir);
  w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// The pattern devices, each frame they deliver counted: a test that checks that
// nothing happened waits for frames that came, not for a number of event-loop turns.
class CountingDevice : public qz::capture::CaptureDevice {
 public:
  CountingDevice(std::unique_ptr<qz::capture::CaptureDevice> inner, std::shared_ptr<std::atomic<uint64_t>> count)
      : inner_(std::move(inner)), count_(std::move(count)) {}
  const qz::capture::DeviceDescriptor& Descriptor() const override { return inner_->Descriptor(); }
  std::vector<qz::capture::PixelFormat> Formats() override { return inner_->Formats(); }
  int GetFormat(qz::capture::StreamFormat* format) override { return inner_->GetFormat(format); }
  int SetFormat(const qz::capture::StreamFormat& format) override { return inner_->SetFormat(format); }
  std::vector<qz::capture::ControlInfo> Controls() override { return inner_->Controls(); }
  int SetControl(uint32_t id, int32_t value) override { return inner_->SetControl(id, value); }
  int Start(qz::capture::FrameCallback callback) override {
    return inner_->Start([callback = std::move(callback), count = count_](const qz::capture::Frame& frame) {
      callback(frame);
      count->fetch_add(1);  // after the frame was handed on
    });
  }
  void Stop() override { inner_->Stop(); }
  bool Streaming() const override { return inner_->Streaming(); }

 private:
  std::unique_ptr<qz::capture::CaptureDevice> inner_;
  std::shared_ptr<std::atomic<uint64_t>> count_;
};

class CountingBackend : public qz::capture::CaptureBackend {
 public:
  explicit CountingBackend(std::shared_ptr<qz::capture::CaptureBackend> inner) : inner_(std::move(inner)) {}
  std::string Name() const override { return inner_->Name(); }
  std::vector<qz::capture::DeviceDescriptor> Enumerate() override { return inner_->Enumerate(); }
  std::unique_ptr<qz::capture::CaptureDevice> Open(const qz::capture::DeviceDescriptor& device,
                                                   int* status) override {
    std::unique_ptr<qz::capture::CaptureDevice> opened = inner_->Open(device, status);
    if (!opened) return nullptr;
    return std::make_unique<CountingDevice>(std::move(opened), delivered_);
  }
  uint64_t Delivered() const { return delivered_->load(); }

 private:
  std::shared_ptr<qz::capture::CaptureBackend> inner_;
  std::shared_ptr<std::atomic<uint64_t>> delivered_ = std::make_shared<std::atomic<uint64_t>>(0);
};

bool Pump(const std::function<bool()>& condition) {
  return qzt::WaitUntil([&] {
    QCoreApplication::processEvents();
    return condition();
  });
}

int PenCount(MeasureContext* ctx) {
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(ctx, &records, &count);
  return count;
}

// A line across the picture, in the view's own context.
void DrawLine(CQuantoraView* view) {
  PenAttribute attr{};
  attr.Color = 0x0000FF;
  attr.Width = 2;
  attr.Visible = 1;
  attr.ShowText = 1;
  DrawGraphCreatePen(view->Context(), PEN_TYPE_LINE, attr, nullptr);
  DrawGraphTriger(view->Context(), 5, 5, nullptr);
  DrawGraphUpdatePoint(view->Context(), view->CanvasWidth() - 5, view->CanvasHeight() - 5);
  DrawGraphTriger(view->Context(), view->CanvasWidth() - 5, view->CanvasHeight() - 5, nullptr);
  view->DrawMeasureLayer(true);
  view->ComposeLayers();
}

// Pixels of the composed picture in the pen's red.
int RedPixels(CQuantoraView* view) {
  const QImage& img = view->Layers().composed;
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  }
  return n;
}

class CameraViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("QZCAM_NO_UDEV", "1", 1);
    fake.state.devices = {fakecam::FakeCameraApi::Device("SN1", "Bench Cam")};
    fake.state.width = 160;
    fake.state.height = 120;
    fake.state.raw.resize(160 * 120);
    qz::capture::PatternDeviceConfig pattern;
    pattern.name = "HD Webcam";
    pattern.sizes = {{320, 240, {{1, 30}}}, {641, 481, {{1, 25}}}};
    patterns = std::make_shared<CountingBackend>(
        std::make_shared<qz::capture::PatternBackend>(std::vector{pattern}));
    backends = std::make_unique<qz::capture::ScopedCaptureBackends>(
        std::vector<std::shared_ptr<qz::capture::CaptureBackend>>{patterns});
    GetConfig()->SetRecordFolder(home.File("records"));
    GetConfig()->SetSnapshotFolder(home.File("snaps"));
    host = std::make_unique<QuantoraUiHost>([this](const std::string& p) { return app.OpenDocumentFile(p) != nullptr; },
                                            [this] { return app.MainFrame() ? app.MainFrame()->MdiArea() : nullptr; });
    InstallCameraWindows(&fake.api, host.get());
    ASSERT_TRUE(SaveLanguageSetting(English() ? 1 : 0));
    char name[] = "quantora";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(app.InitInstance(1, argv));
    app.MainFrame()->resize(900, 650);
    app.MainFrame()->show();
  }
  virtual bool English() const { return true; }
  void TearDown() override {
    services.answers.clear();
    services.answer = kIdNo;  // measurements left on a live picture go
    if (app.MainFrame() != nullptr) app.MainFrame()->MdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    qz::strings::SetLanguage(qz::strings::Language::English);
  }

  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  fakecam::FakeCameraApi fake;
  std::shared_ptr<CountingBackend> patterns;
  std::unique_ptr<qz::capture::ScopedCaptureBackends> backends;
  std::unique_ptr<QuantoraUiHost> host;
  CQuantoraApp app;
};

TEST_F(CameraViewsTest, AnSdkCameraStreamsUnderAPenThatStaysAndClosesWithItsThreadJoined) {
  EXPECT_EQ(app.OpenDocumentFile(qz::app::DevicePseudoPath("SN2")), nullptr);  // no such camera
  EXPECT_EQ(app.OpenDocumentFile(qz::app::DevicePseudoPath("sn1")), nullptr);  // compared exactly
  CQuantoraDoc* doc = app.OpenDocumentFile(qz::app::DevicePseudoPath("SN1"));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQuantoraVideoView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->CaptureRunning());
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= 3; }));
  EXPECT_EQ(view->ImageWidth(), 160);
  EXPECT_EQ(view->Layers().image.pixel(10, 10) & 0xFFFFFF, 0x808080u);  // the camera's picture, BGR8 as sent
  EXPECT_EQ(app.MainFrame()->PaneText(ID_PANE_IMAGE_SIZE).toStdString(), "160,120");

  DrawLine(view);
  ASSERT_EQ(PenCount(view->Context()), 1);
  const int red = RedPixels(view);
  EXPECT_GT(red, 10);
  const uint64_t shown = view->FramesShown();
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= shown + 10; }));
  EXPECT_EQ(PenCount(view->Context()), 1);
  EXPECT_EQ(RedPixels(view), red);  // the pen stays drawn while frames arrive
  EXPECT_EQ(view->SizeQuestions(), 0);
  Shot(app.MainFrame(), "sdk_camera_view_en");

  // Commands through the frame's Camera buttons: snapshot into the snapshot
  // folder, freeze (checked while frozen), GigE settings only for GigE cameras.
  EXPECT_TRUE(app.MainFrame()->CameraCategoryVisible());
  EXPECT_TRUE(app.MainFrame()->ExecuteCommand(ID_CAM_SNAPSHOT));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.File("snaps")), {}), 1);
  EXPECT_TRUE(app.MainFrame()->ExecuteCommand(ID_CAM_FREEZE));
  EXPECT_TRUE(app.MainFrame()->IsCommandChecked(ID_CAM_FREEZE));
  EXPECT_TRUE(view->Frozen());
  app.MainFrame()->ExecuteCommand(ID_CAM_FREEZE);
  EXPECT_FALSE(app.MainFrame()->IsCommandEnabled(ID_CAM_GIGE_SETTINGS));

  services.answer = kIdNo;  // the measurements on the live picture are discarded
  app.MainFrame()->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app.Documents().empty());
  EXPECT_EQ(fake.state.plays.load(), 1);
  EXPECT_EQ(fake.state.pauses.load(), 1);
  EXPECT_EQ(fake.state.closes.load(), 1);
  EXPECT_EQ(fake.state.closedWhileStreaming.load(), 0);  // the thread was joined first
  EXPECT_EQ(fake.state.lent.load(), fake.state.released.load());
  EXPECT_EQ(fake.state.doubleReleases.load(), 0u);
}

// Closing a live window with measurements asks: Cancel keeps the window and its
// pens; Yes opens the frame shown as a picture carrying the pens (not saved, so
// that picture asks in turn) and closes the camera; without pens nothing is asked.
TEST_F(CameraViewsTest, ClosingALiveWindowWithMeasurementsAsksToKeepThem) {
  auto open = [this] {
    EXPECT_NE(app.OpenDocumentFile(qz::app::DevicePseudoPath("SN1")), nullptr);
    auto* view = dynamic_cast<CQuantoraVideoView*>(app.MainFrame()->ActiveView());
    EXPECT_TRUE(view != nullptr && Pump([&] { return view->FramesShown() >= 2; }));
    return view;
  };
  auto* view = open();
  ASSERT_NE(view, nullptr);
  QMdiSubWindow* window = app.MainFrame()->MdiArea()->activeSubWindow();
  DrawLine(view);
  services.answer = kIdCancel;
  EXPECT_FALSE(window->close());
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].icon, MessageIcon::Question);
  EXPECT_NE(services.messages[0].text.find("Bench Cam"), std::string::npos);
  EXPECT_EQ(PenCount(view->Context()), 1);
  EXPECT_EQ(app.Documents().size(), 1u);

  services.answer = kIdYes;
  EXPECT_TRUE(window->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_EQ(app.Documents().size(), 1u);
  auto* picture = dynamic_cast<CQuantoraImageDoc*>(app.Documents()[0]);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(std::filesystem::path(picture->PathName()).parent_path(), std::filesystem::path(home.File("snaps")));
  EXPECT_TRUE(picture->IsModified());
  CQuantoraView* pictureView = app.MainFrame()->ActiveView();
  ASSERT_NE(pictureView, nullptr);
  EXPECT_EQ(pictureView->Document(), picture);
  EXPECT_EQ(PenCount(pictureView->Context()), 1);
  EXPECT_GT(RedPixels(pictureView), 10);
  EXPECT_EQ(fake.state.closes.load(), 1);

  // No pens: the window closes without a question.
  const size_t asked = services.messages.size();
  view = open();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(app.MainFrame()->MdiArea()->activeSubWindow()->close());
  EXPECT_EQ(services.messages.size(), asked);
}

// A language switch closes the live window too: its measurements kept as a
// picture make a window that asks in turn, and Cancel there keeps the program.
TEST_F(CameraViewsTest, ALanguageSwitchAsksAboutLiveMeasurementsAndThePictureTheyBecame) {
  ASSERT_NE(app.OpenDocumentFile(qz::app::DevicePseudoPath("SN1")), nullptr);
  auto* view = dynamic_cast<CQuantoraVideoView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= 2; }));
  DrawLine(view);
  services.answers = {kIdYes, kIdCancel};  // keep with the frame; then keep the picture open
  app.SwitchLanguage(false);
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(app.Restarts(), 0);
  EXPECT_TRUE(app.English());
  EXPECT_TRUE(app.MainFrame()->isVisible());
  ASSERT_EQ(app.Documents().size(), 1u);
  EXPECT_NE(dynamic_cast<CQuantoraImageDoc*>(app.Documents()[0]), nullptr);
  services.answers = {kIdNo};
  app.SwitchLanguage(false);
  EXPECT_EQ(app.Restarts(), 1);
  EXPECT_TRUE(app.Documents().empty());
  EXPECT_EQ(fake.state.closes.load(), 1);
}

TEST_F(CameraViewsTest, ASizeChangeAsksOnceAfterTheBufferWentBackAndYesRemovesThePens) {
  ASSERT_NE(app.OpenDocumentFile(qz::app::DevicePseudoPath("SN1")), nullptr);
  auto* view = dynamic_cast<CQuantoraVideoView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= 2; }));
  DrawLine(view);
  services.answer = kIdYes;
  {
    std::lock_guard<std::mutex> lock(fake.state.lock);
    fake.state.width = 200;
    fake.state.height = 100;
    fake.state.raw.resize(200 * 100);
  }
  ASSERT_TRUE(Pump([&] { return !services.messages.empty(); }));
  EXPECT_EQ(view->ImageWidth(), 200);
  EXPECT_EQ(services.messages[0].text, "The image size has changed. Remove all measurements?");
  EXPECT_EQ(PenCount(view->Context()), 0);
  const uint64_t shown = view->FramesShown();
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= shown + 5; }));
  EXPECT_EQ(view->SizeQuestions(), 1);  // once per change
}

TEST_F(CameraViewsTest, AVideoDeviceStreamsRecordsAnAviAndChangesItsResolutionThroughItsPage) {
  ASSERT_TRUE(qz::testing::HaveTool("ffprobe"));
  ASSERT_NE(app.OpenDocumentFile(qz::app::DirectShowPseudoPath("HD Webcam")), nullptr);
  auto* view = dynamic_cast<CQuantoraDSVideoView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->GraphMessages().empty());
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= 3; }));
  EXPECT_EQ(view->ImageWidth(), 320);
  DrawLine(view);
  view->ExecuteCommand(ID_CAM_START_RECORDING);
  ASSERT_TRUE(Pump([&] { return view->Path()->FramesRecorded() >= 10; }));
  Shot(app.MainFrame(), "video_device_view_en");
  view->ExecuteCommand(ID_CAM_STOP_RECORDING);
  ASSERT_TRUE(Pump([&] { return view->Path()->Status().state == RecordStatus::Off; }));
  const uint64_t recorded = view->Path()->FramesRecorded();

  // Resolution: the stream stops, the page chooses 641 x 481, the graph is built again.
  services.onDialog = [](QDialog& d) {
    auto* page = dynamic_cast<qz::capture::CapturePropertyDialog*>(&d);
    if (page == nullptr) return static_cast<int>(QDialog::Rejected);
    page->SizeBox()->setCurrentIndex(1);
    page->accept();
    return static_cast<int>(QDialog::Accepted);
  };
  services.answer = kIdNo;  // keep the pen
  view->ExecuteCommand(ID_CAM_SETTINGS_PAGE6);
  ASSERT_TRUE(Pump([&] { return view->ImageWidth() == 641 && !services.messages.empty(); }));
  EXPECT_EQ(PenCount(view->Context()), 1);
  const uint64_t shown = view->FramesShown();
  ASSERT_TRUE(Pump([&] { return view->FramesShown() >= shown + 3; }));

  // Frozen: nothing new drawn.
  view->ExecuteCommand(ID_CAM_FREEZE);
  QCoreApplication::processEvents();
  const uint64_t frozenAt = view->FramesShown();
  // Five frames delivered while frozen, every one handed to the view and its
  // notice handled: none of them drawn.
  const uint64_t delivered = patterns->Delivered();
  ASSERT_TRUE(Pump([&] { return patterns->Delivered() >= delivered + 5; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(view->FramesShown(), frozenAt);

  app.MainFrame()->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(home.File("records"))) files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u);
  const auto r = qz::testing::RunTool("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                      "stream=codec_name,pix_fmt,width,height,nb_read_frames -of default=nw=1 " +
                                      qz::testing::ShellQuote(files[0]));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("codec_name=rawvideo"), std::string::npos);
  EXPECT_NE(r.out.find("pix_fmt=bgr24"), std::string::npos);
  EXPECT_NE(r.out.find("width=320"), std::string::npos);
  EXPECT_NE(r.out.find("nb_read_frames=" + std::to_string(recorded)), std::string::npos) << r.out;
}

class CameraViewsInChineseTest : public CameraViewsTest {
 protected:
  bool English() const override { return false; }
};

TEST_F(CameraViewsInChineseTest, BothLiveViewsMeasuredUnderTheChineseShell) {
  EXPECT_EQ(qz::strings::CurrentLanguage(), qz::strings::Language::SimplifiedChinese);
  ASSERT_NE(app.OpenDocumentFile(qz::app::DevicePseudoPath("SN1")), nullptr);
  auto* sdk = dynamic_cast<CQuantoraVideoView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(sdk, nullptr);
  ASSERT_TRUE(Pump([&] { return sdk->FramesShown() >= 2; }));
  DrawLine(sdk);
  ASSERT_NE(app.OpenDocumentFile(qz::app::DirectShowPseudoPath("HD Webcam")), nullptr);
  auto* ds = dynamic_cast<CQuantoraDSVideoView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(ds, nullptr);
  ASSERT_TRUE(Pump([&] { return ds->FramesShown() >= 3; }));
  DrawLine(ds);
  app.MainFrame()->MdiArea()->tileSubWindows();
  const uint64_t shown = ds->FramesShown();
  ASSERT_TRUE(Pump([&] { return ds->FramesShown() >= shown + 3 && sdk->FramesShown() >= 5; }));
  EXPECT_EQ(PenCount(sdk->Context()), 1);
  EXPECT_EQ(PenCount(ds->Context()), 1);
  Shot(app.MainFrame(), "camera_views_zh");
  app.MainFrame()->SetActiveCategory(2);  // the Camera buttons
  QCoreApplication::processEvents();
  Shot(app.MainFrame(), "camera_ribbon_zh");
}

}  // namespace
