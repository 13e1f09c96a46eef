/*
 * Holds the program's texts as one table of id, English text and Simplified Chinese text. It
 * registers that table with the shared string library and looks texts up by id. Text returns the
 * string for an id through the library's LoadString. FillIn then puts run-time values into texts
 * that carry %s or %d, such as the document title in IDS_ASK_TO_SAVE or the serial number and
 * status in IDS_CAMERA_OPEN_FAILED. The table goes to the library both through QZ_REGISTER_STRINGS
 * and, at most once per process, through RegisterQuantoraStrings.
 */
#include "apps/measurement/shell/quantora_strings.h"

#include <algorithm>

#include "apps/measurement/shell/quantora_commands.h"
#include "platform/strings/string_table.h"

namespace quantora {
namespace {

using qz::strings::StringEntry;

// The program's texts, English and Simplified Chinese. Command ids carry the
// caption of their ribbon or menu element.
const StringEntry kQuantoraStrings[] = {
    {IDS_OPEN_FILE_FAILED, "Open file failed!", "打开文件失败！"},
    {IDS_SOURCE_CAMERA, "Image Source: Camera", "图像来源：相机"},
    {IDS_SOURCE_PICTURE, "Image Source: Picture", "图像来源：图片"},
    {IDS_SOURCE_OTHER, "Image Source: Unknown", "图像来源：未知"},
    {IDS_STATISTICS, "Statistics", "统计信息"},
    {IDS_FRAME_RATE, "Frame Rate", "帧率"},
    {IDS_STILL_PICTURE, "Frame Rate: Static Image", "帧率：静态图像"},
    {IDS_MANUAL_FAILED, "The manual could not be opened!", "无法打开使用手册！"},
    {IDS_ERROR, "Error", "错误"},
    {IDS_SAVE_PICTURE_OK, "Save the picture successfully", "保存图片成功"},
    {IDS_SUCCESS, "Success", "成功"},
    {IDS_SAVE_PICTURE_FAILED, "Failed to save picture", "保存图片失败"},
    {IDS_SAVE_PROJECT_OK, "Save the project successfully", "保存工程成功"},
    {IDS_SAVE_PROJECT_FAILED, "Failed to save project", "保存工程失败"},
    {IDS_COL_NAME, "Name", "名称"},
    {IDS_COL_PPU, "Pixel per unit(PPU)", "每单位像素(PPU)"},
    {IDS_COL_PIXEL_COUNT, "Pixel count", "像素数"},
    {IDS_COL_LENGTH, "Unit conversion", "单位换算"},
    {IDS_COL_UNIT, "Unit", "单位"},
    {IDS_LENGTH_NOT_POSITIVE, "Unit conversion input error, please enter a value greater than 0!",
     "单位换算输入错误，请输入大于0的数值！"},
    {IDS_UNIT_NAME_EXISTS, "Has the same name unit set, is it covered?", "已有同名的单位设置，是否覆盖？"},
    {IDS_UNIT_SETTING, "Unit setting", "单位设置"},
    {IDS_OLE_INIT_FAILED, "OLE initialization failed. Please make sure that the OLE library is the correct version.",
     "OLE 初始化失败。请确认 OLE 库的版本正确。"},
    {IDS_SOCKETS_INIT_FAILED, "Windows socket initialization failed.", "套接字初始化失败。"},
    {IDS_LINE_WIDTH_UNIT, "Pixel", "像素"},
    {IDS_PANE_IMAGE_SIZE, "Image Size:(WxH)", "图像尺寸(宽x高)"},
    {IDS_PANE_IMAGE_SIZE_WIDTH, "Image Size:(WxH) 00000", "图像尺寸(宽x高) 00000"},
    {IDS_PANE_COORDINATE, "Coordinate", "坐标"},
    {IDS_PANE_COORDINATE_WIDTH, "Coordinate 00000,00000", "坐标 00000,00000"},
    {IDS_APP_TITLE, "Quantora", "Quantora"},
    {IDS_FILE_BROWSER, "File browser", "文件浏览"},
    {IDS_DEVICE_LIST, "Device list", "设备列表"},
    {IDS_WINDOW_LIST, "Window list", "窗口列表"},
    {IDS_SAVE_FILTER,
     "Measure Project (*.mea)|*.mea|Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png||",
     "测量工程 (*.mea)|*.mea|位图 (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png||"},
    {IDS_MENU_EXPLORER, "Explorer", "资源管理器"},
    {IDS_MENU_EDIT, "Edit", "编辑"},
    {IDS_PANE_IMAGE_SOURCE, "Image Source(Camera, Picture)", "图像来源(相机、图片)"},
    {IDS_PANE_FRAME_RATE, "Frame Rate", "帧率"},
    {IDS_APP_FRAME_TITLE, "Quantora", "Quantora"},
    {IDS_ZOOM_REFUSED, "This zoom needs more memory than a view may take; the zoom stays as it was.",
     "该缩放比例所需内存超过视图允许的上限，缩放比例保持不变。"},
    {IDS_MEASURE_PANE, "Measure", "测量"},
    {IDS_PIXEL_NUMBER_LABEL, "Pixel number:", "像素数:"},
    {IDS_NAME_LABEL, "Name:", "名称:"},
    {IDS_LENGTH_LABEL, "Unit conversion:", "单位换算:"},
    {IDS_PPU_LABEL, "Pixels per unit (PPU):", "每单位像素(PPU):"},
    {IDS_ADD, "Add", "添加"},
    {IDS_DELETE, "Delete", "删除"},
    {IDS_OK, "OK", "确定"},
    {IDS_CANCEL, "Cancel", "取消"},
    {IDS_UNIT_DIALOG_CAPTION, "Unit", "单位设置"},
    {IDS_ABOUT_CAPTION, "About Quantora", "关于 Quantora"},
    {IDS_ABOUT_TEXT, "Quantora, Version 1.0\nMeasuring over camera images and pictures.\nCopyright (C) QZCamera",
     "Quantora，版本 1.0\n在相机图像和图片上测量。\n版权所有 (C) QZCamera"},
    {IDS_ABOUT_HELP, "Help", "帮助"},
    {IDS_CATEGORY_OPERATE, "Operate", "操作"},
    {IDS_CATEGORY_MEASURE, "Measure", "测量"},
    {IDS_CATEGORY_CAMERA, "Camera", "相机"},
    {IDS_PANEL_FILE, "File", "文件"},
    {IDS_PANEL_VIEW, "View", "视图"},
    {IDS_PANEL_WINDOWS, "Windows", "窗口"},
    {IDS_PANEL_LANGUAGE, "Language", "语言"},
    {IDS_PANEL_CALIBRATION, "Calibration", "标定"},
    {IDS_PANEL_PEN, "Pen", "画笔"},
    {IDS_PANEL_ZOOM, "Zoom", "缩放"},
    {IDS_LINE_WIDTH_LABEL, "Line width", "线宽"},
    {IDS_OPEN_FILTER, "所有支持的文件(*.mea;*.bmp;*.jpg;*.png)|*.mea;*.bmp;*.jpg;*.png||",
     "所有支持的文件(*.mea;*.bmp;*.jpg;*.png)|*.mea;*.bmp;*.jpg;*.png||"},
    {IDS_ZOOM_LABEL, "ZOOM", "ZOOM"},
    {IDS_PANEL_CAMERA, "Camera", "相机"},
    {IDS_PANEL_STYLE, "Style", "样式"},
    // %s: the document's title.
    {IDS_ASK_TO_SAVE, "Save changes to %s?", "是否保存对 %s 的更改？"},
    // %s: the serial number.
    {IDS_NO_SUCH_CAMERA, "No camera with the serial number %s was found.", "未找到序列号为 %s 的相机。"},
    // %s: the serial number, %d: the camera library's status.
    {IDS_CAMERA_OPEN_FAILED, "The camera %s was found but could not be opened (status %d); it may be open in another program.",
     "找到相机 %s，但无法打开（状态 %d）；它可能已被其他程序打开。"},
    {IDS_NO_CAMERA_LIBRARY, "The camera library is not loaded: no camera can be opened.",
     "相机库未加载：无法打开相机。"},
    // %s: the device name.
    {IDS_NO_SUCH_VIDEO_DEVICE, "No video device named %s was found, or it could not be opened.",
     "未找到名为 %s 的视频设备，或无法打开该设备。"},
    // Captions of the commands.
    {ID_OPEN_CAMERA, "Open camera", "打开相机"},
    {ID_OPEN_FILE, "Open file", "打开文件"},
    {ID_VIEW_SAVE, "Save", "保存"},
    {ID_VIEW_SAVE_AS, "Save As", "另存为"},
    {ID_EXPORT_EXCEL, "Export Excel file", "导出Excel文件"},
    {ID_SHOW_GRID, "Gridlines display", "网格显示"},
    {ID_GRID_COLOR, "Grid color", "网格颜色"},
    {ID_SHOW_RULER, "Rule display", "标尺显示"},
    {ID_RULER_COLOR, "Rule color", "标尺颜色"},
    {ID_SHOW_SCALE_BAR, "Scale display", "比例尺显示"},
    {ID_SCALE_BAR_COLOR, "Scale color", "比例尺颜色"},
    {ID_MANUAL_CALIBRATION, "Manual drafting", "手动标定"},
    {ID_AUTO_RECOGNITION, "Auto recognition", "自动识别"},
    {ID_UNIT, "Unit", "单位"},
    {ID_PEN_COLOR, "Color settings", "颜色设置"},
    {ID_RANDOM_COLOR, "Random color", "随机颜色"},
    {ID_LINE_WIDTH_COMBO, "Line width", "线宽"},
    {ID_MEASURE_TEXT, "Measuring text", "测量文字"},
    {ID_ATTACHMENT_WINDOW, "Attachment window", "附属窗口"},
    {ID_PEN_HIDE, "Hidden", "隐藏"},
    {ID_PEN_DELETE, "Delete", "删除"},
    {ID_PEN_COLOR_CHOSEN, "Color", "颜色"},
    {ID_PEN_WIDTH_1, "1 Pixel", "1 像素"},
    {ID_PEN_WIDTH_2, "2 Pixels", "2 像素"},
    {ID_PEN_WIDTH_3, "3 Pixels", "3 像素"},
    {ID_PEN_WIDTH_4, "4 Pixels", "4 像素"},
    {ID_PEN_TEXT, "Text", "文字"},
    {ID_DRAG, "Drag", "拖动"},
    {ID_ZOOM_IN, "Zoom in", "放大"},
    {ID_ZOOM_OUT, "Zoom out", "缩小"},
    {ID_ORIGINAL_SIZE, "Original size", "原始大小"},
    {ID_WINDOW_SIZE, "Window size", "适合窗口"},
    {ID_FULL_SCREEN, "Full Screen", "全屏"},
    {ID_VIEW_CLOSE, "Close", "关闭"},
    {ID_APP_ABOUT, "About", "关于"},
    {ID_HELP_MANUAL, "Help", "帮助"},
    {ID_LANGUAGE_CHINESE, "简体中文", "简体中文"},
    {ID_LANGUAGE_ENGLISH, "English", "English"},
    {ID_VIEW_DEVICE_LIST, "Device list", "设备列表"},
    {ID_VIEW_FILE_BROWSER, "File browser", "文件浏览"},
    {ID_VIEW_WINDOW_LIST, "Child window list", "子窗口列表"},
    {ID_VIEW_STATISTICS, "Statistics window", "统计窗口"},
    {ID_WINDOW_MANAGER, "Window manager", "窗口管理"},
};
// The table mixes resource ids, ids from 0xE800 up and command ids that carry captions; a new row
// needs an id that no other row uses.
QZ_REGISTER_STRINGS(kQuantoraStrings);

}  // namespace

// Resolves only ids some registered table holds; for this table's ids that means its registration
// has run.
std::string Text(uint32_t id) { return qz::strings::LoadString(id); }

void RegisterQuantoraStrings() {
  // A function-local static: RegisterStrings runs on the first call only (its initialisation is
  // thread-safe in C++11), and later calls do nothing.
  static const bool once = qz::strings::RegisterStrings(kQuantoraStrings, std::size(kQuantoraStrings));
  (void)once;
}

// Values are used in order, one per placeholder, whichever of %s and %d it is.
std::string FillIn(std::string text, std::initializer_list<std::string> values) {
  // Search start: always just past the last value inserted.
  size_t at = 0;
  for (const std::string& value : values) {
    // Either search gives npos when that placeholder does not occur at or after at.
    size_t s = text.find("%s", at), d = text.find("%d", at);
    // npos is the largest size_t, so the minimum is the earliest placeholder present. Example:
    // "found but could not be opened (status %d)" with "%s" earlier picks the %s first.
    size_t next = std::min(s, d);
    // No placeholder left: any further values are ignored.
    if (next == std::string::npos) break;
    // Exactly the two characters are replaced, by a value of any length; a %d is filled with text,
    // so the caller formats the number.
    text.replace(next, 2, value);
    // Moving past the inserted value keeps its own characters out of the search: a title such as
    // "50%s" is inserted as it is.
    at = next + value.size();
  }
  // Placeholders beyond the number of values stay in the text.
  return text;
}

}  // namespace quantora
