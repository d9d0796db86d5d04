// The web request module: one HTTP request on a worker thread while the caller's window stays
// alive, the request block and worker behind it, and the text, URL and code-page helpers.
#pragma once

#include "web_request/code_pages.h"
#include "web_request/request_block.h"
#include "web_request/request_driver.h"
#include "web_request/request_worker.h"
#include "web_request/text_slicing.h"
#include "web_request/url_parts.h"
