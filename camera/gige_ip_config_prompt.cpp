/*
 * Holds the installed prompt factory in an atomic pointer and builds prompts from it, falling back
 * to a dialog that always answers No.
 */
#include "camera/gige_ip_config_prompt.h"

#include <atomic>

namespace {

class HeadlessIpConfigDlg : public CGigeIpConfigDlg {
 public:
  int DoModal(const std::shared_ptr<CWQDevice>&) override { return kNo; }
};

std::atomic<GigeIpConfigDlgFactory> g_factory{nullptr};

}  // namespace

std::unique_ptr<CGigeIpConfigDlg> CreateGigeIpConfigDlg() {
  GigeIpConfigDlgFactory f = g_factory.load();
  if (f != nullptr) {
    // A factory that returns null also falls back to the headless prompt.
    if (auto dlg = f()) return dlg;
  }
  return std::make_unique<HeadlessIpConfigDlg>();
}

GigeIpConfigDlgFactory SetGigeIpConfigDlgFactory(GigeIpConfigDlgFactory factory) {
  return g_factory.exchange(factory);
}
