#pragma once
// How a desktop program ends once its main window has closed: the windows it
// left open on their own (a camera's settings dialog, a floating tool window)
// are closed too, and the event loop ends even when one of them stays, so a
// program never runs on with no main window (a script waiting for it would
// wait for ever, and a camera it held would stay held).
//
// Usage (the main window's close, once accepted):
//   qz::ui::CloseOtherWindows(this);
//   qz::ui::EndEventLoop();
#include <QWidget>

namespace qz::ui {

// Asks every other visible top-level window to close (each decides, as with its
// close box).
void CloseOtherWindows(const QWidget* mainWindow);
// Ends the application's event loop when one runs (nothing otherwise, so a
// later loop, a modal dialog's, still runs).
void EndEventLoop();
// A modal dialog is open now: a restart, which would close it from under its
// caller, waits for none and is refused.
bool ModalDialogOpen();

}  // namespace qz::ui
