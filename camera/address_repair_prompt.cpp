/*
 * Builds the prompt in force from an atomically stored factory pointer. With no factory installed,
 * the headless prompt answers No.
 */
#include "camera/address_repair_prompt.h"

#include <atomic>

namespace {

class HeadlessPrompt : public AddressRepairPrompt {
 public:
  int ConfirmAddressRepair(const std::shared_ptr<CWQDevice>&) override { return kNo; }
};

std::atomic<AddressRepairPromptFactory> g_factory{nullptr};

}  // namespace

std::unique_ptr<AddressRepairPrompt> CreateAddressRepairPrompt() {
  AddressRepairPromptFactory f = g_factory.load();
  if (f != nullptr) {
    // A factory that returns null also falls back to the headless prompt.
    if (auto prompt = f()) return prompt;
  }
  return std::make_unique<HeadlessPrompt>();
}

AddressRepairPromptFactory SetAddressRepairPromptFactory(AddressRepairPromptFactory factory) {
  return g_factory.exchange(factory);
}
