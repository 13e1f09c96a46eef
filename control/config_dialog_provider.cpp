/*
 * Holds the process-wide dialog provider in an atomic pointer; installing swaps it and returns the
 * previous one.
 */
#include "control/config_dialog_provider.h"

#include <atomic>

namespace {

std::atomic<ConfigDialogProvider*> gProvider{nullptr};

}  // namespace

ConfigDialogProvider* SetConfigDialogProvider(ConfigDialogProvider* provider) { return gProvider.exchange(provider); }

ConfigDialogProvider* GetConfigDialogProvider() { return gProvider.load(); }
