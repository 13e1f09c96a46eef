/*
 * Builds dialogs and their controls from registered templates and keeps each window's state (text,
 * check, trackbar, combo and tab items, timers, focus, capture) in Window objects, delivering
 * messages to dialog procedures and subclassed window procedures synchronously. User actions such
 * as Click, TypeText or DragTrackbar each open an ActionScope, and tasks posted inside one run
 * when the outermost scope closes. A modal dialog first runs one queued script, then gets its
 * close box pressed, and is finally ended with 0. Painting renders into a per-window 0x00RRGGBB
 * pixel buffer through a RasterDc. The On* hooks are empty here so a subclass can observe
 * creation, changes, timers and destruction.
 */
#include "platform/dialog/in_memory_dialog_host.h"

#include <algorithm>
#include <cstring>

#include "platform/strings/string_table.h"

namespace qz::dialog {

namespace {

// The face colour of dialogs and controls (0x00RRGGBB in the pixel buffers).
constexpr uint32_t kFacePixel = 0x00F0F0F0;

// Plain and default push buttons both ask their parent for a background before painting (see
// DeliverPaint).
bool IsPushButtonKind(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

// The kinds Click accepts; statics, pictures, group boxes and every other kind are ignored by it.
bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton || kind == ControlKind::CheckBox ||
         kind == ControlKind::Radio;
}

// A nonzero textId always wins over text; with id 0 and a null text the caption is empty. Example:
// textId 0 and text "5" gives "5".
std::string CaptionOf(uint32_t textId, const char* text) {
  if (textId != 0) return qz::strings::LoadString(textId);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

// A user action; posted tasks run when the outermost one returns.
class InMemoryDialogHost::ActionScope {
 public:
  // Depth counts nested actions, e.g. a dialog procedure that calls Click while handling another
  // action, so posted tasks wait for the outermost one.
  explicit ActionScope(InMemoryDialogHost& host) : host_(host) { ++host_.actionDepth_; }
  ~ActionScope() {
    // RunPosted runs with the depth already back at 0, so a task posted while it runs is executed
    // at once by Post rather than queued.
    if (--host_.actionDepth_ == 0) host_.RunPosted();
  }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

 private:
  InMemoryDialogHost& host_;
};

// Reads only the handle's own host field and consults no live set; a null handle gives null.
DialogHost* HostOf(Hwnd window) { return window != nullptr ? window->host : nullptr; }

// Installs itself only when no host is current; installed_ records that, so the destructor
// uninstalls only what this host installed.
InMemoryDialogHost::InMemoryDialogHost(bool install) {
  if (install && CurrentDialogHost() == nullptr) {
    SetCurrentDialogHost(this);
    installed_ = true;
  }
}

InMemoryDialogHost::~InMemoryDialogHost() {
  // The identity check keeps a host installed later by other code from being cleared.
  if (installed_ && CurrentDialogHost() == this) SetCurrentDialogHost(nullptr);
  // Windows still alive at the end go without messages: their objects may be gone.
}

// live_ holds every created window until Release, so a destroyed or foreign handle fails here
// without being read.
bool InMemoryDialogHost::Alive(Hwnd window) const {
  // Looked up, never dereferenced first: a caller may hold a stale or foreign handle.
  return window != nullptr && live_.count(window) != 0;
}

// Same answer as Alive: a window counts as existing from creation until Release.
bool InMemoryDialogHost::IsWindow(Hwnd window) const { return Alive(window); }

// Builds the dialog and all its controls from the template but sends no messages besides the
// creation hooks; callers send WM_INITDIALOG. An unknown resource id gives null.
Window* InMemoryDialogHost::MakeDialog(int resourceId, Window* parent, DialogProc proc) {
  const DialogTemplate* tmpl = FindDialogTemplate(resourceId);
  if (tmpl == nullptr) return nullptr;
  // A parent that is not one of this host's windows is not used.
  if (parent != nullptr && !Alive(parent)) parent = nullptr;
  auto dialog = std::make_unique<Window>();
  Window* w = dialog.get();
  w->host = this;
  w->isDialog = true;
  w->dialogTemplate = tmpl;
  // Only a child template (a page) is attached to the parent; a top-level dialog uses the parent
  // only to place itself. A page given no parent becomes top-level and is placed like one.
  w->parent = tmpl->child ? parent : nullptr;
  w->id = resourceId;
  w->text = CaptionOf(tmpl->titleId, tmpl->title);
  w->rect = {0, 0, tmpl->width, tmpl->height};
  // A page keeps {0, 0, width, height} in its parent's client pixels; only a top-level rect is in
  // screen pixels.
  if (w->parent == nullptr) {
    // A top-level dialog opens over its owner (or at a fixed place on the screen).
    Rect owner{};
    if (parent != nullptr && GetWindowRect(parent, &owner)) {
      // Example: owner screen rect at left 200, top 150 and a 420 by 380 template give {220, 170,
      // 640, 550}.
      w->rect = {owner.left + 20, owner.top + 20, owner.left + 20 + tmpl->width, owner.top + 20 + tmpl->height};
    } else {
      w->rect = {100, 100, 100 + tmpl->width, 100 + tmpl->height};
    }
  }
  w->dialogProc = proc;
  windows_.push_back(std::move(dialog));
  // Entered in live_ before any hook runs, so OnWindowCreated already sees the window as Alive.
  live_.insert(w);
  // A page joins its parent's children, so destroying the parent destroys the page too, while
  // GetDlgItem skips it through isDialog.
  if (w->parent != nullptr) w->parent->children.push_back(w);
  // Controls become children in table order, which is also the order GetDlgItem searches and Click
  // walks radio groups.
  for (size_t i = 0; i < tmpl->controlCount; ++i) {
    const ControlSpec& spec = tmpl->controls[i];
    auto control = std::make_unique<Window>();
    Window* c = control.get();
    c->host = this;
    c->parent = w;
    c->kind = spec.kind;
    c->id = spec.id;
    c->group = spec.group;
    c->text = CaptionOf(spec.textId, spec.text);
    c->rect = spec.rect;
    c->style = spec.style;
    c->enabled = !spec.disabled;
    c->visible = !spec.hidden;
    windows_.push_back(std::move(control));
    live_.insert(c);
    w->children.push_back(c);
  }
  // The dialog first, so a host that shows windows has the parent for the controls.
  OnWindowCreated(w);
  for (Window* c : w->children) {
    // A freshly built dialog has no pages yet; the isDialog test keeps the loop to controls all
    // the same.
    if (!c->isDialog) OnWindowCreated(c);
  }
  return w;
}

// Modeless: the dialog stays until DestroyWindow. A procedure that destroys the dialog while
// handling WM_INITDIALOG makes this return null.
Hwnd InMemoryDialogHost::CreateDialogParam(int resourceId, Hwnd parent, DialogProc proc, LPARAM param) {
  Window* w = MakeDialog(resourceId, parent, proc);
  if (w == nullptr) return nullptr;
  if (w->dialogProc != nullptr) w->dialogProc(w, WM_INITDIALOG, 0, param);
  return Alive(w) ? w : nullptr;
}

// The scope spans the whole modal run, so tasks posted during the dialog run only after it has
// been destroyed. Returns -1 for an unknown template or a dialog destroyed during WM_INITDIALOG,
// otherwise the EndDialog result.
intptr_t InMemoryDialogHost::DialogBoxParam(int resourceId, Hwnd parent, DialogProc proc, LPARAM param) {
  ActionScope scope(*this);
  Window* w = MakeDialog(resourceId, parent, proc);
  if (w == nullptr) return -1;
  w->modal = true;
  if (w->dialogProc != nullptr) w->dialogProc(w, WM_INITDIALOG, 0, param);
  if (!Alive(w)) return -1;
  // A dialog that ended itself in WM_INITDIALOG is never shown and no script is consumed for it.
  if (!w->ended) {
    ShowWindow(w, SW_SHOW);
    RunModal(w);
  }
  intptr_t result = w->ended ? w->endResult : 0;
  if (Alive(w)) DestroyWindow(w);
  return result;
}

// Takes at most one queued script per modal dialog, in queue order; the script acts through the
// host's user actions while the dialog is up.
void InMemoryDialogHost::RunModal(Window* dialog) {
  if (!modalScripts_.empty()) {
    auto script = std::move(modalScripts_.front());
    modalScripts_.pop_front();
    script(*this, dialog);
  }
  // Nobody left to answer: the person closed the box.
  if (Alive(dialog) && !dialog->ended) CloseBox(dialog);
  // A dialog that ignores its close box cannot be run further without a person.
  if (Alive(dialog) && !dialog->ended) EndDialog(dialog, 0);
}

// Only marks the dialog ended and hides it; DialogBoxParam destroys a modal dialog afterwards, and
// a modeless one stays alive until DestroyWindow.
bool InMemoryDialogHost::EndDialog(Hwnd dialog, intptr_t result) {
  if (!Alive(dialog) || !dialog->isDialog) return false;
  dialog->ended = true;
  dialog->endResult = result;
  if (dialog->visible) {
    dialog->visible = false;
    OnWindowChanged(dialog);
  }
  return true;
}

// A copy of the children is walked because a WM_DESTROY handler may destroy windows and change the
// children vector.
void InMemoryDialogHost::DestroyTree(Window* window) {
  // WM_DESTROY goes to a window before its children.
  SendMessage(window, WM_DESTROY, 0, 0);
  std::vector<Window*> children = window->children;
  for (Window* child : children) {
    if (Alive(child)) DestroyTree(child);
  }
}

// Runs after DestroyTree. Timers are reported stopped and focus and capture cleared before
// WM_NCDESTROY, so the handler never sees its own window focused or capturing. The Window object
// stays in windows_, which is why alive can still be read later.
void InMemoryDialogHost::Release(Window* window) {
  // WM_NCDESTROY goes to the children first, the window last.
  std::vector<Window*> children = window->children;
  for (Window* child : children) {
    if (Alive(child)) Release(child);
  }
  for (auto it = window->timers.begin(); it != window->timers.end(); ++it) {
    OnTimerChanged(window, it->first, false, 0);
  }
  window->timers.clear();
  if (focus_ == window) focus_ = nullptr;
  if (capture_ == window) capture_ = nullptr;
  SendMessage(window, WM_NCDESTROY, 0, 0);
  OnWindowDestroyed(window);
  window->alive = false;
  live_.erase(window);
  window->paintDc.reset();
  if (window->parent != nullptr) {
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
}

// Hides first, then sends WM_DESTROY top-down and WM_NCDESTROY bottom-up. The second Alive check
// covers a WM_DESTROY handler that already destroyed this window.
bool InMemoryDialogHost::DestroyWindow(Hwnd window) {
  if (!Alive(window)) return false;
  if (window->visible) {
    window->visible = false;
    OnWindowChanged(window);
  }
  DestroyTree(window);
  if (Alive(window)) Release(window);
  return true;
}

// Searches direct children only and returns the first live control with the id, so with duplicate
// ids the earlier table entry wins; pages never match.
Hwnd InMemoryDialogHost::GetDlgItem(Hwnd dialog, int id) const {
  if (!Alive(dialog)) return nullptr;
  for (Window* child : dialog->children) {
    if (child->alive && !child->isDialog && child->id == id) return child;
  }
  return nullptr;
}

int InMemoryDialogHost::GetDlgCtrlID(Hwnd window) const { return Alive(window) ? window->id : 0; }

Hwnd InMemoryDialogHost::GetParent(Hwnd window) const { return Alive(window) ? window->parent : nullptr; }

// For a dialog, messageResult is reset to 0 before each call; a nonzero return means handled and
// the answer is the value stored with SetMessageResult. Example: a procedure that calls
// SetMessageResult(w, 1) for TCN_SELCHANGING and returns nonzero makes SelectTab see 1 and keep
// the old tab. A procedure that destroyed its dialog yields its own return value.
LRESULT InMemoryDialogHost::SendMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Alive(window)) return 0;
  if (window->isDialog) {
    if (window->dialogProc == nullptr) return 0;
    window->messageResult = 0;
    intptr_t handled = window->dialogProc(window, message, wParam, lParam);
    // A dialog procedure answers a control-colour message with the brush itself.
    if (message == WM_CTLCOLORBTN) return handled;
    if (handled == 0) return 0;
    return Alive(window) ? window->messageResult : handled;
  }
  // A control without a subclass falls to DefWindowProc, which ignores everything; built-in
  // control behaviour lives in the action methods.
  if (window->windowProc != nullptr) return window->windowProc(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

// Answers 0 to every message.
LRESULT InMemoryDialogHost::DefWindowProc(Hwnd, UINT, WPARAM, LPARAM) { return 0; }

LPARAM InMemoryDialogHost::GetDialogUserData(Hwnd dialog) const { return Alive(dialog) ? dialog->dialogUserData : 0; }
void InMemoryDialogHost::SetDialogUserData(Hwnd dialog, LPARAM value) {
  if (Alive(dialog)) dialog->dialogUserData = value;
}
// Meaningful only while SendMessage is delivering to this dialog, since SendMessage clears it
// before each call.
void InMemoryDialogHost::SetMessageResult(Hwnd dialog, LRESULT value) {
  if (Alive(dialog)) dialog->messageResult = value;
}
LPARAM InMemoryDialogHost::GetWindowUserData(Hwnd window) const { return Alive(window) ? window->windowUserData : 0; }
void InMemoryDialogHost::SetWindowUserData(Hwnd window, LPARAM value) {
  if (Alive(window)) window->windowUserData = value;
}

// Returns the previous procedure so a subclass can chain to it through CallWindowProc.
WindowProc InMemoryDialogHost::SetWindowProc(Hwnd window, WindowProc proc) {
  if (!Alive(window)) return nullptr;
  WindowProc previous = window->windowProc;
  window->windowProc = proc;
  OnWindowChanged(window);
  return previous;
}

// A null previous procedure falls through to DefWindowProc.
LRESULT InMemoryDialogHost::CallWindowProc(WindowProc previous, Hwnd window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (!Alive(window)) return 0;
  if (previous != nullptr) return previous(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

uint32_t InMemoryDialogHost::GetStyle(Hwnd window) const { return Alive(window) ? window->style : 0; }
// Stores the style directly; unlike SetExStyle it sends no WM_STYLECHANGING.
void InMemoryDialogHost::SetStyle(Hwnd window, uint32_t style) {
  if (!Alive(window)) return;
  window->style = style;
  OnWindowChanged(window);
}
uint32_t InMemoryDialogHost::GetExStyle(Hwnd window) const { return Alive(window) ? window->exStyle : 0; }
// A WM_STYLECHANGING handler may rewrite styleNew, and the value it leaves is what gets stored.
// Example: a handler that clears WS_EX_CONTROLPARENT from styleNew keeps the window from gaining
// it.
void InMemoryDialogHost::SetExStyle(Hwnd window, uint32_t exStyle) {
  if (!Alive(window)) return;
  STYLESTRUCT change{window->exStyle, exStyle};
  SendMessage(window, WM_STYLECHANGING, static_cast<WPARAM>(static_cast<intptr_t>(GWL_EXSTYLE)),
              reinterpret_cast<LPARAM>(&change));
  if (Alive(window)) window->exStyle = change.styleNew;
}

// Replaces the whole text; a dialog's text is its title.
bool InMemoryDialogHost::SetWindowText(Hwnd window, std::string_view text) {
  if (!Alive(window)) return false;
  window->text.assign(text);
  OnWindowChanged(window);
  // An edit reports every change of its text, also one made by code.
  if (!window->isDialog && window->kind == ControlKind::Edit) NotifyParent(window, EN_CHANGE);
  return true;
}

std::string InMemoryDialogHost::GetWindowText(Hwnd window) const { return Alive(window) ? window->text : std::string(); }

// Returns whether the window was disabled before, as the desktop API does. Example: enabling a
// disabled window returns true.
bool InMemoryDialogHost::EnableWindow(Hwnd window, bool enable) {
  if (!Alive(window)) return false;
  bool wasDisabled = !window->enabled;
  window->enabled = enable;
  OnWindowChanged(window);
  return wasDisabled;
}
bool InMemoryDialogHost::IsWindowEnabled(Hwnd window) const { return Alive(window) && window->enabled; }

// Any command except SW_HIDE shows the window. Showing marks it invalid, but pixels change only on
// UpdateWindow or Paint. Returns the previous visible flag.
bool InMemoryDialogHost::ShowWindow(Hwnd window, int command) {
  if (!Alive(window)) return false;
  bool wasVisible = window->visible;
  window->visible = command != SW_HIDE;
  if (window->visible) window->invalid = true;
  OnWindowChanged(window);
  return wasVisible;
}
// Visible only when the window and every ancestor are visible; a control of a hidden page reports
// false.
bool InMemoryDialogHost::IsWindowVisible(Hwnd window) const {
  if (!Alive(window)) return false;
  for (const Window* w = window; w != nullptr; w = w->parent) {
    if (!w->visible) return false;
  }
  return true;
}
// Only reports whether the window exists; no ordering is kept.
bool InMemoryDialogHost::SetForegroundWindow(Hwnd window) { return Alive(window); }

// rect is relative to the parent's client area (screen for top-level), so the origin is converted
// through the parent chain. Example: a dialog at (100, 100) with a control at {100, 30, 160, 52}
// gives {200, 130, 260, 152}.
bool InMemoryDialogHost::GetWindowRect(Hwnd window, Rect* screenRect) const {
  if (!Alive(window) || screenRect == nullptr) return false;
  Point origin{window->rect.left, window->rect.top};
  if (window->parent != nullptr) ClientToScreen(window->parent, &origin);
  *screenRect = {origin.x, origin.y, origin.x + window->rect.Width(), origin.y + window->rect.Height()};
  return true;
}

// There is no non-client area, so the client rect is the window's full size.
bool InMemoryDialogHost::GetClientRect(Hwnd window, Rect* rect) const {
  if (!Alive(window) || rect == nullptr) return false;
  *rect = {0, 0, window->rect.Width(), window->rect.Height()};
  return true;
}

// Adds the left and top of the window and each ancestor. Example: point (5, 5) in a control at
// (100, 30) of a dialog at (100, 100) becomes (205, 135).
bool InMemoryDialogHost::ClientToScreen(Hwnd window, Point* point) const {
  if (!Alive(window) || point == nullptr) return false;
  for (const Window* w = window; w != nullptr; w = w->parent) {
    point->x += w->rect.left;
    point->y += w->rect.top;
  }
  return true;
}

// Exact inverse of ClientToScreen: subtracts the same offsets along the parent chain.
bool InMemoryDialogHost::ScreenToClient(Hwnd window, Point* point) const {
  if (!Alive(window) || point == nullptr) return false;
  for (const Window* w = window; w != nullptr; w = w->parent) {
    point->x -= w->rect.left;
    point->y -= w->rect.top;
  }
  return true;
}

// Negative sizes are clamped to 0. Example: (10, 10, -5, 20) gives {10, 10, 10, 30}.
bool InMemoryDialogHost::MoveWindow(Hwnd window, int x, int y, int width, int height, bool repaint) {
  if (!Alive(window)) return false;
  window->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
  if (repaint) window->invalid = true;
  OnWindowChanged(window);
  return true;
}

// The rect and erase flag are ignored; the whole window is marked invalid.
bool InMemoryDialogHost::InvalidateRect(Hwnd window, const Rect*, bool) {
  if (!Alive(window)) return false;
  window->invalid = true;
  OnWindowChanged(window);
  return true;
}

// Paints only a window marked invalid; a valid window is left as it is.
bool InMemoryDialogHost::UpdateWindow(Hwnd window) {
  if (!Alive(window)) return false;
  if (window->invalid) Paint(window);
  return true;
}

// The buffer holds width times height pixels in rows, stride width*4 bytes, and is refilled with
// the face colour on every paint, so each paint starts from a blank face. A zero or negative size
// gives an empty buffer. The new RasterDc replaces the previous one.
gdi::Dc* InMemoryDialogHost::PaintingDc(Window* window) {
  int width = window->rect.Width();
  int height = window->rect.Height();
  size_t count = static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height));
  if (window->pixels.size() != count) window->pixels.assign(count, kFacePixel);
  std::fill(window->pixels.begin(), window->pixels.end(), kFacePixel);
  window->paintDc = std::make_unique<gdi::RasterDc>(reinterpret_cast<uint8_t*>(window->pixels.data()),
                                                    std::max(0, width), std::max(0, height), std::max(0, width) * 4);
  return window->paintDc.get();
}

// Order: tab items via WM_DRAWITEM to the parent, then the button background via WM_CTLCOLORBTN,
// then WM_PAINT to the window itself, so a subclass draws over both. painting is what lets
// BeginPaint hand out the dc during these messages.
void InMemoryDialogHost::DeliverPaint(Window* window, gdi::Dc* dc) {
  window->painting = true;
  window->paintTaken = false;
  if (!window->isDialog && window->kind == ControlKind::Tab) DrawTabItems(window, dc);
  if (!window->isDialog && IsPushButtonKind(window->kind)) EraseButton(window, dc);
  if (!Alive(window)) return;
  SendMessage(window, WM_PAINT, 0, 0);
  if (Alive(window)) {
    window->painting = false;
    window->invalid = false;
  }
}

// The scope holds back tasks posted by paint handlers until the paint is done.
void InMemoryDialogHost::Paint(Hwnd window) {
  ActionScope scope(*this);
  if (!Alive(window)) return;
  gdi::Dc* dc = PaintingDc(window);
  DeliverPaint(window, dc);
}

// The parent's answer is a gdi::Brush pointer; only a solid brush fills the button. A zero answer
// leaves the face colour PaintingDc laid down.
void InMemoryDialogHost::EraseButton(Window* button, gdi::Dc* dc) {
  // The parent chooses the button's background, as a desktop button asks its parent
  // before it paints.
  if (button->parent == nullptr) return;
  const LRESULT answer =
      SendMessage(button->parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button));
  if (answer == 0 || !Alive(button)) return;
  const auto* brush = reinterpret_cast<const gdi::Brush*>(answer);
  if (brush->style == gdi::BrushStyle::Solid) dc->FillRect({0, 0, button->rect.Width(), button->rect.Height()}, brush->color);
}

// Sends one WM_DRAWITEM per item in index order and stops early if a handler destroys the tab. The
// reported background matches the face colour the buffer was filled with.
void InMemoryDialogHost::DrawTabItems(Window* tab, gdi::Dc* dc) {
  Window* parent = tab->parent;
  if (parent == nullptr) return;
  // The items are drawn on a white background colour, text without a box.
  dc->SetBkColor(gdi::Rgb(0xFF, 0xFF, 0xFF));
  dc->SetBkMode(gdi::BkMode::Transparent);
  for (size_t i = 0; i < tab->tabItems.size() && Alive(tab); ++i) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_TAB;
    item.CtlID = static_cast<UINT>(tab->id);
    item.itemID = static_cast<UINT>(i);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = static_cast<int>(i) == tab->curSel ? ODS_SELECTED : 0;
    item.hwndItem = tab;
    item.hDC = dc;
    TabGetItemRect(tab, static_cast<int>(i), &item.rcItem);
    item.background = gdi::Rgb(0xF0, 0xF0, 0xF0);
    SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(tab->id), reinterpret_cast<LPARAM>(&item));
  }
}

// Checks only the owning host, not liveness, so a destroyed window's last buffer stays readable; a
// null or foreign handle gives an empty vector.
const std::vector<uint32_t>& InMemoryDialogHost::Pixels(Hwnd window) const {
  static const std::vector<uint32_t> kNone;
  return window != nullptr && window->host == this ? window->pixels : kNone;
}

// Hands out the dc only while DeliverPaint is delivering to this window; a call outside a paint
// returns null. rcPaint always covers the whole client area.
gdi::Dc* InMemoryDialogHost::BeginPaint(Hwnd window, PAINTSTRUCT* paint) {
  if (!Alive(window) || !window->painting || window->paintDc == nullptr) return nullptr;
  window->paintTaken = true;
  if (paint != nullptr) {
    paint->hdc = window->paintDc.get();
    paint->rcPaint = {0, 0, window->rect.Width(), window->rect.Height()};
  }
  return window->paintDc.get();
}

// Does nothing: the dc lives until the next paint or Release.
void InMemoryDialogHost::EndPaint(Hwnd, const PAINTSTRUCT*) {}

// Nearest-neighbour scaling of a 32-bit source into the painted window's buffer, clipped to the
// surface, with the top byte masked off. Example: source width 2 into dst width 4 from x 0 picks
// columns 0, 0, 1, 1. The target is found by comparing dcs, so only a dc from PaintingDc works.
void InMemoryDialogHost::StretchPixels(gdi::Dc* dc, const Rect& dst, const uint32_t* pixels, int width, int height,
                                       int strideBytes) {
  if (dc == nullptr || pixels == nullptr || width <= 0 || height <= 0 || strideBytes < width * 4) return;
  // Find the window whose paint this is: the device contexts are the host's own.
  Window* target = nullptr;
  for (const auto& w : windows_) {
    if (w->alive && w->paintDc.get() == dc) {
      target = w.get();
      break;
    }
  }
  if (target == nullptr) return;
  int surfaceW = target->rect.Width();
  int surfaceH = target->rect.Height();
  // A window resized since its paint has a buffer of the old size, and the copy is then skipped.
  if (target->pixels.size() != static_cast<size_t>(std::max(0, surfaceW)) * static_cast<size_t>(std::max(0, surfaceH)))
    return;
  int dstW = dst.Width();
  int dstH = dst.Height();
  if (dstW <= 0 || dstH <= 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  for (int y = std::max(0, dst.top); y < std::min(surfaceH, dst.bottom); ++y) {
    int sy = static_cast<int>(static_cast<int64_t>(y - dst.top) * height / dstH);
    const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(sy) * static_cast<size_t>(strideBytes));
    for (int x = std::max(0, dst.left); x < std::min(surfaceW, dst.right); ++x) {
      int sx = static_cast<int>(static_cast<int64_t>(x - dst.left) * width / dstW);
      target->pixels[static_cast<size_t>(y) * static_cast<size_t>(surfaceW) + static_cast<size_t>(x)] =
          row[sx] & 0x00FFFFFF;
    }
  }
}

int InMemoryDialogHost::GetCheck(Hwnd button) const { return Alive(button) ? button->check : 0; }
// Sets the state without BN_CLICKED, unlike Click.
void InMemoryDialogHost::SetCheck(Hwnd button, int state) {
  if (!Alive(button)) return;
  button->check = state;
  OnWindowChanged(button);
}

// A maximum below the minimum is raised to it and the position clamped. Example: range (10, 5)
// leaves min 10, max 10, position 10.
void InMemoryDialogHost::SetTrackbarRange(Hwnd trackbar, int minimum, int maximum) {
  if (!Alive(trackbar)) return;
  trackbar->trackMin = minimum;
  trackbar->trackMax = std::max(minimum, maximum);
  trackbar->trackPos = std::clamp(trackbar->trackPos, trackbar->trackMin, trackbar->trackMax);
  OnWindowChanged(trackbar);
}
int InMemoryDialogHost::GetTrackbarMin(Hwnd trackbar) const { return Alive(trackbar) ? trackbar->trackMin : 0; }
int InMemoryDialogHost::GetTrackbarMax(Hwnd trackbar) const { return Alive(trackbar) ? trackbar->trackMax : 0; }
// Clamps into the range and sends no WM_HSCROLL, unlike the drag and step actions.
void InMemoryDialogHost::SetTrackbarPos(Hwnd trackbar, int position) {
  if (!Alive(trackbar)) return;
  trackbar->trackPos = std::clamp(position, trackbar->trackMin, trackbar->trackMax);
  OnWindowChanged(trackbar);
}
int InMemoryDialogHost::GetTrackbarPos(Hwnd trackbar) const { return Alive(trackbar) ? trackbar->trackPos : -1; }

// Clears items and selection; no CBN_SELCHANGE, since only the user's pick notifies.
void InMemoryDialogHost::ComboResetContent(Hwnd combo) {
  if (!Alive(combo)) return;
  combo->comboItems.clear();
  combo->curSel = -1;
  OnWindowChanged(combo);
}
// Appends with item data 0; items are never sorted, so the result is always the last index.
int InMemoryDialogHost::ComboAddString(Hwnd combo, std::string_view text) {
  if (!Alive(combo)) return -1;
  combo->comboItems.push_back({std::string(text), 0});
  OnWindowChanged(combo);
  return static_cast<int>(combo->comboItems.size()) - 1;
}
bool InMemoryDialogHost::ComboSetItemData(Hwnd combo, int index, intptr_t data) {
  if (!Alive(combo) || index < 0 || index >= static_cast<int>(combo->comboItems.size())) return false;
  combo->comboItems[static_cast<size_t>(index)].data = data;
  return true;
}
intptr_t InMemoryDialogHost::ComboGetItemData(Hwnd combo, int index) const {
  if (!Alive(combo) || index < 0 || index >= static_cast<int>(combo->comboItems.size())) return -1;
  return combo->comboItems[static_cast<size_t>(index)].data;
}
// An out-of-range index clears the selection and returns -1; code changes never send
// CBN_SELCHANGE.
int InMemoryDialogHost::ComboSetCurSel(Hwnd combo, int index) {
  if (!Alive(combo)) return -1;
  bool valid = index >= 0 && index < static_cast<int>(combo->comboItems.size());
  combo->curSel = valid ? index : -1;
  OnWindowChanged(combo);
  return valid ? index : -1;
}
int InMemoryDialogHost::ComboGetCurSel(Hwnd combo) const { return Alive(combo) ? combo->curSel : -1; }
int InMemoryDialogHost::ComboGetCount(Hwnd combo) const {
  return Alive(combo) ? static_cast<int>(combo->comboItems.size()) : -1;
}
std::string InMemoryDialogHost::ComboGetItemText(Hwnd combo, int index) const {
  if (!Alive(combo) || index < 0 || index >= static_cast<int>(combo->comboItems.size())) return {};
  return combo->comboItems[static_cast<size_t>(index)].text;
}

// An index past the end appends. Example: with two items, index 7 inserts at 2 and returns 2. The
// first item inserted into an empty strip becomes selected.
int InMemoryDialogHost::TabInsertItem(Hwnd tab, int index, std::string_view text) {
  if (!Alive(tab) || index < 0) return -1;
  size_t at = std::min(static_cast<size_t>(index), tab->tabItems.size());
  tab->tabItems.insert(tab->tabItems.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
  if (tab->curSel < 0) tab->curSel = 0;
  tab->invalid = true;
  OnWindowChanged(tab);
  return static_cast<int>(at);
}
bool InMemoryDialogHost::TabDeleteAllItems(Hwnd tab) {
  if (!Alive(tab)) return false;
  tab->tabItems.clear();
  tab->curSel = -1;
  OnWindowChanged(tab);
  return true;
}
int InMemoryDialogHost::TabGetItemCount(Hwnd tab) const {
  return Alive(tab) ? static_cast<int>(tab->tabItems.size()) : 0;
}
// Returns the previous selection; an out-of-range index changes nothing and returns -1. No
// WM_NOTIFY is sent.
int InMemoryDialogHost::TabSetCurSel(Hwnd tab, int index) {
  if (!Alive(tab)) return -1;
  int previous = tab->curSel;
  if (index < 0 || index >= static_cast<int>(tab->tabItems.size())) return -1;
  tab->curSel = index;
  tab->invalid = true;
  OnWindowChanged(tab);
  return previous;
}
int InMemoryDialogHost::TabGetCurSel(Hwnd tab) const { return Alive(tab) ? tab->curSel : -1; }
void InMemoryDialogHost::TabSetItemSize(Hwnd tab, int width, int height) {
  if (!Alive(tab)) return;
  tab->tabItemWidth = width;
  tab->tabItemHeight = height;
  OnWindowChanged(tab);
}
// tabItemWidth is each item's step down the strip and tabItemHeight the strip's width. Example:
// width 30, height 100 gives item 2 the rect {0, 60, 100, 90}.
bool InMemoryDialogHost::TabGetItemRect(Hwnd tab, int index, Rect* rect) const {
  if (!Alive(tab) || rect == nullptr || index < 0 || index >= static_cast<int>(tab->tabItems.size())) return false;
  // Vertical strip: items stacked down the left edge; `height` is the strip's width.
  *rect = {0, index * tab->tabItemWidth, tab->tabItemHeight, (index + 1) * tab->tabItemWidth};
  return true;
}

void InMemoryDialogHost::SetIpAddress(Hwnd field, uint32_t hostOrderAddress) {
  if (!Alive(field)) return;
  field->ipAddress = hostOrderAddress;
  field->text = std::to_string(hostOrderAddress >> 24) + "." + std::to_string((hostOrderAddress >> 16) & 0xFF) + "." +
                std::to_string((hostOrderAddress >> 8) & 0xFF) + "." + std::to_string(hostOrderAddress & 0xFF);
  OnWindowChanged(field);
}
uint32_t InMemoryDialogHost::GetIpAddress(Hwnd field) const { return Alive(field) ? field->ipAddress : 0; }

// Setting an existing id replaces its interval. Timers never fire by themselves; FireTimer
// delivers WM_TIMER.
bool InMemoryDialogHost::SetTimer(Hwnd window, uintptr_t id, unsigned intervalMs) {
  if (!Alive(window)) return false;
  window->timers[id] = intervalMs;
  OnTimerChanged(window, id, true, intervalMs);
  return true;
}
// An id that is not set returns false and reaches no hook.
bool InMemoryDialogHost::KillTimer(Hwnd window, uintptr_t id) {
  if (!Alive(window)) return false;
  if (window->timers.erase(id) == 0) return false;
  OnTimerChanged(window, id, false, 0);
  return true;
}
const std::map<uintptr_t, unsigned>& InMemoryDialogHost::Timers(Hwnd window) const {
  static const std::map<uintptr_t, unsigned> kNone;
  return Alive(window) ? window->timers : kNone;
}

// Null clears focus; a dead window is ignored and the current focus returned. focus_ changes
// before the notifications, and EN_SETFOCUS goes out only if focus is still on the window after
// the EN_KILLFOCUS handler, which may move it. Only edits notify.
Hwnd InMemoryDialogHost::SetFocus(Hwnd window) {
  Window* previous = focus_;
  if (window != nullptr && !Alive(window)) return previous;
  if (previous == window) return previous;
  focus_ = window;
  if (previous != nullptr && Alive(previous) && !previous->isDialog && previous->kind == ControlKind::Edit) {
    NotifyParent(previous, EN_KILLFOCUS);
  }
  if (window != nullptr && Alive(window) && focus_ == window && !window->isDialog && window->kind == ControlKind::Edit) {
    NotifyParent(window, EN_SETFOCUS);
  }
  return previous;
}
Hwnd InMemoryDialogHost::GetFocus() const { return focus_ != nullptr && focus_->alive ? focus_ : nullptr; }

// A dead window clears the capture; the previous capture is returned.
Hwnd InMemoryDialogHost::SetCapture(Hwnd window) {
  Window* previous = capture_;
  capture_ = Alive(window) ? window : nullptr;
  return previous;
}
bool InMemoryDialogHost::ReleaseCapture() {
  capture_ = nullptr;
  return true;
}
// Stores the flags and ignores the hover time; MouseHover and MouseLeave deliver only while their
// flag is set.
bool InMemoryDialogHost::TrackMouseEvent(Hwnd window, uint32_t flags, unsigned) {
  if (!Alive(window)) return false;
  window->trackMouseFlags = flags;
  return true;
}
void InMemoryDialogHost::SetCursor(Hwnd window, CursorShape shape) {
  if (!Alive(window)) return;
  window->cursor = shape;
  OnWindowChanged(window);
}

// Answers come from the queue in order; an empty queue or a nullopt answer acts as Cancel. The
// initial colour and custom colours are not read.
bool InMemoryDialogHost::ChooseColor(Hwnd, COLORREF* color, COLORREF*) {
  if (colorAnswers_.empty()) return false;
  std::optional<COLORREF> answer = colorAnswers_.front();
  colorAnswers_.pop_front();
  if (!answer) return false;
  if (color != nullptr) *color = *answer;
  return true;
}

// The question, including the initial path, is recorded before answering, also when no answer is
// queued.
bool InMemoryDialogHost::GetFileName(Hwnd, bool open, const std::vector<FileFilter>& filters, std::string* path) {
  lastFileQuestion_ = {open, filters, path != nullptr ? *path : std::string()};
  if (fileAnswers_.empty()) return false;
  std::optional<std::string> answer = fileAnswers_.front();
  fileAnswers_.pop_front();
  if (!answer) return false;
  if (path != nullptr) *path = *answer;
  return true;
}

// The id goes in the low word and the code in the high word. Example: id -1 is sent as LOWORD
// 0xFFFF.
void InMemoryDialogHost::NotifyParent(Window* control, uint16_t code) {
  if (!Alive(control) || control->parent == nullptr) return;
  SendMessage(control->parent, WM_COMMAND, MAKEWPARAM(static_cast<uint32_t>(control->id), code),
              reinterpret_cast<LPARAM>(control));
}

// The position travels in the high word of wParam, as the thumb codes expect.
void InMemoryDialogHost::SendHScroll(Window* trackbar, uint16_t code, int position) {
  if (!Alive(trackbar) || trackbar->parent == nullptr) return;
  SendMessage(trackbar->parent, WM_HSCROLL, MAKEWPARAM(code, static_cast<uint32_t>(position)),
              reinterpret_cast<LPARAM>(trackbar));
}

// Disabled controls and non-buttons are ignored. Focus moves first, which may send EN_KILLFOCUS to
// an edit, then the state changes, then BN_CLICKED. A push button only notifies; a radio in group
// 0 clears no siblings.
void InMemoryDialogHost::Click(Hwnd control) {
  ActionScope scope(*this);
  if (!Alive(control) || !control->enabled || control->isDialog || !IsButtonKind(control->kind)) return;
  SetFocus(control);
  if (!Alive(control)) return;
  if (control->kind == ControlKind::CheckBox) {
    control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    OnWindowChanged(control);
  } else if (control->kind == ControlKind::Radio) {
    if (control->parent != nullptr && control->group != 0) {
      for (Window* sibling : control->parent->children) {
        if (sibling != control && sibling->alive && sibling->kind == ControlKind::Radio &&
            sibling->group == control->group && sibling->check != BST_UNCHECKED) {
          sibling->check = BST_UNCHECKED;
          OnWindowChanged(sibling);
        }
      }
    }
    control->check = BST_CHECKED;
    OnWindowChanged(control);
  }
  NotifyParent(control, BN_CLICKED);
}

// Replaces the whole text rather than appending, and sends EN_CHANGE even when the text stays the
// same.
void InMemoryDialogHost::TypeText(Hwnd edit, std::string_view text) {
  ActionScope scope(*this);
  if (!Alive(edit) || !edit->enabled || edit->isDialog || edit->kind != ControlKind::Edit) return;
  SetFocus(edit);
  if (!Alive(edit)) return;
  std::string accepted(text);
  // Example: typing "12a3" into an ES_NUMBER edit leaves "123".
  if ((edit->style & ES_NUMBER) != 0) {
    // A digits-only edit refuses other characters as they are typed.
    accepted.erase(std::remove_if(accepted.begin(), accepted.end(), [](char c) { return c < '0' || c > '9'; }),
                   accepted.end());
  }
  edit->text = accepted;
  OnWindowChanged(edit);
  NotifyParent(edit, EN_CHANGE);
}

// Moves focus as a user would; disabled controls are skipped.
void InMemoryDialogHost::Focus(Hwnd control) {
  ActionScope scope(*this);
  if (!Alive(control) || !control->enabled) return;
  SetFocus(control);
}

// The first call of a drag takes focus; every call clamps and sends TB_THUMBTRACK. Example: range
// 0 to 100 and position 150 store 100 and send MAKEWPARAM(TB_THUMBTRACK, 100).
void InMemoryDialogHost::DragTrackbar(Hwnd trackbar, int position) {
  ActionScope scope(*this);
  if (!Alive(trackbar) || !trackbar->enabled || trackbar->kind != ControlKind::Trackbar) return;
  if (!trackbar->trackDragging) {
    SetFocus(trackbar);
    if (!Alive(trackbar)) return;
    trackbar->trackDragging = true;
  }
  trackbar->trackPos = std::clamp(position, trackbar->trackMin, trackbar->trackMax);
  OnWindowChanged(trackbar);
  SendHScroll(trackbar, TB_THUMBTRACK, trackbar->trackPos);
}

// Does nothing unless a drag is in progress; otherwise sends TB_THUMBPOSITION with the final
// position, then TB_ENDTRACK.
void InMemoryDialogHost::ReleaseTrackbar(Hwnd trackbar) {
  ActionScope scope(*this);
  if (!Alive(trackbar) || trackbar->kind != ControlKind::Trackbar || !trackbar->trackDragging) return;
  trackbar->trackDragging = false;
  SendHScroll(trackbar, TB_THUMBPOSITION, trackbar->trackPos);
  SendHScroll(trackbar, TB_ENDTRACK, 0);
}

// The caller picks the code (line or page) and the new position; the high word is 0 because only
// the thumb codes carry a position.
void InMemoryDialogHost::StepTrackbar(Hwnd trackbar, uint16_t code, int newPosition) {
  ActionScope scope(*this);
  if (!Alive(trackbar) || !trackbar->enabled || trackbar->kind != ControlKind::Trackbar) return;
  SetFocus(trackbar);
  if (!Alive(trackbar)) return;
  trackbar->trackPos = std::clamp(newPosition, trackbar->trackMin, trackbar->trackMax);
  OnWindowChanged(trackbar);
  SendHScroll(trackbar, code, 0);
  SendHScroll(trackbar, TB_ENDTRACK, 0);
}

// An out-of-range index is ignored entirely; picking the current item still sends CBN_SELCHANGE.
void InMemoryDialogHost::SelectComboItem(Hwnd combo, int index) {
  ActionScope scope(*this);
  if (!Alive(combo) || !combo->enabled || combo->kind != ControlKind::ComboBox) return;
  if (index < 0 || index >= static_cast<int>(combo->comboItems.size())) return;
  SetFocus(combo);
  if (!Alive(combo)) return;
  combo->curSel = index;
  OnWindowChanged(combo);
  NotifyParent(combo, CBN_SELCHANGE);
}

// The parent may refuse the change by answering TCN_SELCHANGING with nonzero, set through
// SetMessageResult. Picking the current tab does nothing.
void InMemoryDialogHost::SelectTab(Hwnd tab, int index) {
  ActionScope scope(*this);
  if (!Alive(tab) || !tab->enabled || tab->kind != ControlKind::Tab || tab->parent == nullptr) return;
  if (index < 0 || index >= static_cast<int>(tab->tabItems.size()) || index == tab->curSel) return;
  NMHDR header{tab, static_cast<uintptr_t>(tab->id), TCN_SELCHANGING};
  if (SendMessage(tab->parent, WM_NOTIFY, static_cast<WPARAM>(tab->id), reinterpret_cast<LPARAM>(&header)) != 0)
    return;
  if (!Alive(tab)) return;
  tab->curSel = index;
  tab->invalid = true;
  OnWindowChanged(tab);
  header.code = TCN_SELCHANGE;
  SendMessage(tab->parent, WM_NOTIFY, static_cast<WPARAM>(tab->id), reinterpret_cast<LPARAM>(&header));
}

// Sends IDOK even when the dialog has no OK control, with a null lParam then.
void InMemoryDialogHost::PressEnter(Hwnd dialog) {
  ActionScope scope(*this);
  if (!Alive(dialog) || !dialog->isDialog) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void InMemoryDialogHost::PressEscape(Hwnd dialog) {
  ActionScope scope(*this);
  if (!Alive(dialog) || !dialog->isDialog) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

// Sends WM_CLOSE only; whether the dialog ends is up to its procedure.
void InMemoryDialogHost::CloseBox(Hwnd dialog) {
  ActionScope scope(*this);
  if (!Alive(dialog) || !dialog->isDialog) return;
  SendMessage(dialog, WM_CLOSE, 0, 0);
}

// Only a timer currently set delivers WM_TIMER; the timer stays set afterwards.
bool InMemoryDialogHost::FireTimer(Hwnd window, uintptr_t id) {
  ActionScope scope(*this);
  if (!Alive(window) || window->timers.count(id) == 0) return false;
  SendMessage(window, WM_TIMER, id, 0);
  return true;
}

// With capture the captured window gets the move in its own client pixels. Example: (5, 5) in a
// control at (100, 30) of a captured dialog at (100, 100) becomes (105, 35).
void InMemoryDialogHost::MouseMove(Hwnd window, int x, int y, WPARAM keys) {
  ActionScope scope(*this);
  Window* target = capture_ != nullptr && Alive(capture_) ? capture_ : window;
  if (!Alive(target)) return;
  if (target != window && Alive(window)) {
    // The captured window sees the point in its own client pixels.
    Point p{x, y};
    ClientToScreen(window, &p);
    ScreenToClient(target, &p);
    x = p.x;
    y = p.y;
  }
  SendMessage(target, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
}

// Goes to the given window only, without capture redirection, and only when it is enabled.
void InMemoryDialogHost::MouseDown(Hwnd window, int x, int y) {
  ActionScope scope(*this);
  if (!Alive(window) || !window->enabled) return;
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

// With capture set, the capturing window receives the release.
void InMemoryDialogHost::MouseUp(Hwnd window, int x, int y) {
  ActionScope scope(*this);
  Window* target = capture_ != nullptr && Alive(capture_) ? capture_ : window;
  if (!Alive(target)) return;
  SendMessage(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Hover is one-shot: the flag is cleared, so another WM_MOUSEHOVER needs a new TrackMouseEvent.
void InMemoryDialogHost::MouseHover(Hwnd window, int x, int y) {
  ActionScope scope(*this);
  if (!Alive(window) || (window->trackMouseFlags & TME_HOVER) == 0) return;
  window->trackMouseFlags &= ~TME_HOVER;
  SendMessage(window, WM_MOUSEHOVER, 0, MAKELPARAM(x, y));
}

// Clears every tracking flag, ending hover tracking too.
void InMemoryDialogHost::MouseLeave(Hwnd window) {
  ActionScope scope(*this);
  if (!Alive(window) || (window->trackMouseFlags & TME_LEAVE) == 0) return;
  window->trackMouseFlags = 0;
  SendMessage(window, WM_MOUSELEAVE, 0, 0);
}

void InMemoryDialogHost::Post(std::function<void()> task) {
  // Outside every user action nothing runs under the task's feet.
  if (actionDepth_ == 0) {
    task();
    return;
  }
  posted_.push_back(std::move(task));
}

// Runs the task inline on the caller's thread.
void InMemoryDialogHost::RunOnHostThread(const std::function<void()>& task) { task(); }

// Compares the caller's thread with owner_.
bool InMemoryDialogHost::IsHostThread() const { return std::this_thread::get_id() == owner_; }

// FIFO; each task is popped before it runs, so a task whose own action drains the queue leaves
// nothing to run twice.
void InMemoryDialogHost::RunPosted() {
  while (!posted_.empty()) {
    auto task = std::move(posted_.front());
    posted_.pop_front();
    task();
  }
}

// Scripts, colours and file answers are each consumed front first, one per modal dialog or
// question.
void InMemoryDialogHost::QueueModalScript(std::function<void(InMemoryDialogHost&, Hwnd)> script) {
  modalScripts_.push_back(std::move(script));
}
void InMemoryDialogHost::QueueColorAnswer(std::optional<COLORREF> answer) { colorAnswers_.push_back(answer); }
void InMemoryDialogHost::QueueFileAnswer(std::optional<std::string> answer) { fileAnswers_.push_back(std::move(answer)); }

// Live dialogs without a parent in creation order, including a modal dialog while its script runs.
std::vector<Hwnd> InMemoryDialogHost::TopLevelWindows() const {
  std::vector<Hwnd> result;
  for (const auto& w : windows_) {
    if (w->alive && w->isDialog && w->parent == nullptr) result.push_back(w.get());
  }
  return result;
}

// Empty hooks: a subclass that shows windows overrides them to follow creation, destruction,
// changes and timers.
void InMemoryDialogHost::OnWindowCreated(Window*) {}
void InMemoryDialogHost::OnWindowDestroyed(Window*) {}
void InMemoryDialogHost::OnWindowChanged(Window*) {}
void InMemoryDialogHost::OnTimerChanged(Window*, uintptr_t, bool, unsigned) {}

}  // namespace qz::dialog
