#include "web_request/url_parts.h"
