#include "web_request/request_worker.h"
