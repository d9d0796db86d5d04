// The handlers that show the service's answers: the availability query on 时钟1's first Tick
// and the two speed-up buttons. UI thread only.
#pragma once

namespace speed_up_client {

// Handler of 时钟1's Tick.
void OnQueryTimerTick();

// Handler of 按钮EX_上传's Click.
void OnUploadButtonClick();

// Handler of 按钮EX_下载's Click.
void OnDownloadButtonClick();

}  // namespace speed_up_client
