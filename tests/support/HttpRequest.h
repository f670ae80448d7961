#pragma once

// The loopback server's class, under the name the tests have always used.
#include "localservice/wire/HttpRequest.h"

namespace orvanta::test {

using loopback::decodeQuery;
using loopback::HttpRequest;
using loopback::normalisedPath;

} // namespace orvanta::test
