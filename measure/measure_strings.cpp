/*
 * Holds the library's labels and messages as English and Chinese UTF-8 pairs keyed by id, and
 * serves them as UTF-16. On the first lookup the whole table is converted into two maps, one per
 * language, which are never changed afterwards. Later lookups only search the map of the chosen
 * language. LoadMeasureString asks the platform for the current language on every call, and the
 * UTF-8 variant converts that UTF-16 result back. An unknown id gives an empty string, never an
 * error.
 */
#include "measure/measure_strings.h"

#include <unordered_map>

#include "measure/text16.h"
#include "platform/strings/string_table.h"

namespace qz::measure {
namespace {

// One row per id, with both texts given as UTF-8 literals.
struct StringRow {
  uint32_t id;
  const char* english;
  const char* chinese;
};

// "Lenght" and "Arc lenght" are the labels the hosts' records and files carry.
constexpr StringRow kStrings[] = {
    {IDS_LINE, "Line", "直线"},
    {IDS_PARALLEL_LINE, "Parallel line", "平行线"},
    {IDS_PERPENDICULAR, "Perpendicular", "垂线"},
    {IDS_CROSSHAIR, "Crosshair", "十字线"},
    {IDS_POLYLINE, "Polyline", "折线"},
    {IDS_RECTANGLE, "Rectangle", "矩形"},
    {IDS_POLYGON, "Polygon", "多边形"},
    {IDS_TWO_DOT_CIRCLE, "Two-dot circle", "两点圆"},
    {IDS_THREE_DOT_CIRCLE, "Three-dot circle", "三点圆"},
    {IDS_THREE_DOT_ARC, "Three-dot arc", "三点弧"},
    {IDS_ELLIPSE, "Ellipse", "椭圆"},
    {IDS_ARC, "Arc", "圆弧"},
    {IDS_ANGLE, "Angle", "角度"},
    {IDS_MARK_ARROW, "Mark arrow", "标记箭头"},
    {IDS_MARK_TEXT, "Mark text", "标记文字"},
    {IDS_MARK, "Mark", "标记"},
    {IDS_OBJECT_DISTANCE, "Object distance", "对象距离"},
    {IDS_EXTENDED_FUNCTION, "Extended function", "扩展功能"},
    {IDS_TEXT_TOO_LONG, "Input information is too long", "输入信息过长"},
    {IDS_TEXT_INPUT_CAPTION, "Text information input...", "文字信息输入..."},
    {IDS_TEXT_EMPTY, "Input information cannot be empty", "输入信息不能为空"},
    {IDS_OBJECT_NOT_SUPPORTED,
     "The selected object does not support this function at the moment, please reselect the object.",
     "所选择的对象暂不支持该功能，请重新选择对象"},
    {IDS_NO_MATCHING_OBJECT, "No matching objects found, please reselect objects",
     "没有找到匹配的对象，请重新选择对象"},
    {IDS_LENGTH, "Lenght", "长度"},
    {IDS_DISTANCE, "Distance", "间距"},
    {IDS_AREA, "Area", "面积"},
    {IDS_CENTER_POINT, "Center point", "中心点"},
    {IDS_RADIUS, "Radius", "半径"},
    {IDS_CIRCUMFERENCE, "Circumference", "周长"},
    {IDS_LONG_AXIS, "Long Axis", "长轴"},
    {IDS_SHORT_AXIS, "Short Axis", "短轴"},
    {IDS_X_COORDINATE, "X coordinate", "X坐标"},
    {IDS_Y_COORDINATE, "Y coordinate", "Y坐标"},
    {IDS_HEIGHT, "Height", "高度"},
    {IDS_WIDTH, "Width", "宽度"},
    {IDS_ARC_HEIGHT, "Arc height", "弦高"},
    {IDS_TOP_LEFT_X, "Top Left X", "左上点X"},
    {IDS_ARC_LENGTH, "Arc lenght", "弧长"},
    {IDS_TOP_LEFT_Y, "Top left Y", "左上角Y"},
    {IDS_INCLUDED_ANGLE, "Included angle", "夹角"},
    {IDS_DLG_MARK_TEXT_TITLE, "Mark text", "标记文字"},
    {IDS_DLG_MARK_TEXT_LABEL, "Text:", "文字信息:"},
    {IDS_DLG_MARK_TEXT_OK, "OK", "确定"},
};

// Both languages converted once: labels are loaded for every measurement.
struct Converted {
  std::unordered_map<uint32_t, std::u16string> english;
  std::unordered_map<uint32_t, std::u16string> chinese;
};

const Converted& TheConverted() {
  // A function-local static is initialised once, and C++11 makes that initialisation thread-safe.
  // The maps are therefore built on first use, and references into them stay valid for the life of
  // the program. If an id appeared twice in kStrings, its later row would overwrite the earlier
  // one.
  static const Converted c = [] {
    Converted out;
    for (const StringRow& s : kStrings) {
      out.english[s.id] = Utf8ToUtf16(s.english);
      out.chinese[s.id] = Utf8ToUtf16(s.chinese);
    }
    return out;
  }();
  return c;
}

}  // namespace

const std::u16string& MeasureString(uint32_t id, bool english) {
  // A static empty string, so the reference returned for an unknown id stays valid after the call.
  static const std::u16string empty;
  const Converted& c = TheConverted();
  const auto& table = english ? c.english : c.chinese;
  auto it = table.find(id);
  return it == table.end() ? empty : it->second;
}

// Evaluated on every call, so a change of the platform language applies to the next string loaded.
bool MeasureLanguageIsEnglish() { return strings::CurrentLanguage() == strings::Language::English; }

std::u16string LoadMeasureString(uint32_t id) { return MeasureString(id, MeasureLanguageIsEnglish()); }

// Loads the UTF-16 text, then converts it to UTF-8.
std::string LoadMeasureStringUtf8(uint32_t id) { return Utf16ToUtf8(LoadMeasureString(id)); }

}  // namespace qz::measure
