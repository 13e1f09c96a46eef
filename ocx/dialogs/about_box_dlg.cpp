/*
 * Registers the About dialog's texts and window template with the module's tables, and runs the
 * dialog modally on the dialog host. RunAboutBoxDialog creates a CAboutBoxDlg on the host's thread
 * and passes its address to the dialog procedure. The object therefore lives only for the duration
 * of the modal call.
 */
#include "ocx/dialogs/about_box_dlg.h"

#include "platform/dialog/dialog_template.h"
#include "platform/strings/string_table.h"

using namespace qz::dialog;

namespace {

// Each entry gives one text id in two languages.
constexpr qz::strings::StringEntry kStrings[] = {
    {CAboutBoxDlg::kCaptionText, "About QZCamOCX", "关于 QZCamOCX"},
    {CAboutBoxDlg::kNameAndVersionText, "QZCamOCX Control, Version 1.0", "QZCamOCX 控件，版本 1.0"},
    {CAboutBoxDlg::kOkText, "OK", "确定"},
};
QZ_REGISTER_STRINGS(kStrings);

// OK is the default push button with id IDOK, so pressing it ends the dialog with that value.
constexpr ControlSpec kControls[] = {
    {.id = CAboutBoxDlg::kNameAndVersionId,
     .kind = ControlKind::Static,
     .rect = {20, 24, 300, 48},
     .textId = CAboutBoxDlg::kNameAndVersionText},
    {.id = IDOK, .kind = ControlKind::DefPushButton, .rect = {215, 70, 300, 96}, .textId = CAboutBoxDlg::kOkText},
};
constexpr DialogTemplate kTemplate{.resourceId = CAboutBoxDlg::kResourceId,
                                   .titleId = CAboutBoxDlg::kCaptionText,
                                   .width = 320,
                                   .height = 108,
                                   .controls = kControls,
                                   .controlCount = std::size(kControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTemplate);

}  // namespace

CAboutBoxDlg::CAboutBoxDlg() : CBaseDialog(nullptr, kResourceId) {}

CAboutBoxDlg::~CAboutBoxDlg() = default;

int RunAboutBoxDialog() {
  DialogHost* host = CurrentDialogHost();
  if (host == nullptr) return -1;
  // The result stays -1 unless the host runs the dialog.
  intptr_t result = -1;
  // The dialog lives on the host's thread; a host program may ask from another.
  host->RunOnHostThread([&] {
    CAboutBoxDlg dialog;
    dialog.m_modeless = 0;
    // The dialog object is passed as the creation parameter to BaseDialogProc.
    result = host->DialogBoxParam(CAboutBoxDlg::kResourceId, nullptr, BaseDialogProc,
                                  reinterpret_cast<LPARAM>(&dialog));
  });
  return static_cast<int>(result);
}
