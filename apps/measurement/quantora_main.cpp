// quantora: the measurement program.
#include <QApplication>

#include "apps/measurement/quantora_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  quantora::CQuantoraApp app;
  if (!app.InitInstance(argc, argv)) return 1;
  int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
