// The measurement program's strings that the shared dialogs, the device pane and
// the histogram and navigation pages show.
#include "apps/shared/shared_strings.h"

#include "platform/strings/string_table.h"

namespace qz::app {
namespace {

// Each row gives an id the shared code asks for, its English text and its Simplified Chinese text.
// Id 54 carries the same texts as in the result string table.
const qz::strings::StringEntry kStrings[] = {
    {1, "Sensor", "图像传感器"},
    {2, "Software version", "软件版本"},
    {3, "Status", "状态"},
    {4, "Opened", "已打开"},
    {5, "Idle", "空闲"},
    {38, "Interface Type", "接口类型"},
    {54, "Industrial camera", "工业相机"},
    {55, "Please select a video save directory", "请选择录像保存目录"},
    {56, "Please select a picture save directory", "请选择图片保存目录"},
    {57, "Transmission bus", "传输总线"},
    {133, "Setup successfully", "设置成功"},
    {134, "Setup failed", "设置失败"},
    {347, "Setting failed, please set the IP address after turning off the camera",
     "设置失败，请关闭相机图像后再设置IP地址"},
    {366, "Product model:[%s]", "产品型号:[%s]"},
    {367, "Product series:[%s]", "产品系列:[%s]"},
    {368, "Sensor type:[%s]", "Sensor类型:[%s]"},
    {369, "Status:[Opend]", "状态:[已打开]"},
    {370, "Status:[Idle]", "状态:[空闲]"},
    {371, "DirectShow Devices", "DirectShow设备"},
    {372, "Open camera is failed", "打开相机失败"},
    {373, "Device nickname", "设备名称"},
};

}  // namespace

// The static registers the table on the first call only, and later calls return that first result
// without registering again. Texts of these ids can be found only after such a call.
bool RegisterMeasurementSharedStrings() {
  static const bool done = qz::strings::RegisterStrings(kStrings, sizeof(kStrings) / sizeof(kStrings[0]));
  return done;
}

}  // namespace qz::app
