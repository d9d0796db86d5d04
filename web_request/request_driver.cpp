#include "web_request/request_driver.h"
