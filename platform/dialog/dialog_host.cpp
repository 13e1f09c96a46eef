/*
 * Keeps the process's current dialog host and an optional maker in atomics; an installed host
 * wins, otherwise the maker is asked on every call.
 */
#include "platform/dialog/dialog_host.h"

#include <atomic>

namespace qz::dialog {

namespace {

std::atomic<DialogHost*> gCurrentHost{nullptr};
std::atomic<DialogHostMaker> gMaker{nullptr};

}  // namespace

DialogHost* CurrentDialogHost() {
  if (DialogHost* host = gCurrentHost.load()) return host;
  DialogHostMaker maker = gMaker.load();
  return maker != nullptr ? maker() : nullptr;
}

void SetDialogHostMaker(DialogHostMaker maker) { gMaker.store(maker); }

DialogHost* SetCurrentDialogHost(DialogHost* host) { return gCurrentHost.exchange(host); }

}  // namespace qz::dialog
