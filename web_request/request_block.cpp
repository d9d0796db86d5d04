#include "web_request/request_block.h"
