// The request block: one HTTP request on its way to the worker and its results on the way
// back, carried through an in-memory file.
//
// The driver fills the block and writes it into a new file before it starts the worker; the
// worker takes it out, performs the exchange and writes it back once; the driver takes it back
// only after the worker has ended. Items move in and out of the file, so a large reply body is
// never copied on the way. Values are plain; the file is the only shared thing.
#pragma once

#include <cstdint>

#include "platform/runtime/memory_file.h"
#include "platform/runtime/text.h"

namespace web_request {

// Exactly kWebRequestBlockItems byte sets, numbered from 1.
using WebRequestBlock = runtime::ByteSetArray;

inline constexpr int32_t kWebRequestBlockItems = 7;

// Items on the way to the worker.
inline constexpr int32_t RequestUrl = 1;       // text: the completed URL
inline constexpr int32_t RequestMethod = 2;    // text: "GET" or "POST"
inline constexpr int32_t RequestProxy = 3;     // text: proxy address, empty for direct
inline constexpr int32_t RequestHeaders = 4;   // text: extra header lines, each ending CR LF
inline constexpr int32_t RequestBody = 5;      // raw: the POST data
inline constexpr int32_t RequestCookies = 6;   // text: cookies to send
inline constexpr int32_t RequestRedirect = 7;  // text: "真" to follow redirects, else "假"

// Items the worker fills on the way back.
inline constexpr int32_t ResponseBody = 1;     // raw: all reads joined
inline constexpr int32_t ResponseCookies = 2;  // text: "name=value;" per Set-Cookie line
inline constexpr int32_t ResponseHeaders = 6;  // text: the raw reply headers

// A block of kWebRequestBlockItems empty items.
[[nodiscard]] WebRequestBlock NewWebRequestBlock();

// Item number item (1-based) of a block that holds it.
[[nodiscard]] runtime::ByteSet& BlockItem(WebRequestBlock& block, int32_t item);
[[nodiscard]] const runtime::ByteSet& BlockItem(const WebRequestBlock& block, int32_t item);

// Keeps the first kWebRequestBlockItems items and adds empty ones up to that count.
void FitWebRequestBlock(WebRequestBlock& block);

// Writes the whole block at the start of the file, moving its items in. True when written.
bool StoreWebRequestBlock(runtime::FileNumber file, WebRequestBlock&& block);

// Takes the block at the start of the file into block, replacing what it held, and leaves the
// file empty, so nothing read once can be read again as a later answer. False (block and file
// unchanged) when no block can be read.
bool LoadWebRequestBlock(runtime::FileNumber file, WebRequestBlock& block);

}  // namespace web_request
