/*
 * Shows the in-memory host's window records as Qt widgets. Each created record gets a widget of a
 * matching kind, and Sync copies record state onto that widget with its signals blocked; widget
 * signals and events come back through the User* methods, which change the records and send the
 * same notifications as the test-driving actions. Modal dialogs run a nested QEventLoop that
 * EndDialog or the dialog's destruction quits, timers become QTimers keyed by window and id, and
 * posted tasks go through the application's queued events. The InWidget guard counts how deep the
 * host is inside widget handling, so destruction defers deleting a widget while one may still be
 * running.
 */
#include "platform/dialog/qt/qt_dialog_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <thread>

#include "platform/gdi/qt/qpainter_dc.h"

namespace qz::dialog {

namespace {

// The value every pixel of a window's buffer gets before its paint, so areas the window does not
// draw keep it.
constexpr uint32_t kFacePixel = 0xFFF0F0F0;

// Any shape not listed here, the arrow included, becomes Qt's arrow cursor.
Qt::CursorShape ToQtCursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::SizeNS:
      return Qt::SizeVerCursor;
    case CursorShape::SizeWE:
      return Qt::SizeHorCursor;
    case CursorShape::SizeNWSE:
      return Qt::SizeFDiagCursor;
    case CursorShape::SizeNESW:
      return Qt::SizeBDiagCursor;
    case CursorShape::SizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Only the left button is reported: MK_LBUTTON while it is held, otherwise 0.
WPARAM KeysOf(Qt::MouseButtons buttons) { return (buttons & Qt::LeftButton) ? MK_LBUTTON : 0; }

// A widget of one window: paints through the window's procedure where the window
// paints itself, and hands the mouse to a window that took over its control.
template <class Base>
class HostWidget : public Base {
 public:
  // Mouse tracking delivers moves without a button held, which WM_MOUSEMOVE and the hover and
  // leave tracking of subclassed windows rely on.
  HostWidget(QtDialogHost* host, Window* window, QWidget* parent) : Base(parent), host_(host), window_(window) {
    this->setMouseTracking(true);
  }
  // Null once the host no longer has this window alive with a widget; every handler checks it,
  // because a widget can outlive its record until a deleteLater runs.
  Window* Live() const { return host_->Owns(window_) ? window_ : nullptr; }

 protected:
  // Every event runs inside an InWidget scope, so a window destroyed while the event is handled
  // has its widget deleted later rather than at once.
  bool event(QEvent* event) override {
    QtDialogHost::InWidget busy(*host_);
    return Base::event(event);
  }
  // Windows the host draws itself are shown from the pixels their WM_PAINT produced; when
  // PaintInto reports the paint was not the window's own, or the window went, the base widget
  // paints as usual.
  void paintEvent(QPaintEvent* event) override {
    Window* w = Live();
    if (w != nullptr && host_->Custom(w)) {
      QImage image;
      if (host_->PaintInto(w, &image)) {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
        return;
      }
    }
    Base::paintEvent(event);
  }
  // The window procedure sees the press before the base widget does, so a button's native click
  // still follows it.
  void mousePressEvent(QMouseEvent* event) override {
    Forward(WM_LBUTTONDOWN, event);
    Base::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    Forward(WM_LBUTTONUP, event);
    Base::mouseReleaseEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    Forward(WM_MOUSEMOVE, event);
    Base::mouseMoveEvent(event);
  }
  // WM_MOUSELEAVE goes only to subclassed windows that asked for TME_LEAVE.
  void leaveEvent(QEvent* event) override {
    Window* w = Live();
    if (w != nullptr && w->windowProc != nullptr && (w->trackMouseFlags & TME_LEAVE) != 0) {
      host_->UserMouse(w, WM_MOUSELEAVE, 0, 0, 0);
    }
    Base::leaveEvent(event);
  }
  // The base handles the focus first; then the records learn of it, so the focus notifications of
  // the records follow.
  void focusInEvent(QFocusEvent* event) override {
    Base::focusInEvent(event);
    if (Window* w = Live()) host_->UserFocused(w);
  }

