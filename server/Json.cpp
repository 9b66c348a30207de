// The server writes its JSON with the command line's writer: see server/Json.h.
#include "server/Json.h"
