#pragma once
// String resource ids of the measurement program: its messages, status panes,
// dialog and ribbon texts. The texts themselves are a table in
// quantora_strings.cpp, registered at start-up in English and Simplified Chinese.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace quantora {

enum QuantoraString : uint32_t {
  IDS_OPEN_FILE_FAILED = 6,
  IDS_SOURCE_CAMERA = 7,
  IDS_SOURCE_PICTURE = 8,
  IDS_SOURCE_OTHER = 9,
  IDS_STATISTICS = 10,
  IDS_FRAME_RATE = 11,
  IDS_STILL_PICTURE = 12,
  IDS_MANUAL_FAILED = 15,
  IDS_ERROR = 16,
  IDS_SAVE_PICTURE_OK = 27,
  IDS_SUCCESS = 28,
  IDS_SAVE_PICTURE_FAILED = 29,
  IDS_SAVE_PROJECT_OK = 30,
  IDS_SAVE_PROJECT_FAILED = 31,
  IDS_COL_NAME = 40,
  IDS_COL_PPU = 41,
  IDS_COL_PIXEL_COUNT = 42,
  IDS_COL_LENGTH = 43,
  IDS_COL_UNIT = 44,
  IDS_LENGTH_NOT_POSITIVE = 45,
  IDS_UNIT_NAME_EXISTS = 46,
  IDS_UNIT_SETTING = 48,
  IDS_OLE_INIT_FAILED = 100,
  IDS_SOCKETS_INIT_FAILED = 104,
  IDS_LINE_WIDTH_UNIT = 108,
  IDS_PANE_IMAGE_SIZE = 109,
  IDS_PANE_IMAGE_SIZE_WIDTH = 110,
  IDS_PANE_COORDINATE = 111,
  IDS_PANE_COORDINATE_WIDTH = 112,
  IDS_APP_TITLE = 128,
  IDS_FILE_BROWSER = 155,
  IDS_DEVICE_LIST = 156,
  IDS_WINDOW_LIST = 158,
  IDS_SAVE_FILTER = 160,
  IDS_MENU_EXPLORER = 305,
  IDS_MENU_EDIT = 306,
  IDS_PANE_IMAGE_SOURCE = 363,
  IDS_PANE_FRAME_RATE = 365,
  IDS_APP_FRAME_TITLE = 57344,
  // Texts of this program that have no resource of their own: ids above the
  // command range, so they meet neither a resource id nor a command id.
  IDS_ZOOM_REFUSED = 0xE800,
  IDS_MEASURE_PANE = 0xE801,
  IDS_PIXEL_NUMBER_LABEL = 0xE802,
  IDS_NAME_LABEL = 0xE803,
  IDS_LENGTH_LABEL = 0xE804,
  IDS_PPU_LABEL = 0xE805,
  IDS_ADD = 0xE806,
  IDS_DELETE = 0xE807,
  IDS_OK = 0xE808,
  IDS_CANCEL = 0xE809,
  IDS_UNIT_DIALOG_CAPTION = 0xE80A,
  IDS_ABOUT_CAPTION = 0xE80B,
  IDS_ABOUT_TEXT = 0xE80C,
  IDS_ABOUT_HELP = 0xE80D,
  IDS_CATEGORY_OPERATE = 0xE810,
  IDS_CATEGORY_MEASURE = 0xE811,
  IDS_CATEGORY_CAMERA = 0xE812,
  IDS_PANEL_FILE = 0xE813,
  IDS_PANEL_VIEW = 0xE814,
  IDS_PANEL_WINDOWS = 0xE815,
  IDS_PANEL_LANGUAGE = 0xE816,
  IDS_PANEL_CALIBRATION = 0xE817,
  IDS_PANEL_PEN = 0xE818,
  IDS_PANEL_ZOOM = 0xE819,
  IDS_LINE_WIDTH_LABEL = 0xE81A,
  IDS_OPEN_FILTER = 0xE81B,
  IDS_ZOOM_LABEL = 0xE81C,
  IDS_PANEL_CAMERA = 0xE81D,
  IDS_PANEL_STYLE = 0xE81E,
  IDS_ASK_TO_SAVE = 0xE820,
  IDS_NO_SUCH_CAMERA = 0xE821,
  IDS_CAMERA_OPEN_FAILED = 0xE822,
  IDS_NO_CAMERA_LIBRARY = 0xE823,
  IDS_NO_SUCH_VIDEO_DEVICE = 0xE824,
};

// The text of an id in the interface language.
std::string Text(uint32_t id);

// text with each %s or %d replaced by the next of values, in order.
std::string FillIn(std::string text, std::initializer_list<std::string> values);

// Makes sure the program's table is registered (tests call it before reading).
void RegisterQuantoraStrings();

}  // namespace quantora