 private:
  // Only windows with a subclass procedure get raw mouse messages. A press always reports
  // MK_LBUTTON; other messages report the buttons held at the event. Positions are widget-local,
  // which are the window's client pixels.
  void Forward(UINT message, QMouseEvent* event) {
    Window* w = Live();
    if (w == nullptr || w->windowProc == nullptr) return;
    QPoint p = event->position().toPoint();
    WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : KeysOf(event->buttons());
    host_->UserMouse(w, message, keys, p.x(), p.y());
  }

 protected:
  QtDialogHost* host_;
  Window* window_;
};

// A dialog or page: its close box and keys go to the dialog's procedure.
class DialogWidget : public HostWidget<QWidget> {
 public:
  using HostWidget<QWidget>::HostWidget;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The dialog decides (WM_CLOSE); a dialog that went or hid itself is closed, which
    // is also what lets the application quit with it open.
    if (Window* w = Live()) host_->UserClosed(w);
    // Live is checked again because the dialog's WM_CLOSE handling may have destroyed the window.
    if (Live() == nullptr || !isVisible()) {
      event->accept();
    } else {
      event->ignore();
    }
  }
  // Only a top-level dialog (no parent) treats Escape, Return and Enter as dialog keys; pages
  // inside it and all other keys go to the base widget.
  void keyPressEvent(QKeyEvent* event) override {
    Window* w = Live();
    if (w != nullptr && w->parent == nullptr &&
        (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      host_->UserKey(w, event->key() == Qt::Key_Escape);
      return;
    }
    HostWidget<QWidget>::keyPressEvent(event);
  }
};

// The vertical tab strip: items painted by the parent (WM_DRAWITEM), picked by a click.
class TabWidget : public HostWidget<QWidget> {
 public:
  using HostWidget<QWidget>::HostWidget;

