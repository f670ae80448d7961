#pragma once

// The loopback server's class, under the name the tests have always used.
#include "localservice/wire/HttpServer.h"
#include "support/HttpRequestParser.h"

namespace orvanta::test {

using loopback::HttpServer;

} // namespace orvanta::test
