// The program's life in the run time: initialisation from the design data, loading windows,
// the message loop and the end of the program. Call on the UI thread (the thread that created
// the QApplication) only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/app/unit_types.h"

namespace app {

// A routine of the program: an event handler or an end-of-program routine.
using Routine = void (*)();

// Binds a handler name used in the design data to the program's routine.
struct HandlerBinding {
  std::string_view name;
  Routine handler;
};

// Loads the design of every window from the Qt resource folder design_folder (one JSON file
// per window) and binds each stored event to the handler of that name in handlers. Makes the
// application end its message loop only when the last loaded window is gone, not when the
// last visible window closes. Returns false (and names the fault on stderr) when the folder
// holds no design, a design is malformed or names an event or handler that does not exist;
// no window can be loaded then.
bool RuntimeInit(std::string_view design_folder, std::span<const HandlerBinding> handlers);

// Adds routine, unless already present, to the routines run once each, in the order added,
// when the program ends (RuntimeExit or RuntimeRunProgram).
void RuntimeAddCallback(Routine routine);

// Creates the window of that id, hidden, and its units in design order with their stored
// settings; timers with an Interval above 0 start counting now. Raises the window's
// `Created` event and runs its handler to the end, then shows the window centred on the
// primary screen. False when no design has that id or the window is already loaded.
bool RuntimeLoadWindow(WindowId window);

// Dispatches events until no loaded window is left (each closed window is destroyed), then
// returns. Returns at once when no window is loaded.
void RuntimeMessageLoop();

// Runs the end-of-program routines, flushes the standard streams and ends the process with
// exit code at once, without static destructors, so a worker thread still running cannot
// hold the end up or race with them. Does not return.
[[noreturn]] void RuntimeExit(int32_t code);

// Calls the program's entry and then ends the program as RuntimeExit does, with the entry's
// result as exit code. Does not return.
[[noreturn]] void RuntimeRunProgram(int32_t (*entry)());

}  // namespace app
