#pragma once
// What the measurement program asks of the person in front of it: message boxes,
// the colour dialog, file dialogs and the shell. Each goes through a handler that
// tests replace; by default they are Qt's dialogs.
#include <QDialog>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quantora {

enum class MessageIcon { Error, Information, Question, Warning };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum MessageResult : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

struct AppServices {
  std::function<int(QWidget* parent, const std::string& text, const std::string& caption, MessageIcon,
                    MessageButtons)>
      messageBox;
  // A COLORREF (0x00BBGGRR), or nothing when cancelled.
  std::function<std::optional<uint32_t>(QWidget* parent, uint32_t initial)> pickColor;
  // filter in the program's "text|patterns|...||" form; nothing when cancelled.
  std::function<std::optional<std::string>(QWidget* parent, const std::string& filter)> openFile;
  std::function<std::optional<std::string>(QWidget* parent, const std::string& filter,
                                           const std::string& proposed, const std::string& defaultExtension)>
      saveFile;
  // Runs a modal dialog: QDialog::Accepted or Rejected.
  std::function<int(QDialog& dialog)> runDialog;
  // Opens a document or starts a program with the shell's default verb.
  std::function<bool(const std::string& path)> shellOpen;
  // Starts a program (the restart after a language change).
  std::function<bool(const std::string& path)> startProgram;
};

// The handlers in use.
AppServices& Services();
// Qt's dialogs again.
void ResetServices();

// Shortcuts over the handlers.
int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, MessageIcon icon,
               MessageButtons buttons = MessageButtons::Ok);
// Failure: the text with the caption "Error" and the error icon.
void ShowError(QWidget* parent, const std::string& text);

// "A|*.a|B|*.b||" -> "A (*.a);;B (*.b)" for Qt's file dialogs.
QString QtFilter(const std::string& filter);

}  // namespace quantora
