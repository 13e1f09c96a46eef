// The viewer's strings that the shared dialogs, the device pane and the histogram
// and navigation pages show.
#include "apps/shared/shared_strings.h"

#include "platform/strings/string_table.h"

namespace qz::app {
namespace {

// Each entry pairs a numeric id with an English and a Chinese text. The ids have gaps, so texts
// are found by id, not by position.
const qz::strings::StringEntry kStrings[] = {
    {101, "Cameras", "工业相机"},
    {102, "Product Model", "产品型号"},
    {103, "Product Series", "产品系列"},
    {105, "Sensor type", "sensor类型"},
    {107, "Status:[Opened]", "状态:[已打开]"},
    {108, "Status:[Closed]", "状态:[已关闭]"},
    {109, "View navigation", "视图导航"},
    {110, "Histogram", "直方图"},
    {118, "Device", "设备"},
    {124, "Device nickname", "设备名称"},
    {125, "Interface type", "接口类型"},
    {126, "Software version", "软件版本"},
    {127, "Status", "状态"},
    {129, "Idle", "空闲"},
    {132, "Opened", "已打开"},
    {133, "Setup successfully", "设置成功"},
    {134, "Setup failed", "设置失败"},
    {135, "Transmission bus", "传输总线"},
    {136, "Failed to open camera", "打开相机失败"},
    {137, "Please select a picture save directory", "请选择图片保存目录"},
    {347, "Setting failed, please set the IP address after turning off the camera",
     "设置失败，请关闭相机图像后再设置IP地址"},
};

}  // namespace

// The static's initializer runs only on the first call, so the table is registered once and later
// calls return that first result.
bool RegisterViewerSharedStrings() {
  static const bool done = qz::strings::RegisterStrings(kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
  return done;
}

}  // namespace qz::app
