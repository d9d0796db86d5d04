/*
 * Creates the Qt application, then hands control to StartClient through the run time.
 */
#include <QApplication>

#include "platform/app/program.h"
#include "speed_up_client/speed_up_client.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  app::RuntimeRunProgram(speed_up_client::StartClient);
}
