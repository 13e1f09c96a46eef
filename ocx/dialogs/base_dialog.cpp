/*
 * Runs the dialog framework. BaseDialogProc keeps the object passed at WM_INITDIALOG in the
 * dialog's user data and sends each later message first to DispatchMessageMap. DispatchMessageMap
 * searches the class's table, then each base table, and whatever is left goes to WindowProc for
 * close and destroy handling and default processing. The control helpers find a child by id under
 * m_hwnd and return -1 when it is missing. OnInitDialog sets m_hwnd and WM_NCDESTROY clears it, so
 * the helpers do nothing before initialisation and after destruction. Number texts are trimmed to
 * their leading numeric part before they are parsed.
 */
#include "ocx/dialogs/base_dialog.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/camera_control.h"
#include "platform/debugout/debug_trace.h"
#include "platform/dialog/in_memory_dialog_host.h"

using namespace qz::dialog;

namespace {

// Control texts are read into 64-character buffers.
constexpr size_t kNumberTextChars = 64;

// The colour chooser's custom colours, shared by every dialog of the thread.
thread_local COLORREF tCustomColors[16];

// At most 63 characters are kept before trimming, e.g. "12.5 x" gives "12.5"; "+5" gives an empty
// string because "+" is not accepted.
std::string NumberText(const std::string& text) {
  std::string cut = text.substr(0, kNumberTextChars - 1);
  std::vector<char> buffer(cut.begin(), cut.end());
  buffer.push_back('\0');
  TrimNumberText(buffer.data());
  return std::string(buffer.data());
}

}  // namespace

char* TrimNumberText(char* text) {
  if (text == nullptr) return nullptr;
  for (char* p = text; *p != '\0'; ++p) {
    bool digit = *p >= '0' && *p <= '9';
    bool point = *p == '.';
    // Several points pass, so "1.2.3" stays whole and strtod then reads 1.2; a later "-", as in
    // "-3-4", cuts the text to "-3".
    bool sign = *p == '-' && p == text;
    if (!digit && !point && !sign) {
      *p = '\0';
      break;
    }
  }
  return text;
}

CBaseDialog::CBaseDialog(Hwnd parent, uint16_t resourceId) : m_parent(parent), m_resourceId(resourceId) {}

CBaseDialog::~CBaseDialog() {
  DialogHost* host = Host();
  if (m_hwnd != nullptr && m_modeless != 0 && host != nullptr && host->IsWindow(m_hwnd)) host->DestroyWindow(m_hwnd);
}

// When m_hwnd is null or no host owns it, the thread's current host is used, so Host() can be
// non-null before initialisation.
DialogHost* CBaseDialog::Host() const {
  DialogHost* host = HostOf(m_hwnd);
  return host != nullptr ? host : CurrentDialogHost();
}

Hwnd CBaseDialog::Item(int id) const {
  DialogHost* host = Host();
  if (host == nullptr || m_hwnd == nullptr) return nullptr;
  return host->GetDlgItem(m_hwnd, id);
}

bool CBaseDialog::CameraReady() const {
  return m_camera != nullptr && m_camera->Initialised() && m_camera->DeviceParamsValid();
}

int CBaseDialog::OnInitDialog(Hwnd window) {
  if (window == nullptr) return -1;
  m_hwnd = window;
  DebugTraceA("Create m_hwnd:%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
  if (!m_title.empty()) Host()->SetWindowText(m_hwnd, m_title);
  return 0;
}

const MessageMap* CBaseDialog::GetThisMessageMap() {
  static const MessageMapEntry kEntries[] = {
      MessageMapEntry::Command<CBaseDialog, &CBaseDialog::OnOK>(IDOK),
      MessageMapEntry::End(),
  };
  static const MessageMap kMap{nullptr, kEntries};
  return &kMap;
}

const MessageMap* CBaseDialog::GetMessageMap() const { return GetThisMessageMap(); }

int CBaseDialog::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam) {
  const MessageMap* map = GetMessageMap();
  if (map == nullptr) {
    DebugTraceA("Get pMap err\n");
    return -1;
  }
  const uint32_t id = LOWORD(wParam);
  const uint32_t code = HIWORD(wParam);
  while (map != nullptr) {
    // Derived maps are searched before their bases, so a derived entry for the same message, id
    // and code wins.
    for (const MessageMapEntry* entry = map->entries; entry != nullptr && entry->handler != nullptr; ++entry) {
      if (entry->message != message) continue;
      // id and code are compared with the halves of wParam for every message, not only WM_COMMAND.
      if (entry->id != 0 && entry->id != id) continue;
      if (entry->code != 0 && entry->code != code) continue;
      switch (entry->kind) {
        case SigVoid:
        case SigWpLp:
        case SigWpXY:
          entry->handler(*this, wParam, lParam);
          return 0;
        case SigWpLpResult: {
          // The handler may end the dialog; the window is read again afterwards.
          intptr_t result = entry->handler(*this, wParam, lParam);
          DialogHost* host = Host();
          if (host != nullptr && m_hwnd != nullptr) host->SetMessageResult(m_hwnd, result);
          return 0;
        }
        // A continue entry lets the search go on to later entries and base maps; if nothing else
        // matches, -1 still sends the message to WindowProc.
        case SigWpContinue:
          entry->handler(*this, wParam, lParam);
          break;
        default:
          break;  // an unknown kind is passed over
      }
    }
    // The chain ends at CBaseDialog's map, whose baseMap is null.
    map = map->baseMap != nullptr ? map->baseMap() : nullptr;
  }
  return -1;
}

