// quantora: the measurement program.
#include <QApplication>

#include "apps/measurement/quantora_app.h"
#include "apps/measurement/result_slots.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  quantora::InstallResultSlots();
  quantora::CQuantoraApp app;
  if (!app.InitInstance(argc, argv)) return 1;
  int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
