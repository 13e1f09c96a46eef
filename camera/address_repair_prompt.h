#pragma once
// The "confirm address repair" question: may a GigE camera that sits on another IP
// subnet than the adapter reaching it have its address changed? The device layer
// only sees this interface; the camera control's module installs its dialog, and a
// headless host keeps the default, which answers No (the address stays).
#include <functional>
#include <memory>

class CWQDevice;

class AddressRepairPrompt {
 public:
  static constexpr int kYes = 1;  // repair the address
  static constexpr int kNo = 2;   // keep it
  virtual ~AddressRepairPrompt() = default;
  // Asks about the device and waits for the answer: kYes or kNo.
  virtual int ConfirmAddressRepair(const std::shared_ptr<CWQDevice>& device) = 0;
  // True when the question must be asked on the calling thread itself (it is the
  // thread that shows the questions, and must not wait for another task).
  virtual bool AsksOnCallingThread() const { return false; }
  // Runs the repair's address search (ARP probes that may each wait a second) and
  // returns when it has finished. The default runs it on the calling thread; a prompt
  // whose questions are asked on a window thread runs it beside that thread, whose
  // windows go on answering meanwhile.
  virtual void RunAddressSearch(const std::function<void()>& search) { search(); }
};

using AddressRepairPromptFactory = std::unique_ptr<AddressRepairPrompt> (*)();

// Creates the prompt in force (the headless default unless a front end installed one).
std::unique_ptr<AddressRepairPrompt> CreateAddressRepairPrompt();
// Installs a factory; nullptr restores the headless default. Returns the previous one.
AddressRepairPromptFactory SetAddressRepairPromptFactory(AddressRepairPromptFactory factory);
