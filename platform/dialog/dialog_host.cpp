#include "platform/dialog/dialog_host.h"

#include <atomic>

namespace qz::dialog {

namespace {

std::atomic<DialogHost*> gCurrentHost{nullptr};

}  // namespace

DialogHost* CurrentDialogHost() { return gCurrentHost.load(); }

DialogHost* SetCurrentDialogHost(DialogHost* host) { return gCurrentHost.exchange(host); }

}  // namespace qz::dialog
