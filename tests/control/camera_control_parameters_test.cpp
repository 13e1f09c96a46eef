// A camera's parameter files through its API, against a scripted device: save and
// load by group, what CameraInit takes from "_SAVE" and the group file it names,
// a file of another camera type (refused, nothing changed, tables included),
// damaged files, fields a file holds that the camera does not offer, and the
// factory defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/camera_control.h"
#include "control/camera_parameter_builder.h"
#include "control/debug_trace.h"
#include "platform/debugout/debug_out.h"
#include "platform/debugout/user_notice.h"
#include "platform/strings/string_table.h"
#include "tests/control/control_test_support.h"
#include "tests/control/scripted_camera_device.h"
#include "tests/fixtures/camera_control_internals.h"

namespace {

namespace fs = std::filesystem;
using qzt::ScriptedCameraDevice;

// Builds a 4096-entry table whose entries count up from `base` and wrap at 4096 because of the
// 12-bit mask. Table(7), for example, runs 7, 8, …, 4095, then 0, …, 6. Different bases give
// tables that differ at every entry, so a channel swapped or left unchanged shows up in a
// comparison.
std::vector<uint16_t> Table(uint16_t base) {
  std::vector<uint16_t> t(4096);
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>((base + i) & 0x0FFF);
  return t;
}

// Exports all three ISP tables into 4096-entry buffers and returns the one at `channel`, which
// must be 0, 1 or 2.
std::vector<uint16_t> IspTable(CameraControl& cam, int channel) {
  std::vector<uint16_t> t[3] = {std::vector<uint16_t>(4096), std::vector<uint16_t>(4096),
                                std::vector<uint16_t>(4096)};
  cam.Isp().ExportTables(t[0].data(), t[1].data(), t[2].data());
  return t[channel];
}

// Each test gets a fresh temporary config home, keep-alive registry and scripted device, so saved
// files from one test never reach another.
class CameraParametersTest : public testing::Test {
 protected:
  // Builds a CameraControl on the fixture's registry and runs CameraInit with the given device, or
  // the fixture's own when none is given. EXPECT rather than ASSERT lets a failed init still hand
  // back the camera, so the test goes on and reports the later checks too.
  std::unique_ptr<CameraControl> Open(std::shared_ptr<ScriptedCameraDevice> dev = nullptr) {
    auto cam = std::make_unique<CameraControl>(&registry);
    EXPECT_EQ(cam->CameraInit(dev ? dev : device), 0);
    return cam;
  }
  // The path the builder derives from the QZConfig folder, the key mode, the group and the device
  // info. Group 255 gives the "_SAVE" file that a start reads first.
  std::string GroupFile(int keyMode, int group) const {
    return CameraParameterBuilder().MakeParameterFileName(home.Path() + "/QZConfig", keyMode, group,
                                                          device->Facts().info);
  }

  qzt::TempConfigHome home;
  qzt::TestKeepAliveRegistry registry;
  std::shared_ptr<ScriptedCameraDevice> device = std::make_shared<ScriptedCameraDevice>();
};

// Saving group 2 writes both that group's file and "_SAVE", and the group file has a fixed
// expected size.
TEST_F(CameraParametersTest, SaveChangeLoadAndStartAgain) {
  auto cam = Open();
  ASSERT_EQ(cam->CameraSetAeTarget(77), 0);
  ASSERT_EQ(cam->CameraSetExposureTime(4321.0), 0);
  ASSERT_EQ(cam->CameraSetCrossLine(3, 5, 6, 0x123456, 1), 0);
  ASSERT_EQ(cam->CameraSetPacketSize(6000), 0);
  ASSERT_EQ(cam->CameraSaveParameter(2), 0);
  EXPECT_TRUE(fs::exists(GroupFile(0, 2)));
  EXPECT_TRUE(fs::exists(GroupFile(0, 255)));
  EXPECT_EQ(fs::file_size(GroupFile(0, 2)), 25792u);

  // Changed, then the group loaded back over the change.
  ASSERT_EQ(cam->CameraSetAeTarget(150), 0);
  // Loading group 2 brings back the AE target of 77 saved earlier, over the 150 just set.
  ASSERT_EQ(cam->CameraSetParameterGroup(2), 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeTarget, 77);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mGroup, 2);
  // A group never saved keeps the current settings.
  EXPECT_EQ(cam->CameraSetParameterGroup(1), -23);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mGroup, 2);

  // The next start takes "_SAVE" and the group it names.
  ASSERT_EQ(cam->CameraSetAeTarget(150), 0);
  // The first camera is destroyed before the reopen, so the second start reads only what is on
  // disk. Both cameras share the fixture's device, whose last init parameters show that the saved
  // packet size of 6000 was handed to it.
  cam.reset();
  auto again = Open();
  const CameraParameterBlock& p = CameraControlInternals::Parameters(*again);
  EXPECT_EQ(p.mImage.mAeTarget, 77);
  EXPECT_EQ(p.mImage.mGroup, 2);
  EXPECT_NEAR(p.mImage.mExposureTime, 4321.0, 1e-9);
  EXPECT_EQ(p.mCrossLines[3].mColour, 0x123456u);
  EXPECT_EQ(p.mPacketSize, 6000u);
  EXPECT_EQ(device->LastInitParams().mPacketSize, 6000);
}

