/*
 * Starts the program: initialises the run time with the design folder and the handler table, runs
 * the empty start-up routines and registers the end routine. It then loads MainWindow and runs the
 * message loop, returning 0 once the loop ends.
 */
#include "speed_up_client/speed_up_client.h"

#include "speed_up_client/display.h"
#include "speed_up_client/main_window.h"
#include "speed_up_client/main_window_units.h"

namespace speed_up_client {

const std::array<app::HandlerBinding, 5> kHandlers = {{
    {"OnMainWindowCreated", OnMainWindowCreated},
    {"OnTitleTimerTick", OnTitleTimerTick},
    {"OnQueryTimerTick", OnQueryTimerTick},
    {"OnUploadButtonClick", OnUploadButtonClick},
    {"OnDownloadButtonClick", OnDownloadButtonClick},
}};

int32_t StartClient() {
  app::RuntimeInit(kDesignFolder, kHandlers);
  EmptyInitRoutine();
  app::RuntimeAddCallback(EmptyRegisteredRoutine);
  PerformStartup();
  app::RuntimeLoadWindow(MainWindow);
  app::RuntimeMessageLoop();
  return 0;
}

int32_t PerformStartup() {
  EmptyStartupBody();
  return 0;
}

void EmptyStartupBody() {}

void EmptyInitRoutine() {}

void EmptyRegisteredRoutine() {}

}  // namespace speed_up_client