 protected:
  // Hit-tests the press against each item rectangle from TabGetItemRect, including left and top
  // edges but not right and bottom; the first hit selects that tab. Presses on a disabled strip or
  // outside every item are dropped, and the base handler is never called.
  void mousePressEvent(QMouseEvent* event) override {
    Window* w = Live();
    if (w != nullptr && w->enabled) {
      QPoint p = event->position().toPoint();
      for (int i = 0; i < static_cast<int>(w->tabItems.size()); ++i) {
        Rect r{};
        if (host_->TabGetItemRect(w, i, &r) && p.x() >= r.left && p.x() < r.right && p.y() >= r.top &&
            p.y() < r.bottom) {
          host_->UserSelectedTab(w, i);
          return;
        }
      }
    }
  }
};

}  // namespace

// Passes false so this host never installs itself as the current host; MakeQtHost hands it out
// instead.
QtDialogHost::QtDialogHost() : InMemoryDialogHost(false) {}

// Only widgets without a parent are deleted, since Qt deletes child widgets with their parent and
// deleting them here as well would free them twice.
QtDialogHost::~QtDialogHost() {
  for (auto& [key, timer] : timers_) delete timer;
  timers_.clear();
  for (auto& [window, widget] : widgets_) {
    if (widget->parentWidget() == nullptr) delete widget;
  }
  widgets_.clear();
}

// True only for a live window that still has a widget; OnWindowDestroyed erases the widget entry
// as its first step.
bool QtDialogHost::Owns(Window* window) const { return IsWindow(window) && widgets_.count(window) != 0; }

// Windows painted from the host's own pixel buffer: dialogs, pictures, tab strips and every
// subclassed control; the rest keep Qt's native painting.
bool QtDialogHost::Custom(Window* window) const {
  if (window->isDialog) return true;
  return window->kind == ControlKind::Picture || window->kind == ControlKind::Tab || window->windowProc != nullptr;
}

QWidget* QtDialogHost::WidgetOf(Hwnd window) const {
  auto it = widgets_.find(window);
  return it == widgets_.end() ? nullptr : it->second;
}

// Builds the widget for one record under its parent's widget, a top-level dialog becoming a
// Qt::Dialog window. Each signal is connected to a User* method that captures the record pointer,
// and those methods check IsWindow before acting.
void QtDialogHost::OnWindowCreated(Window* window) {
  QWidget* parent = window->parent != nullptr ? WidgetOf(window->parent) : nullptr;
  QWidget* widget = nullptr;
  if (window->isDialog) {
    auto* dialog = new DialogWidget(this, window, parent);
    if (parent == nullptr) dialog->setWindowFlags(Qt::Dialog);
    dialog->setAutoFillBackground(false);
    widget = dialog;
  } else {
    switch (window->kind) {
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* button = new HostWidget<QPushButton>(this, window, parent);
        // A focused button never becomes Qt's default for Enter; Enter reaches the dialog through
        // DialogWidget's key handling and PressEnter.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, [this, window] { UserClicked(window); });
        widget = button;
        break;
      }
      case ControlKind::CheckBox: {
        auto* box = new HostWidget<QCheckBox>(this, window, parent);
        QObject::connect(box, &QCheckBox::clicked, [this, window] { UserClicked(window); });
        widget = box;
        break;
      }
      case ControlKind::Radio: {
        auto* radio = new HostWidget<QRadioButton>(this, window, parent);
        radio->setAutoExclusive(false);  // the records keep the groups
        QObject::connect(radio, &QRadioButton::clicked, [this, window] { UserClicked(window); });
        widget = radio;
        break;
      }
      case ControlKind::Edit:
      case ControlKind::IpAddress: {
        auto* edit = new HostWidget<QLineEdit>(this, window, parent);
        // An IP address field shows its value as text but cannot be typed into.
        if (window->kind == ControlKind::IpAddress) edit->setReadOnly(true);
        // With ES_NUMBER a validator owned by the edit accepts only digits.
        if ((window->style & ES_NUMBER) != 0) {
          edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        }
        // textEdited fires for user edits and not for setText, so text written by Sync never comes
        // back as EN_CHANGE.
        QObject::connect(edit, &QLineEdit::textEdited,
                         [this, window](const QString& text) { UserEdited(window, text.toStdString()); });
        widget = edit;
        break;
      }
      case ControlKind::ComboBox: {
        auto* combo = new HostWidget<QComboBox>(this, window, parent);
        // activated fires only when the user picks an item, not when Sync sets the current index.
        QObject::connect(combo, &QComboBox::activated, [this, window](int index) { UserPicked(window, index); });
        widget = combo;
        break;
      }
      case ControlKind::Trackbar: {
        auto* slider = new HostWidget<QSlider>(this, window, parent);
        slider->setOrientation(Qt::Horizontal);
        QObject::connect(slider, &QSlider::sliderMoved, [this, window](int value) { UserSlid(window, value); });
        QObject::connect(slider, &QSlider::sliderReleased, [this, window] { UserReleased(window); });
        // Channel clicks and step keys become trackbar step codes, reported with the slider's new
        // position.
        QObject::connect(slider, &QSlider::actionTriggered, [this, window, slider](int action) {
          uint16_t code = 0;
          switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
            case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
            case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
            default: return;  // drags come through sliderMoved
          }
          UserStepped(window, code, slider->sliderPosition());
        });
        widget = slider;
        break;
      }
      case ControlKind::GroupBox:
        widget = new HostWidget<QGroupBox>(this, window, parent);
        break;
      case ControlKind::Tab:
        widget = new TabWidget(this, window, parent);
        break;
      case ControlKind::Picture:
        widget = new HostWidget<QWidget>(this, window, parent);
        break;
      case ControlKind::Static:
      default: {
        auto* label = new HostWidget<QLabel>(this, window, parent);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        widget = label;
        break;
      }
    }
  }
  // The widget is registered before Sync so lookups through widgets_, such as Owns and the parent
  // of later children, find it.
  widgets_[window] = widget;
  Sync(window, widget);
  // A group box sits behind the controls it frames.
  if (!window->isDialog && window->kind == ControlKind::GroupBox) widget->lower();
}

