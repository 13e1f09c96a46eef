#include "ocx/about_dialog.h"

#include <atomic>

namespace qzocx {

namespace {

constexpr AboutDialogContent kAbout{
    IDD_ABOUTBOX_QZCAMOCX,
    "关于 QZCamOCX",
    "QZCamOCX 控件，版本 1.0",
    "确定",
};

std::atomic<AboutDialogPresenter> gPresenter{nullptr};

}  // namespace

const AboutDialogContent& AboutDialog() { return kAbout; }

AboutDialogPresenter SetAboutDialogPresenter(AboutDialogPresenter presenter) { return gPresenter.exchange(presenter); }

int ShowAboutDialog() {
  const AboutDialogPresenter presenter = gPresenter.load();
  return presenter != nullptr ? presenter(kAbout) : -1;
}

}  // namespace qzocx