// Each channel gets its own base, so a load that mixed the channels up would fail the comparison.
// Only channels 0 and 2 are compared.
TEST_F(CameraParametersTest, TablesTravelWithTheFiles) {
  auto cam = Open();
  const std::vector<uint16_t> r = Table(7), g = Table(300), b = Table(900);
  cam->Isp().ImportTables(r.data(), g.data(), b.data());
  ASSERT_EQ(cam->CameraSaveParameter(0), 0);
  const std::vector<uint16_t> other = Table(1);
  // One table is imported into all three channels after the save, so equality after the load can
  // only come from the file.
  cam->Isp().ImportTables(other.data(), other.data(), other.data());
  ASSERT_EQ(cam->CameraLoadParameter(GroupFile(0, 0).c_str()), 0);
  EXPECT_EQ(IspTable(*cam, 0), r);
  EXPECT_EQ(IspTable(*cam, 2), b);
}

// A group-0 file is saved, read back and rewritten with a foreign camera type, a different AE
// target and foreign tables. Loading it must change neither the parameters nor the tables.
TEST_F(CameraParametersTest, AFileOfAnotherCameraTypeChangesNothing) {
  auto cam = Open();
  ASSERT_EQ(cam->CameraSetAeTarget(60), 0);
  ASSERT_EQ(cam->CameraSaveParameter(0), 0);
  // The same file, as a GigE camera would have written it.
  CameraParameterBlock block{};
  std::vector<uint16_t> t(4096);
  // Null table pointers mean only the parameter block is read.
  ASSERT_EQ(CameraParameterBuilder().ReadParameterFile(GroupFile(0, 0), &block, nullptr, nullptr, nullptr), 0);
  block.mCameraType = 0x2001;
  block.mImage.mAeTarget = 200;
  const std::vector<uint16_t> foreign = Table(2000);
  const std::string path = home.Path() + "/gige.bin";
  ASSERT_EQ(CameraParameterBuilder().WriteParameterFile(path, &block, foreign.data(), foreign.data(), foreign.data()),
            0);

  const std::vector<uint16_t> before = IspTable(*cam, 1);
  // The log is cleared so that the empty log afterwards shows the refused load sent nothing to the
  // device.
  device->ClearLog();
  EXPECT_EQ(cam->CameraLoadParameter(path.c_str()), -40);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeTarget, 60);
  EXPECT_EQ(IspTable(*cam, 1), before);
  EXPECT_TRUE(device->Log().empty());  // the stream was not touched
  // A missing file gives -23, as a missing group does, and a null path gives -6.
  EXPECT_EQ(cam->CameraLoadParameter((home.Path() + "/none.bin").c_str()), -23);
  EXPECT_EQ(cam->CameraLoadParameter(nullptr), -6);
}

