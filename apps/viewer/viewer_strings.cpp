/*
 * Holds the viewer's texts as three constant tables and hands them to the shared string registry.
 * Each entry is an id with its English text, then its Simplified Chinese text. The first table
 * uses the string table's resource ids. The second is keyed by the CommandId values, so a ribbon
 * or menu entry finds its label by its command id. The third is keyed by the RibbonNameId values
 * from 1000 on. Texts with %s are formats: both languages' versions of an entry must keep the same
 * placeholders in the same order, since one set of arguments fills either.
 */
#include "apps/viewer/viewer_strings.h"

#include "apps/viewer/viewer_commands.h"
#include "platform/strings/string_table.h"

namespace qzcameraapp {
namespace {

// The string table (ids of the program's resources).
constexpr qz::strings::StringEntry kStringTable[] = {
    {100, "OLE initialization failed. Please make sure that the OLE library is the correct version.",
     "OLE 初始化失败。  请确保 OLE 库是正确的版本。"},
    {101, "Cameras", "工业相机"},
    {102, "Product Model", "产品型号"},
    {103, "Product Series", "产品系列"},
    {104, "Windows socket initialization failed.", "Windows 套接字初始化失败。"},
    {105, "Sensor type", "sensor类型"},
    {107, "Status:[Opened]", "状态:[已打开]"},
    {108, "Status:[Closed]", "状态:[已关闭]"},
    {109, "View navigation", "视图导航"},
    {110, "Histogram", "直方图"},
    {112, "Image Source: Equipment", "图像来源: 设备"},
    {114, "Frame Rate", "帧率"},
    {115, "Static Image", "静态图像"},
    {118, "Device", "设备"},
    {119, "Image Size:(WxH)", "图像尺寸: (宽x高)"},
    {120, "Coordinate", "坐标"},
    {121, "Image Source(Camera, Picture)", "图像来源(相机、图片)"},
    {124, "Device nickname", "设备名称"},
    {125, "Interface type", "接口类型"},
    {126, "Software version", "软件版本"},
    {127, "Status", "状态"},
    {129, "Idle", "空闲"},
    {131, "Window(&W)...", "窗口(&W)..."},
    {132, "Opened", "已打开"},
    {133, "Setup successfully", "设置成功"},
    {134, "Setup failed", "设置失败"},
    {135, "Transmission bus", "传输总线"},
    {136, "Failed to open camera", "打开相机失败"},
    {137, "Please select a picture save directory", "请选择图片保存目录"},
    {138, "Trigger mode", "触发模式"},
    {139, "Continuous", "连续"},
    {140, "Software trigger", "软件触发"},
    {141, "Hardware trigger", "硬件触发"},
    {142, "Frame speed", "帧速"},
    {143, "Low speed", "低速"},
    {144, "Middle speed", "中速"},
    {145, "High speed", "高速"},
    {146, "Save the picture successfully", "保存图片成功"},
    {147, "Failed to save picture", "保存图片失败"},
    {149,
     "The software trigger can only be used when the camera is working in software trigger mode. Will the trigger "
     "mode be set now?",
     "软件触发只有当相机工作在软件触发模式下才能使用，请问现在设置触发模式吗？"},
    {305, "Explorer", "资源管理器"},
    {306, "Edit", "编辑"},
    {347, "Setting failed, please set the IP address after turning off the camera",
     "设置失败，请关闭相机图像后再设置IP地址"},
    {351, "Tips", "提示"},
};

// Ribbon and menu texts by command id.
constexpr qz::strings::StringEntry kCommandTexts[] = {
    {kCmdFileClose, "Close(&C)", "关闭(&C)"},
    {kCmdAppExit, "Exit(&X)", "退出(&X)"},
    {kCmdAppAbout, "About", "关于"},
    {kCmdSimplifiedChinese, "简体中文", "简体中文"},
    {kCmdEnglish, "English", "English"},
    {kCmdLookOffice2007Blue, "Office 2007 (Blue style)(&B)", "Office 2007 (蓝色样式)(&B)"},
    {kCmdLookOffice2007Black, "Office 2007 (Black style)(&L)", "Office 2007 (黑色样式)(&L)"},
    {kCmdLookOffice2007Silver, "Office 2007 (Silver style )(&S)", "Office 2007 (银色样式)(&S)"},
    {kCmdLookOffice2007Aqua, "Office 2007 (Green style)(&A)", "Office 2007 (水绿色样式)(&A)"},
    {kCmdLookWindows7, "Windows 7(&D)", "Windows 7(&D)"},
    {kCmdOpenCamera, "Open camera", "打开相机"},
    {kCmdDevInfo, "Device information settings", "设备信息设置"},
    {kCmdVideoParam, "video settings", "视频参数设置"},
    {kCmdExposure, "Exposure settings", "曝光设置"},
    {kCmdWhiteBalance, "White blance settings", "白平衡设置"},
    {kCmdCrossLine, "Crosshair settings", "十字线设置"},
    {kCmdOutputTrigger, "Output settings", "输出设置"},
    {kCmdResolution, "Resolution settings", "分辨率设置"},
    {kCmdGamma, "Gamma settings", "伽玛设置"},
    {kCmdGige, "GigE settings", "GigE设置"},
    {kCmdAutoExposure, "Automatic exposure", "自动曝光"},
    {kCmdOneShotWb, "White balance once", "一键白平衡"},
    {kCmdSoftTrigger, "Software triggers once", "软件触发一次"},
    {kCmdFreeze, "Freeze image", "冻结图像"},
    {kCmdTimedSnapshot, "Timed snapshot", "开启定时拍照"},
    {kCmdSnapshotConfig, "Timed snapshot settings", "抓图设置"},
    {kCmdSnapshot, "Snapshot", "抓图"},
    {kCmdRecordSettings, "Record settings", "录像设置"},
    {kCmdStartRecord, "Start recording", "开始录像"},
    {kCmdStopRecord, "Stop recording", "停止录像"},
    {kCmdChannel1, "Channel1", "通道1"},
    {kCmdChannel1 + 1, "Channel2", "通道2"},
    {kCmdChannel1 + 2, "Channel3", "通道3"},
    {kCmdChannel1 + 3, "Channel4", "通道4"},
    {kCmdWindowManager, "Windows", "窗口"},
    {kCmdDeviceView, "Display device window", "设备窗口"},
    {kCmdUpgradeTool, "Upgrade tool", "升级工具"},
    {kCmdHelp, "Help document", "帮助文档"},
    // Menu 326 of the image view.
    {kCmdDrag, "Drag(&D)", "拖动(&D)"},
    {kCmdCameraSettings, "Camera settings(&S)", "相机设置(&S)"},
    {kCmdZoomIn, "Zoom in(&I)", "放大(&I)"},
    {kCmdZoomOut, "Zoom out(&O)", "缩小(&O)"},
    {kCmdWindowSize, "Window size(&W)", "窗口大小(&W)"},
    {kCmdOriginalSize, "Original size(&D)", "原始大小(&D)"},
    {kCmdFullScreen, "Full screen(&F)", "全屏(&F)"},
    {kCmdViewClose, "Close(&C)", "关闭(&C)"},
};

// Names of the ribbon, then the viewer's own texts: frame title, about box, record
// retry message, device pane and help menu.
constexpr qz::strings::StringEntry kRibbonNames[] = {
    {kTextFileCategory, "File", "文件"},
    {kTextLanguageMenu, "Language", "语言"},
    {kTextStyleMenu, "Style", "样式"},
    {kTextOperatingCategory, "Operating", "操作"},
    {kTextPanelOpenCamera, "Open camera", "打开相机"},
    {kTextPanelCameraSettings, "Camera settings", "相机设置"},
    {kTextPanelQuickOperation, "Quick operation", "快捷操作"},
    {kTextPanelSnapshot, "Snapshot", "拍照"},
    {kTextPanelRecord, "Record", "录像"},
    {kTextPanelMultiChannels, "Multi channels", "多通道"},
    {kTextPanelWindow, "Window", "窗口"},
    {kTextPanelOther, "Other", "其它"},
    {kTextAboutButton, "About", "关于"},
    {kTextFrameTitle, "QZCameraApp", "QZCameraApp"},
    {kTextAboutLegal, "Camera viewer of the QZCamera suite.", "QZCamera 相机套件的相机浏览程序。"},
    // What went wrong comes first: a narrow message pane still shows it.
    {kTextRecordFailed, "Recording could not start; trying again (%s)", "无法开始录像，稍后重试（%s）"},
    {kTextRecordWriteFailed, "Recording could not write; the frames recorded before are kept; trying again (%s)",
     "无法写入录像，之前录制的画面已保留，稍后重试（%s）"},
    {kTextDeviceDock, "Device", "设备"},
    {kTextHelpMenu, "Help(&H)", "帮助(&H)"},
    {kTextShownRate, "shown", "显示"},
    {kTextUpgradeToolHow,
     "The upgrade tool is a command-line program:\n%s\n\nRun it in a terminal:\n"
     "  qzupgrade list\n  qzupgrade upgrade <camera serial number> <package file>\n\n"
     "Close the camera's window here first: a camera that is open cannot be upgraded.",
     "升级工具是命令行程序：\n%s\n\n请在终端中运行：\n"
     "  qzupgrade list\n  qzupgrade upgrade <相机序列号> <升级包文件>\n\n"
     "请先在此关闭该相机的窗口：已打开的相机无法升级。"},
    {kTextUpgradeToolMissing,
     "The command-line upgrade tool qzupgrade was not found beside this program (%s).",
     "在本程序旁未找到命令行升级工具 qzupgrade（%s）。"},
    {kTextManualMissing, "The manual is missing: %s was not found.", "缺少帮助文档：未找到 %s。"},
    {kTextManualFailed, "The manual %s could not be opened.", "无法打开帮助文档 %s。"},
    {kTextCameraLost, "%s lost: waiting for it to come back", "%s 已断开，等待重新连接"},
    {kTextCameraBack, "%s is back", "%s 已重新连接"},
    {kTextLostTitle, "%s    Lost", "%s    已断开"},
    {kTextStatusLost, "Status:[Lost]", "状态:[已断开]"},
};

}  // namespace

// Puts all three tables into the qz::strings registry. A lookup of a viewer id made before the
// first call does not see these tables, so this runs before any text is wanted; calling it again
// adds nothing.
void RegisterViewerStrings() {
  // The function-local static is initialized once per process. The language lets only one thread
  // run the lambda, and any other caller arriving meanwhile waits until it is done. Every later
  // call just reads the already initialized flag, so the tables are never registered twice, even
  // when the function is called from several threads.
  static const bool registered = [] {
    // Each count is the array's byte size divided by one entry's size, here 44 entries for the
    // string table. Adding or removing an entry therefore needs no count kept by hand, as long as
    // the array stays a real array and does not decay to a pointer.
    qz::strings::RegisterStrings(kStringTable, sizeof(kStringTable) / sizeof(kStringTable[0]));
    // There are 46 command texts. The four channel labels sit at kCmdChannel1 through kCmdChannel1
    // + 3, that is 32822 to 32825, alongside the image view's menu texts.
    qz::strings::RegisterStrings(kCommandTexts, sizeof(kCommandTexts) / sizeof(kCommandTexts[0]));
    // There are 28 entries, one for each RibbonNameId from kTextFileCategory (1000) to
    // kTextStatusLost (1027). A new enumerator needs its own entry here too, or it has no text in
    // this table.
    qz::strings::RegisterStrings(kRibbonNames, sizeof(kRibbonNames) / sizeof(kRibbonNames[0]));
    // The value only serves to initialize the static; it is never read.
    return true;
  }();
  (void)registered;
}

}  // namespace qzcameraapp