// Drops the widget entry, stops the window's timers and schedules their deletion, and quits a
// modal loop waiting on this dialog so RunModal returns.
void QtDialogHost::OnWindowDestroyed(Window* window) {
  auto it = widgets_.find(window);
  if (it == widgets_.end()) return;
  QWidget* widget = it->second;
  widgets_.erase(it);
  for (auto t = timers_.begin(); t != timers_.end();) {
    if (t->first.first == window) {
      t->second->stop();
      t->second->deleteLater();
      t = timers_.erase(t);
    } else {
      ++t;
    }
  }
  if (auto loop = loops_.find(window); loop != loops_.end()) loop->second->quit();
  // The application is going away (its event queue is being torn down): the widgets
  // go with the process.
  if (QCoreApplication::closingDown()) return;
  // Hidden at once, even when its deletion has to wait.
  widget->hide();
  if (window->parent != nullptr && !window->isDialog) return;  // a control goes with its dialog
  if (inWidget_ == 0) {
    delete widget;  // no widget is handling an event or a signal now
  } else {
    widget->deleteLater();  // it may be inside its own event: it goes when the loop is back
  }
}

void QtDialogHost::OnWindowChanged(Window* window) {
  QWidget* widget = WidgetOf(window);
  if (widget != nullptr) Sync(window, widget);
}

// syncing_ makes UserFocused ignore focus changes that Sync causes, and the signal blocker keeps
// setChecked, setValue and the like from emitting signals that would call back into the User*
// methods. Dialogs get a fixed size; controls get their rectangle in the parent's client pixels.
void QtDialogHost::Sync(Window* w, QWidget* widget) {
  syncing_ = true;
  QSignalBlocker blocker(widget);
  const QString text = QString::fromStdString(w->text);
  if (w->isDialog) {
    if (w->parent == nullptr) {
      widget->setWindowTitle(text);
      widget->move(w->rect.left, w->rect.top);
    } else {
      widget->move(w->rect.left, w->rect.top);
    }
    widget->setFixedSize(w->rect.Width(), w->rect.Height());
  } else {
    widget->setGeometry(w->rect.left, w->rect.top, w->rect.Width(), w->rect.Height());
    switch (w->kind) {
      case ControlKind::PushButton:
      case ControlKind::DefPushButton:
        static_cast<QPushButton*>(widget)->setText(text);
        break;
      case ControlKind::CheckBox:
        static_cast<QCheckBox*>(widget)->setText(text);
        static_cast<QCheckBox*>(widget)->setChecked(w->check == BST_CHECKED);
        break;
      case ControlKind::Radio:
        static_cast<QRadioButton*>(widget)->setText(text);
        static_cast<QRadioButton*>(widget)->setChecked(w->check == BST_CHECKED);
        break;
      case ControlKind::Edit:
      case ControlKind::IpAddress: {
        auto* edit = static_cast<QLineEdit*>(widget);
        // Text is set only when it differs, so the cursor and selection survive a sync during
        // typing.
        if (edit->text() != text) edit->setText(text);
        break;
      }
      case ControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(widget);
        // Items are rebuilt only when the text list differs; the selection is always set, and a
        // curSel of -1 clears it.
        bool same = combo->count() == static_cast<int>(w->comboItems.size());
        for (int i = 0; same && i < combo->count(); ++i) {
          same = combo->itemText(i).toStdString() == w->comboItems[static_cast<size_t>(i)].text;
        }
        if (!same) {
          combo->clear();
          for (const ComboItem& item : w->comboItems) combo->addItem(QString::fromStdString(item.text));
        }
        combo->setCurrentIndex(w->curSel);
        break;
      }
      case ControlKind::Trackbar: {
        auto* slider = static_cast<QSlider*>(widget);
        slider->setRange(w->trackMin, w->trackMax);
        // The position is not pushed while the user holds the thumb, so a sync during a drag does
        // not move it back.
        if (!slider->isSliderDown()) slider->setValue(w->trackPos);
        break;
      }
      case ControlKind::GroupBox:
        static_cast<QGroupBox*>(widget)->setTitle(text);
        break;
      case ControlKind::Static:
        static_cast<QLabel*>(widget)->setText(text);
        break;
      default:
        break;
    }
  }
  widget->setEnabled(w->enabled);
  widget->setCursor(ToQtCursor(w->cursor));
  widget->setVisible(w->visible);
  // A window marked invalid gets a repaint queued; for custom windows that means a fresh WM_PAINT
  // through paintEvent.
  if (w->invalid) widget->update();
  syncing_ = false;
}

