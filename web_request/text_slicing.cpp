#include "web_request/text_slicing.h"
