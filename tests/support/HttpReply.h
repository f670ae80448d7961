#pragma once

// The loopback server's class, under the name the tests have always used.
#include "localservice/wire/HttpReply.h"

namespace orvanta::test {

using loopback::HttpReply;
using loopback::jsonBytes;

} // namespace orvanta::test
