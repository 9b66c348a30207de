#pragma once

#include "wizard/JsonWriter.h"

// The server's JSON objects are written by the command line's writer (wizard/JsonWriter.h), so
// both front ends answer with the same bytes; objects the command line prints are embedded as
// they are.
namespace server {

using wizard::JsonArray;
using wizard::JsonObject;

}  // namespace server