// Without a widget the dialog ends at once with result 0. The loop is entered only while the
// dialog is alive and not ended, in case it ended before this point; EndDialog or destruction
// quits it through loops_.
void QtDialogHost::RunModal(Window* dialog) {
  QWidget* widget = WidgetOf(dialog);
  if (widget == nullptr) {
    EndDialog(dialog, 0);
    return;
  }
  widget->setWindowModality(Qt::ApplicationModal);
  widget->show();
  widget->raise();
  widget->activateWindow();
  QEventLoop loop;
  loops_[dialog] = &loop;
  if (IsWindow(dialog) && !dialog->ended) loop.exec();
  loops_.erase(dialog);
}

// The base records the result first, then the waiting modal loop, if any, is quit.
bool QtDialogHost::EndDialog(Hwnd dialog, intptr_t result) {
  bool ok = InMemoryDialogHost::EndDialog(dialog, result);
  if (auto it = loops_.find(dialog); it != loops_.end()) it->second->quit();
  return ok;
}

// The Qt focus follows unless the widget already has it; the focusInEvent that follows finds the
// record already focused, so UserFocused returns without a second change.
Hwnd QtDialogHost::SetFocus(Hwnd window) {
  Hwnd previous = InMemoryDialogHost::SetFocus(window);
  if (QWidget* widget = WidgetOf(window); widget != nullptr && !widget->hasFocus()) widget->setFocus();
  return previous;
}

// repaint paints synchronously, so a custom window gets its WM_PAINT before this returns.
bool QtDialogHost::UpdateWindow(Hwnd window) {
  if (QWidget* widget = WidgetOf(window)) widget->repaint();
  return IsWindow(window);
}

// One QTimer per window and id; starting an existing one restarts it with the new interval. A
// stopped timer is deleted later, not at once, so a timer stopped from its own timeout handler is
// not freed under it.
void QtDialogHost::OnTimerChanged(Window* window, uintptr_t id, bool running, unsigned intervalMs) {
  auto key = std::make_pair(window, id);
  auto it = timers_.find(key);
  if (!running) {
    if (it != timers_.end()) {
      it->second->stop();
      it->second->deleteLater();
      timers_.erase(it);
    }
    return;
  }
  QTimer* timer = it != timers_.end() ? it->second : nullptr;
  if (timer == nullptr) {
    timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [this, window, id] {
      // A tick arriving for a window that went is skipped.
      if (IsWindow(window)) SendMessage(window, WM_TIMER, id, 0);
    });
    timers_[key] = timer;
  }
  timer->start(static_cast<int>(intervalMs));
}

// Fills the buffer, wraps it in a QImage that shares its memory (rows of width × 4 bytes), and
// sends WM_PAINT through a QPainterDc on it; a 40 × 20 tab strip gives 800 pixels in 160-byte
// rows. False for an empty rectangle or a window destroyed while painting; otherwise the result
// says whether the window painted itself, because it called BeginPaint or is a kind the host
// always draws.
bool QtDialogHost::PaintInto(Window* window, QImage* image) {
  const int width = window->rect.Width();
  const int height = window->rect.Height();
  if (width <= 0 || height <= 0) return false;
  window->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kFacePixel);
  QImage surface(reinterpret_cast<uchar*>(window->pixels.data()), width, height, width * 4, QImage::Format_RGB32);
  window->paintDc = std::make_unique<gdi::QPainterDc>(&surface);
  DeliverPaint(window, window->paintDc.get());
  if (!IsWindow(window)) return false;
  const bool own = window->paintTaken || window->isDialog || window->kind == ControlKind::Picture ||
                   window->kind == ControlKind::Tab;
  window->paintDc.reset();  // the painter ends before the pixels are read
  *image = surface.copy();
  return own;
}

