// The program's entry and start-up. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/app/program.h"

namespace speed_up_client {

// The Qt resource folder of the design data (design/ of this folder).
inline constexpr std::string_view kDesignFolder = ":/design";

// Every handler that the design data binds, by name.
extern const std::array<app::HandlerBinding, 5> kHandlers;

// The program's entry: initialises the run time, loads and shows MainWindow and runs the
// message loop until the window has been closed. Always 0.
int32_t StartClient();

// The program's start-up routine: calls EmptyStartupBody. Always 0.
int32_t PerformStartup();

// Do nothing: the start-up body, the routine after initialisation and the routine
// registered for the end of the program.
void EmptyStartupBody();
void EmptyInitRoutine();
void EmptyRegisteredRoutine();

}  // namespace speed_up_client