// The inner scope saves group 3 and destroys the camera, so the files on disk are all a later
// start has to go on.
TEST_F(CameraParametersTest, ADamagedGroupFileLeavesWhatSaveLoaded) {
  {
    auto cam = Open();
    ASSERT_EQ(cam->CameraSetAeTarget(88), 0);
    ASSERT_EQ(cam->CameraSaveParameter(3), 0);
  }
  // The group file is cut short; "_SAVE" still names group 3.
  fs::resize_file(GroupFile(0, 3), 500);
  // Tracing is switched on only around Open, so the capture holds the init's trace lines and
  // nothing from later steps.
  DebugTraceEnabled = 1;
  qz::debugout::CapturingSink trace;
  // Held in an optional so that emplace() can destroy the old capture and start an empty one
  // between the stages.
  std::optional<qz::notice::CapturingNotices> notices(std::in_place);
  auto cam = Open();
  DebugTraceEnabled = 0;
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mAeTarget, 88);
  EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mGroup, 3);
  EXPECT_TRUE(trace.Contains("parameter file " + GroupFile(0, 3) + " refused: version 4 block cut short"));
  // The user is told once, with the file's name and the reason, however often the
  // camera opens.
  cam.reset();
  // A second start over the same damaged file must not add a second notice; exactly one text is
  // expected.
  cam = Open();
  EXPECT_EQ(notices->Texts(), std::vector<std::string>{"The camera parameter file " + GroupFile(0, 3) +
                                                       " was refused (version 4 block cut short (500 of 1216 bytes)); its settings "
                                                       "are not used."});
  notices.emplace();
  // A "_SAVE" of another type of camera: the device's defaults, and the trace says why.
  cam.reset();
  {
    CameraParameterBlock block{};
    // "_SAVE" is rewritten with a foreign camera type and no tables. The start then falls back to
    // the device defaults, AE target 100.
    ASSERT_EQ(CameraParameterBuilder().ReadParameterFile(GroupFile(0, 255), &block, nullptr, nullptr, nullptr), 0);
    block.mCameraType = 0x2001;
    ASSERT_EQ(CameraParameterBuilder().WriteParameterFile(GroupFile(0, 255), &block, nullptr, nullptr, nullptr), 0);
    DebugTraceEnabled = 1;
    trace.Clear();
    auto foreign = Open();
    DebugTraceEnabled = 0;
    EXPECT_EQ(CameraControlInternals::Parameters(*foreign).mImage.mAeTarget, 100);
    EXPECT_TRUE(trace.Contains("parameter file " + GroupFile(0, 255) + " refused: written by a camera of type 0x2001"));
    const auto texts = notices->Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(GroupFile(0, 255) + " was refused (it was written by a camera of type 0x2001"),
              std::string::npos)
        << texts[0];
  }
  // A missing file is a first start: nothing to tell.
  notices.emplace();
  // No "_SAVE" at all: the device's defaults, group "_A".
  fs::remove(GroupFile(0, 255));
  // With "_SAVE" gone and the group-0 file never written, the start uses the defaults and group 0.
  // A missing file is treated as a first start, so no notice is raised.
  auto fresh = Open();
  EXPECT_EQ(CameraControlInternals::Parameters(*fresh).mImage.mAeTarget, 100);
  EXPECT_EQ(CameraControlInternals::Parameters(*fresh).mImage.mGroup, 0);
  EXPECT_EQ(CameraControlInternals::Parameters(*fresh).mImage.mWbGain[0], 110);
  EXPECT_TRUE(notices->Texts().empty());
}

