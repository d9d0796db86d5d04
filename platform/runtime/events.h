// The calling thread's event queue, as the run time exposes it to the program.
#pragma once

namespace runtime {

// Handles every event waiting in the calling thread's queue (input, timers, paints, posted
// events and the handlers bound to them) and returns when none is left. A request to end
// the message loop is left for the loop itself. Call on the UI thread; does nothing when
// no application object exists.
void ProcessEvents();

}  // namespace runtime
