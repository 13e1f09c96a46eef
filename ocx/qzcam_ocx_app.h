#pragma once
// CQZCamOCXApp: the module's application object. InitInstance runs when the module
// is loaded, after the module's other static objects exist: it finds the module's
// own binary, whose path stands for the module instance (the resources and the
// registry entries name it). ExitInstance runs when the module goes.
#include <string>

class CQZCamOCXApp {
 public:
  bool InitInstance();
  int ExitInstance();
  // The absolute path of the module's binary; empty before InitInstance or when
  // the loader cannot name it.
  const std::string& ModulePath() const { return modulePath_; }

 private:
  std::string modulePath_;
};

CQZCamOCXApp& TheApp();