// The user reads the notices in the interface language, the file's name and the
// numbers put in as they are.
TEST_F(CameraParametersTest, NoticesAreInTheInterfaceLanguage) {
  using qz::strings::Language;
  {
    // Only "_SAVE" is kept. Each case then rewrites it so that one reason for refusal, or one
    // cleared region, is what the start meets.
    auto cam = Open();
    ASSERT_EQ(cam->CameraSaveParameter(0), 0);
  }
  fs::remove(GroupFile(0, 0));  // "_SAVE" alone is what a start takes
  CameraParameterBlock saved{};
  ASSERT_EQ(CameraParameterBuilder().ReadParameterFile(GroupFile(0, 255), &saved, nullptr, nullptr, nullptr), 0);
  const std::string file = GroupFile(0, 255);
  char ownType[16];
  // The camera's own type printed in lowercase hex with no leading zeros, to match how the notices
  // print it after "0x".
  std::snprintf(ownType, sizeof ownType, "%x", static_cast<unsigned>(device->Facts().info.mCameraType));
  enum Kind { kForeign, kRegion, kShort, kFolder };
  struct Case {
    Language language;
    Kind kind;
    std::string told;
  } cases[] = {
      {Language::English, kForeign,
       "The camera parameter file " + file +
           " was refused (it was written by a camera of type 0x2001, this one is of type 0x" + ownType +
           "); its settings are not used."},
      {Language::SimplifiedChinese, kForeign,
       "相机参数文件 " + file + " 未被采用（它由类型为 0x2001 的相机写入，本相机的类型为 0x" + ownType +
           "）；其中的设置不会生效。"},
      {Language::English, kRegion,
       "The custom region 5000x100 does not fit this camera's sensor; it was cleared (stored in " + file + ")."},
      {Language::SimplifiedChinese, kRegion,
       "自定义区域 5000x100 超出本相机传感器的范围，已被清除（保存在 " + file + " 中）。"},
      {Language::English, kShort,
       "The camera parameter file " + file +
           " was refused (no parameter file header, and too short for the older layout (40 bytes)); its settings "
           "are not used."},
      {Language::SimplifiedChinese, kShort,
       "相机参数文件 " + file + " 未被采用（没有参数文件头，且只有 40 字节，不够旧格式的长度）；其中的设置不会生效。"},
      {Language::SimplifiedChinese, kFolder,
       "相机参数文件 " + file + " 未被采用（该文件是文件夹，不是文件）；其中的设置不会生效。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    // remove_all also clears the folder the kFolder case leaves behind, so the next case can write
    // a file at that path.
    fs::remove_all(file);
    CameraParameterBlock block = saved;
    if (c.kind == kForeign) block.mCameraType = 0x2001;
    if (c.kind == kRegion) {
      block.mCustomResolution.mWidth = block.mCustomResolution.mSensorWidth = 5000;
      block.mCustomResolution.mHeight = block.mCustomResolution.mSensorHeight = 100;
    }
    if (c.kind == kShort) {
      // Forty zero bytes, too short both for a header and for the older layout.
      std::ofstream(file, std::ios::binary) << std::string(40, '\0');
    } else if (c.kind == kFolder) {
      fs::create_directory(file);
    } else {
      ASSERT_EQ(CameraParameterBuilder().WriteParameterFile(file, &block, nullptr, nullptr, nullptr), 0);
    }
    // A fresh capture for each case, so each case expects exactly its own one notice.
    qz::notice::CapturingNotices notices;
    // The language is set only for the start and reset straight after, so later cases and tests
    // run in the default language.
    qz::strings::SetLanguage(c.language);
    auto cam = Open();
    qz::strings::ResetLanguage();
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{c.told});
  }
}

// A saved block is read back, filled with values the camera does not offer, and written to a
// separate file. The load must still succeed and replace each such value with the fallback checked
// below.
TEST_F(CameraParametersTest, LoadedFieldsTheCameraDoesNotOfferFallBack) {
  auto cam = Open();
  ASSERT_EQ(cam->CameraSaveParameter(0), 0);
  CameraParameterBlock block{};
  ASSERT_EQ(CameraParameterBuilder().ReadParameterFile(GroupFile(0, 0), &block, nullptr, nullptr, nullptr), 0);
  block.mRawMediaType = 0x01100099;              // not listed
  block.mImage.mTriggerMode = 7;                 // would shift out of the mask
  block.mImage.mFrameSpeed = -3;
  block.mImage.mOutputFormat = 0x7F7F7F7F;        // no converter
  block.mImage.mLutPreset = 40;
  block.mImage.mWbGain[0] = 5000;                // above the camera's 400
  block.mImage.mAnalogGain = -5;
  block.mImage.mExposureTime = -1.0;
  block.mImage.mAeWindow = WindowRect{10, 10, 0, 50};
  block.mAeReference.mDecimation = 99;
  block.mImage.mWbWindow = WindowRect{10, 10, 20, 20};
  block.mWbReference.mDecimation = -7;
  block.mCustomResolution.mWidth = 5000;         // larger than the sensor
  block.mCustomResolution.mSensorWidth = 5000;
  block.mCustomResolution.mHeight = 100;
  block.mCustomResolution.mSensorHeight = 100;
  // The name is filled with no terminator. After the load, byte 31 is expected to be a terminator.
  std::memset(block.mSnapshotResolution.mName, 'x', sizeof(block.mSnapshotResolution.mName));
  block.mInputs[0].mSignalMode = 12;
  block.mOutputs[2].mIoMode = 200;
  block.mImage.mResolutionIndex = 255;
  block.mAeMeteringMode = 9;  // no such metering
  const std::string path = home.Path() + "/odd.bin";
  ASSERT_EQ(CameraParameterBuilder().WriteParameterFile(path, &block, nullptr, nullptr, nullptr), 0);

  ASSERT_EQ(cam->CameraLoadParameter(path.c_str()), 0);
  const CameraParameterBlock& p = CameraControlInternals::Parameters(*cam);
  EXPECT_EQ(p.mRawMediaType, CAMERA_MEDIA_TYPE_BAYGR8);
  EXPECT_EQ(p.mImage.mTriggerMode, 0);
  EXPECT_EQ(p.mImage.mFrameSpeed, 2);
  EXPECT_EQ(p.mImage.mOutputFormat, CAMERA_MEDIA_TYPE_RGB8);
  EXPECT_EQ(p.mImage.mLutPreset, 0);
  EXPECT_EQ(p.mImage.mWbGain[0], 400);
  EXPECT_EQ(p.mImage.mAnalogGain, 1000);
  EXPECT_DOUBLE_EQ(p.mImage.mExposureTime, 10000.0);
  EXPECT_EQ(p.mImage.mAeWindow.mWidth, -1);
  EXPECT_EQ(p.mImage.mWbWindow.mWidth, -1);
  EXPECT_EQ(p.mCustomResolution.mWidth, 0);
  EXPECT_EQ(p.mSnapshotResolution.mName[31], '\0');
  EXPECT_EQ(p.mInputs[0].mSignalMode, 1);
  EXPECT_EQ(p.mOutputs[2].mIoMode, OUTPUT_IO_LEVEL);
  EXPECT_EQ(p.mAeMeteringMode, 1);
  // The dropped custom region is not opened: the default resolution is.
  EXPECT_EQ(p.mImage.mResolutionIndex, 0);
  EXPECT_EQ(cam->CurrentResolution().mWidth, 1280);
}

