#pragma once

// The loopback server's class, under the name the tests have always used.
#include "localservice/wire/HttpRequestParser.h"
#include "support/HttpRequest.h"

namespace orvanta::test {

using loopback::HttpRequestParser;

} // namespace orvanta::test
