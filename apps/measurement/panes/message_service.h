#pragma once
// Message boxes of the panes and commands: an error box with the error icon, a
// success box with the information icon. Tests replace the box with a recorder.
#include <functional>
#include <string>

class QWidget;

namespace quantora {

enum class MessageKind { kInformation, kError };

void ShowMessage(QWidget* parent, const std::string& text, const std::string& caption, MessageKind kind);

using MessageSink = std::function<void(const std::string& text, const std::string& caption, MessageKind kind)>;
// Null restores the message box; returns the sink before.
MessageSink SetMessageSink(MessageSink sink);

}  // namespace quantora