// A custom region of 640 x 480 with a software resize, as this camera's own writer
// saves it; the sensor is 16..1280 x 16..960.
TEST_F(CameraParametersTest, AResizeSizeBeyondTheSensorIsClearedAtLoadAndFramesKeepTheirSize) {
  // Resize sizes for a 640×480 region. Only sizes inside the sensor's 16..1280 × 16..960 are kept.
  // 1280×962 fails on height, 8 fails the minimum of 16, and the negative and huge values fall
  // outside the range. Each of these reloads as 0×0.
  struct Case {
    int32_t width, height;
    int32_t keptWidth, keptHeight;
  } cases[] = {
      {2000000000, 2000000000, 0, 0},
      {60000, 60000, 0, 0},
      {1280, 962, 0, 0},
      {8, 240, 0, 0},
      {-4, -4, 0, 0},
      {320, 240, 320, 240},
      {1280, 960, 1280, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Clearing QZConfig makes each case start without the files the previous case saved.
    fs::remove_all(home.Path() + "/QZConfig");
    {
      auto cam = Open();
      // The region is set straight in the parameters, bypassing the API checks, so the file holds
      // sizes that CameraSetResolutionEx would refuse.
      ResolutionEntry& region = CameraControlInternals::Parameters(*cam).mCustomResolution;
      region = ResolutionEntry{};
      region.mIndex = 255;
      region.mSensorWidth = region.mWidth = 640;
      region.mSensorHeight = region.mHeight = 480;
      region.mResizeWidth = c.width;
      region.mResizeHeight = c.height;
      CameraControlInternals::Parameters(*cam).mImage.mResolutionIndex = 255;
      ASSERT_EQ(cam->CameraSaveParameter(0), 0);
    }
    auto cam = Open();
    const CameraParameterBlock& p = CameraControlInternals::Parameters(*cam);
    EXPECT_EQ(p.mImage.mResolutionIndex, 255) << "the region itself fits and stays";
    EXPECT_EQ(p.mCustomResolution.mWidth, 640);
    EXPECT_EQ(p.mCustomResolution.mResizeWidth, c.keptWidth);
    EXPECT_EQ(p.mCustomResolution.mResizeHeight, c.keptHeight);
    EXPECT_EQ(cam->CurrentResolution().mResizeWidth, c.keptWidth);

    ASSERT_EQ(cam->CameraPlay(), 0);
    ASSERT_TRUE(device->PushFrame());
    std::shared_ptr<CFrameBuffer> frame;
    ASSERT_EQ(cam->CameraGetRawFrame(&frame, 1000), 0);
    FrameHead head{};
    ASSERT_NE(cam->CameraGetFrameData(frame.get(), &head), nullptr);
    // A resize of zero means no resize, so the frame keeps the device's own head size. The byte
    // count of width × height assumes one byte per pixel.
    const int32_t width = c.keptWidth != 0 ? c.keptWidth : device->Facts().head.mWidth;
    const int32_t height = c.keptHeight != 0 ? c.keptHeight : device->Facts().head.mHeight;
    EXPECT_EQ(head.mWidth, width);
    EXPECT_EQ(head.mHeight, height);
    EXPECT_EQ(head.mDataBytes, width * height);
    EXPECT_EQ(cam->CameraReleaseRawFrame(frame.get()), 0);

    // Handed in through the API, such a size is refused and nothing changes.
    ResolutionEntry entry = p.mCustomResolution;
    entry.mResizeWidth = 60000;
    entry.mResizeHeight = 60000;
    // The same oversized resize passed through the API is refused with -6, and the kept resize
    // stays as it was.
    EXPECT_EQ(cam->CameraSetResolutionEx(&entry), -6);
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mCustomResolution.mResizeWidth, c.keptWidth);
  }
}