// InWidget marks the host busy, so a window destroyed by the click keeps its widget until control
// is back in the event loop.
void QtDialogHost::UserClicked(Window* window) {
  InWidget busy(*this);
  if (!IsWindow(window)) return;
  // The widget toggled itself; the records decide and the widget follows them.
  Click(window);
  if (IsWindow(window)) OnWindowChanged(window);
}

// The record takes the text the widget already shows, so no sync back is needed before EN_CHANGE.
void QtDialogHost::UserEdited(Window* window, const std::string& text) {
  InWidget busy(*this);
  if (!IsWindow(window)) return;
  window->text = text;
  NotifyParent(window, EN_CHANGE);
}

// Ignored while Sync runs and when the record already has the focus; the base SetFocus is called
// so the widget's focus is not set a second time.
void QtDialogHost::UserFocused(Window* window) {
  if (syncing_ || !IsWindow(window) || GetFocus() == window) return;
  InMemoryDialogHost::SetFocus(window);
}

void QtDialogHost::UserPicked(Window* combo, int index) {
  InWidget busy(*this);
  // An index outside the items, -1 included, is dropped without notification.
  if (!IsWindow(combo) || index < 0 || index >= static_cast<int>(combo->comboItems.size())) return;
  combo->curSel = index;
  NotifyParent(combo, CBN_SELCHANGE);
}

// Each thumb move marks a drag and sends TB_THUMBTRACK with the new position.
void QtDialogHost::UserSlid(Window* trackbar, int position) {
  InWidget busy(*this);
  if (!IsWindow(trackbar)) return;
  trackbar->trackDragging = true;
  trackbar->trackPos = position;
  SendHScroll(trackbar, TB_THUMBTRACK, position);
}

void QtDialogHost::UserReleased(Window* trackbar) {
  InWidget busy(*this);
  if (!IsWindow(trackbar)) return;
  if (!trackbar->trackDragging) {
    // A press and release without a move still ends a drag.
    trackbar->trackDragging = true;
  }
  // ReleaseTrackbar sends TB_THUMBPOSITION and then TB_ENDTRACK.
  ReleaseTrackbar(trackbar);
}

// Both messages carry position 0; the new position is already in the record, for a handler that
// reads GetTrackbarPos.
void QtDialogHost::UserStepped(Window* trackbar, uint16_t code, int position) {
  InWidget busy(*this);
  if (!IsWindow(trackbar)) return;
  trackbar->trackPos = position;
  SendHScroll(trackbar, code, 0);
  SendHScroll(trackbar, TB_ENDTRACK, 0);
}

void QtDialogHost::UserSelectedTab(Window* tab, int index) { SelectTab(tab, index); }

void QtDialogHost::UserClosed(Window* dialog) { CloseBox(dialog); }

void QtDialogHost::UserKey(Window* dialog, bool escape) {
  if (escape) {
    PressEscape(dialog);
  } else {
    PressEnter(dialog);
  }
}

// A move also schedules a hover at the same point 10 ms later when TME_HOVER was asked for;
// messages without a case here go straight to the window with the point packed by MAKELPARAM.
void QtDialogHost::UserMouse(Window* window, UINT message, WPARAM keys, int x, int y) {
  if (!IsWindow(window)) return;
  switch (message) {
    case WM_LBUTTONDOWN:
      MouseDown(window, x, y);
      break;
    case WM_LBUTTONUP:
      MouseUp(window, x, y);
      break;
    case WM_MOUSELEAVE:
      MouseLeave(window);
      break;
    case WM_MOUSEMOVE:
      MouseMove(window, x, y, keys);
      if (IsWindow(window) && (window->trackMouseFlags & TME_HOVER) != 0) {
        QTimer::singleShot(10, [this, window, x, y] {
          if (IsWindow(window)) MouseHover(window, x, y);
        });
      }
      break;
    default:
      SendMessage(window, message, keys, MAKELPARAM(x, y));
      break;
  }
}

