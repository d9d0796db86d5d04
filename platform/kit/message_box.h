// The kit's modal message box. Lives on the UI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/text.h"

namespace kit {

// Shows a skinned modal box (title bar with title and close button, the message as plain
// text with CR LF or LF line breaks, one button per caption; an empty list gives no buttons)
// and runs a nested event loop, so timers and painting go on underneath, until the box
// closes: by a button, its close button, Return (the first button), Escape, or after
// timeout_ms when given and above 0. Its system window title is the box title. Closing it
// never ends the application. Drawn with the pictures of the last WindowEx given pictures,
// the built-in look before that. The box never grows beyond its screen's available area less
// a margin and is placed inside it (centred over the active window where that fits): long
// lines wrap, also inside a run with no break opportunity, and a message taller than the room
// scrolls inside the box. Returns the 1-based index of the button used, 0 otherwise.
int KitMessageBox(const runtime::Text& title, const runtime::Text& message,
                  const runtime::TextArray& button_captions,
                  std::optional<int32_t> timeout_ms = std::nullopt);

}  // namespace kit