// Group 255 on CameraSetParameterGroup resets to factory defaults, unlike on save. The AE target,
// exposure, white-balance gains and the shown-window flag return to defaults, while the current
// group of 1 is kept.
TEST_F(CameraParametersTest, FactoryDefaultsKeepTheGroup) {
  auto cam = Open();
  ASSERT_EQ(cam->CameraSetAeTarget(33), 0);
  ASSERT_EQ(cam->CameraSetExposureTime(777.0), 0);
  ASSERT_EQ(cam->CameraSaveParameter(1), 0);
  CameraControlInternals::Parameters(*cam).mAeWindowShown = 1;
  // The device reports 777 µs, so a default exposure of 10000 shows the reset ignored the live
  // value. The device's own value afterwards shows the default was also sent to it when the stream
  // reopened.
  device->exposureUs = 777.0;
  ASSERT_EQ(cam->CameraSetParameterGroup(255), 0);
  const CameraParameterBlock& p = CameraControlInternals::Parameters(*cam);
  EXPECT_EQ(p.mImage.mAeTarget, 100);
  EXPECT_DOUBLE_EQ(p.mImage.mExposureTime, 10000.0);  // the default, not the live value
  EXPECT_EQ(p.mImage.mGroup, 1);
  EXPECT_EQ(p.mAeWindowShown, 0);
  EXPECT_EQ(p.mImage.mWbGain[2], 120);
  EXPECT_EQ(device->exposureUs.load(), 10000.0);  // pushed at the reopen
}

TEST_F(CameraParametersTest, AGroupOutsideTheFourIsSavedAsTheFirstAndReadBackAsIt) {
  // Groups 4, -1 and 255 are all saved to group 0's file, and no file for groups 1 to 3 appears.
  // The in-memory group keeps the value passed in, but the next start reads group 0 from disk.
  for (const int32_t group : {4, -1, 255}) {
    SCOPED_TRACE(group);
    fs::remove_all(home.Path() + "/QZConfig");
    auto cam = Open();
    ASSERT_EQ(cam->CameraSetAeTarget(91), 0);
    ASSERT_EQ(cam->CameraSaveParameter(group), 0);
    EXPECT_EQ(CameraControlInternals::Parameters(*cam).mImage.mGroup, group);
    EXPECT_TRUE(fs::exists(GroupFile(0, 0)));
    for (const int other : {1, 2, 3}) EXPECT_FALSE(fs::exists(GroupFile(0, other)));
    // The next start finds group 0 and the settings saved.
    cam.reset();
    auto again = Open();
    EXPECT_EQ(CameraControlInternals::Parameters(*again).mImage.mGroup, 0);
    EXPECT_EQ(CameraControlInternals::Parameters(*again).mImage.mAeTarget, 91);
  }
}

TEST_F(CameraParametersTest, KeyModeNamesTheGroupFiles) {
  auto cam = Open();
  // Key mode 2 is set directly in the parameters. The group file is then named by the serial
  // number, "SN0001", instead of by model.
  CameraControlInternals::Parameters(*cam).mImage.mKeyMode = 2;  // by serial number
  ASSERT_EQ(cam->CameraSaveParameter(1), 0);
  EXPECT_TRUE(fs::exists(home.Path() + "/QZConfig/SN0001_Cfg_B.bin"));
  // No model-named group-1 file is written, because key mode 2 names the group files by serial
  // number instead.
  EXPECT_TRUE(fs::exists(GroupFile(0, 255)));  // "_SAVE" is always by model name
  EXPECT_FALSE(fs::exists(GroupFile(0, 1)));
}

}  // namespace