// The hover is reported at the client origin, 0, 0.
void QtDialogHost::UserHoverTimeout(Window* window) {
  if (IsWindow(window)) MouseHover(window, 0, 0);
}

// The task runs on the application's thread once its event loop is next processing queued events.
void QtDialogHost::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(qApp, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

// Without an application, or already on its thread, the task runs inline; otherwise the caller
// blocks until the host thread has run it, which keeps the captured reference valid.
void QtDialogHost::RunOnHostThread(const std::function<void()>& task) {
  if (qApp == nullptr || QThread::currentThread() == qApp->thread()) {
    task();
    return;
  }
  QMetaObject::invokeMethod(qApp, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

bool QtDialogHost::IsHostThread() const { return qApp != nullptr && QThread::currentThread() == qApp->thread(); }

// Off the host thread the work runs inline. On it, the work runs on a new thread while this thread
// keeps handling events other than user input, and the thread is joined once the loop ends.
void QtDialogHost::RunBesideHost(const std::function<void()>& work) {
  if (!IsHostThread()) {
    work();
    return;
  }
  // The worker's last act queues the loop's end on this thread, so the end cannot be
  // missed even when the work is done before the loop starts.
  QEventLoop loop;
  std::thread worker([&work, &loop] {
    work();
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
}

// The 16 custom colours are loaded into Qt's shared custom colours and are not read back. The
// dialog starts from *color, or 0 without one; on cancel Qt gives an invalid colour, false is
// returned and *color stays as it was.
bool QtDialogHost::ChooseColor(Hwnd owner, COLORREF* color, COLORREF customColors[16]) {
  for (int i = 0; i < 16 && customColors != nullptr; ++i) {
    COLORREF c = customColors[i];
    QColorDialog::setCustomColor(i, QColor(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c)));
  }
  COLORREF start = color != nullptr ? *color : 0;
  QColor chosen = QColorDialog::getColor(QColor(gdi::RedOf(start), gdi::GreenOf(start), gdi::BlueOf(start)),
                                         WidgetOf(owner));
  if (!chosen.isValid()) return false;
  if (color != nullptr) {
    *color = gdi::Rgb(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                      static_cast<uint8_t>(chosen.blue()));
  }
  return true;
}

// Each filter becomes "description (pattern)" and they are joined with ";;", Qt's filter syntax: a
// filter of "Images" and "*.png" gives "Images (*.png)". *path gives the starting name and
// receives the chosen one; an empty answer, as on cancel, returns false.
bool QtDialogHost::GetFileName(Hwnd owner, bool open, const std::vector<FileFilter>& filters, std::string* path) {
  QStringList parts;
  for (const FileFilter& f : filters) {
    parts << QString::fromStdString(f.description) + " (" + QString::fromStdString(f.pattern) + ")";
  }
  const QString filter = parts.join(";;");
  const QString start = path != nullptr ? QString::fromStdString(*path) : QString();
  QString chosen = open ? QFileDialog::getOpenFileName(WidgetOf(owner), QString(), start, filter)
                        : QFileDialog::getSaveFileName(WidgetOf(owner), QString(), start, filter);
  if (chosen.isEmpty()) return false;
  if (path != nullptr) *path = chosen.toStdString();
  return true;
}

namespace {

// Null without a QApplication; otherwise the first call makes the one host of the process, which
// every later call returns and nothing deletes.
DialogHost* MakeQtHost() {
  if (qApp == nullptr) return nullptr;
  static QtDialogHost* host = [] {
    auto* made = new QtDialogHost();  // process-long: widgets may outlive any scope
    return made;
  }();
  return host;
}

}  // namespace

// MakeQtHost becomes the maker the dialog host layer calls for its host.
void InstallQtDialogHostMaker() { SetDialogHostMaker(&MakeQtHost); }

}  // namespace qz::dialog
