/*
 * Thin helpers around the request block: access to its 1-based items, fitting it to seven items,
 * and moving it whole into or out of a memory file, each after rewinding to the file's start.
 */
#include "web_request/request_block.h"

#include <utility>

namespace web_request {

WebRequestBlock NewWebRequestBlock() { return WebRequestBlock(kWebRequestBlockItems); }

// BlockItem(block, 7) is block[6].
runtime::ByteSet& BlockItem(WebRequestBlock& block, int32_t item) { return block[item - 1]; }

const runtime::ByteSet& BlockItem(const WebRequestBlock& block, int32_t item) {
  return block[item - 1];
}

void FitWebRequestBlock(WebRequestBlock& block) { block.resize(kWebRequestBlockItems); }

bool StoreWebRequestBlock(runtime::FileNumber file, WebRequestBlock&& block) {
  return runtime::RewindFile(file) && runtime::WriteTypedData(file, std::move(block));
}

bool LoadWebRequestBlock(runtime::FileNumber file, WebRequestBlock& block) {
  return runtime::RewindFile(file) && runtime::TakeTypedData(file, block);
}

}  // namespace web_request