LRESULT CBaseDialog::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHost* host = HostOf(window);
  if (host == nullptr) return 0;
  auto* self = reinterpret_cast<CBaseDialog*>(host->GetDialogUserData(window));
  if (self != nullptr && self->m_hwnd != nullptr) {
    bool known = true;
    switch (message) {
      case WM_DESTROY:
        self->OnDestroy();
        break;
      case WM_CLOSE:
        DebugTraceA("close id:%d\n", host->GetDlgCtrlID(window));
        // A modeless dialog is destroyed here and returns at once; a modal one ends with result 0
        // and also reaches DefWindowProc.
        if (self->m_modeless != 0) {
          host->DestroyWindow(window);
          return 1;
        }
        host->EndDialog(window, 0);
        break;
      case WM_NCDESTROY:
        self->OnNcDestroy();
        // Cleared after OnNcDestroy so that hook can still reach the controls.
        self->m_hwnd = nullptr;
        break;
      default:
        known = false;
        break;
    }
    // Modeless dialogs skip default processing for the three handled messages.
    if (known && self->m_modeless != 0) return 0;
  }
  return host->DefWindowProc(window, message, wParam, lParam);
}

intptr_t BaseDialogProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHost* host = HostOf(window);
  if (host == nullptr) return 1;
  // WM_INITDIALOG never reaches the message map; lParam is the object passed as the creation
  // parameter.
  if (message == WM_INITDIALOG) {
    host->SetDialogUserData(window, lParam);
    auto* dialog = reinterpret_cast<CBaseDialog*>(lParam);
    if (dialog != nullptr) dialog->OnInitDialog(window);
    return 1;
  }
  auto* dialog = reinterpret_cast<CBaseDialog*>(host->GetDialogUserData(window));
  // Messages that arrive before WM_INITDIALOG find no object and are reported as handled.
  if (dialog == nullptr) return 1;
  if (dialog->DispatchMessageMap(message, wParam, lParam) == 0) return 1;
  return dialog->WindowProc(window, message, wParam, lParam);
}

int CBaseDialog::OnOK() {
  DialogHost* host = Host();
  if (host == nullptr || m_hwnd == nullptr) return -1;
  if (m_modeless != 0) {
    host->DestroyWindow(m_hwnd);
  } else {
    host->EndDialog(m_hwnd, IDOK);
  }
  return 0;
}

int CBaseDialog::OnCancel() {
  DialogHost* host = Host();
  if (host == nullptr || m_hwnd == nullptr) return -1;
  if (m_modeless != 0) {
    host->DestroyWindow(m_hwnd);
  } else {
    host->EndDialog(m_hwnd, IDCANCEL);
  }
  return 0;
}

int CBaseDialog::DisableItem(int id) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  Host()->EnableWindow(item, false);
  return 0;
}

int CBaseDialog::EnableItem(int id, bool enable) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  Host()->EnableWindow(item, enable);
  return 0;
}

int CBaseDialog::SetCheck(int id, int state) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  Host()->SetCheck(item, state);
  return 0;
}

int CBaseDialog::IsChecked(int id) const {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  return Host()->GetCheck(item);
}

int CBaseDialog::GetTrackbarPos(int id) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  return Host()->GetTrackbarPos(item);
}

double CBaseDialog::GetTrackbarValue(int id, double steps, double minimum, double maximum) {
  // Example: steps 1000, range 0 to 400, position 250 gives 0 + 400 x 250 / 1000 = 100; a missing
  // control gives position -1, here -0.4.
  double position = GetTrackbarPos(id);
  return minimum + (maximum - minimum) * position / steps;
}

int CBaseDialog::SetTrackbarRange(int id, int minimum, int maximum) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  Host()->SetTrackbarRange(item, minimum, maximum);
  return 0;
}

int CBaseDialog::SetTrackbarPos(int id, int position) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  Host()->SetTrackbarPos(item, position);
  return 0;
}

int CBaseDialog::SetItemText(int id, std::string_view text) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  Host()->SetWindowText(item, text);
  return 0;
}

std::string CBaseDialog::GetItemText(int id) const {
  Hwnd item = Item(id);
  if (item == nullptr) return {};
  return Host()->GetWindowText(item);
}

int CBaseDialog::SetIntText(int id, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  return SetItemText(id, text);
}

int CBaseDialog::GetIntText(int id) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1;
  std::string number = NumberText(Host()->GetWindowText(item));
  // An empty or non-numeric text gives 0, while the text "-1" gives the same -1 as a missing
  // control.
  if (number.empty()) return 0;
  // A long run of digits saturates at the int range instead of wrapping.
  errno = 0;
  long long value = std::strtoll(number.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int CBaseDialog::SetDoubleText(int id, double value) {
  char text[64];
  // Four decimals, e.g. 1.5 is shown as "1.5000".
  std::snprintf(text, sizeof(text), "%.4f", value);
  return SetItemText(id, text);
}

double CBaseDialog::GetDoubleText(int id) {
  Hwnd item = Item(id);
  if (item == nullptr) return -1.0;
  std::string number = NumberText(Host()->GetWindowText(item));
  return std::strtod(number.c_str(), nullptr);
}

int CBaseDialog::PickColor(COLORREF* color) {
  DialogHost* host = Host();
  if (host == nullptr) return -1;
  // The custom colours are reset to white on every call, so the chooser does not remember colours
  // between calls.
  for (COLORREF& custom : tCustomColors) custom = 0x00FFFFFF;
  COLORREF chosen = color != nullptr ? *color : 0;
  if (!host->ChooseColor(m_hwnd, &chosen, tCustomColors)) return -1;
  if (color != nullptr) *color = chosen;
  return 0;
}
