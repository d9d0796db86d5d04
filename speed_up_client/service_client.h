// The speed-up service: its three requests and the reading of their replies. Replies are read
// by fixed markers, never parsed as a whole, so any reply gives a defined result.
// UI thread only: each call waits for its reply while the thread's window events are handled,
// so other handlers may run before it returns. Calls keep no state between them.
#pragma once

#include <cstdint>

#include "platform/runtime/text.h"

namespace speed_up_client {

// Asks which speed-ups the line may have. Writes upload_usable and download_usable (1 usable,
// 0 not) on every call, and service_message (the reply's message, escapes decoded) only when
// it returns false. True exactly when the download speed-up is usable. A null output is not
// written. No reply, a time-out or a reply of another shape gives 0, 0 and false.
bool QuerySpeedUpAvailability(int32_t* upload_usable, int32_t* download_usable,
                              runtime::Text* service_message);

// Asks the service to start the upload speed-up. True when it started: speed_before and
// speed_after receive the upload speeds (0 where missing) and end_time the end time as sent;
// service_message is left alone. False otherwise: only service_message is written (the
// reply's message, escapes decoded; empty when there is none). A null output is not written.
[[nodiscard]] bool StartUploadSpeedUp(int32_t* speed_before, int32_t* speed_after,
                                      runtime::Text* end_time, runtime::Text* service_message);

// As StartUploadSpeedUp, for the download speed-up and the download speeds.
[[nodiscard]] bool StartDownloadSpeedUp(int32_t* speed_before, int32_t* speed_after,
                                        runtime::Text* end_time, runtime::Text* service_message);

}  // namespace speed_up_client
