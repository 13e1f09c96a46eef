#include "ocx/qzcam_ocx_strings.h"

#include "platform/strings/string_table.h"

namespace qzocx {

namespace {

constexpr qz::strings::StringEntry kOcxStrings[] = {
    {IDS_QZCAMOCX, "QZCamOCX Control", "QZCamOCX 控件"},
    {IDS_QZCAMOCX_PPG, "QZCamOCX Property Page", "QZCamOCX 属性页"},
    {IDS_QZCAMOCX_PPG_CAPTION, "General", "常规"},
    {IDS_QZCAMOCX_PPG_TEXT, "The camera's settings are in its configuration dialog.",
     "相机设置在配置对话框中。"},
};

}  // namespace

// Registered when the module is loaded: every dialog, page and registration of the
// module reads its texts from here.
QZ_REGISTER_STRINGS(kOcxStrings);

}  // namespace qzocx
