#include "platform/dialog/dialog_template.h"

#include <map>
#include <mutex>

namespace qz::dialog {

namespace {

// Templates register from static initialisers of many files, so the registry is a
// function-local static built on first use.
struct TemplateRegistry {
  std::mutex mutex;
  std::map<int, const DialogTemplate*> byId;
};

TemplateRegistry& Registry() {
  static TemplateRegistry registry;
  return registry;
}

}  // namespace

bool RegisterDialogTemplate(const DialogTemplate* dialogTemplate) {
  if (dialogTemplate == nullptr) return false;
  TemplateRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.byId[dialogTemplate->resourceId] = dialogTemplate;
  return true;
}

const DialogTemplate* FindDialogTemplate(int resourceId) {
  TemplateRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.byId.find(resourceId);
  return it == registry.byId.end() ? nullptr : it->second;
}

}  // namespace qz::dialog
