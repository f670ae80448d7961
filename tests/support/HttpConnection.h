#pragma once

// The loopback server's class, under the name the tests have always used.
#include "localservice/wire/HttpConnection.h"
#include "support/HttpReply.h"
#include "support/HttpRequest.h"
#include "support/HttpRequestParser.h"

namespace orvanta::test {

using loopback::HttpConnection;

} // namespace orvanta::test
