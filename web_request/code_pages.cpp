#include "web_request/code_pages.h"
