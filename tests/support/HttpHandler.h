#pragma once

// The loopback server's class, under the name the tests have always used.
#include "localservice/wire/HttpHandler.h"
#include "support/HttpReply.h"
#include "support/HttpRequest.h"

namespace orvanta::test {

using loopback::HttpHandler;

} // namespace orvanta::test
