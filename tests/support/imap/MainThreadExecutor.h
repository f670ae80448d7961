#pragma once

#include "imapkit/Result.h"
#include "imapkit/SessionConfiguration.h"

#include "support/Wait.h"

#include <chrono>
#include <memory>
#include <optional>

namespace orvanta::test {

// An executor that runs the kit's completions on the main thread, where
// waitFor() pumps events.
imapkit::CallbackExecutor mainThreadExecutor();

// Starts an operation and waits (pumping the main thread) for its outcome;
// nothing when it did not complete by the deadline.
template<class Value, class Operation>
std::optional<imapkit::Result<Value>> outcomeOf(
    const std::shared_ptr<Operation> &operation, std::chrono::milliseconds deadline = std::chrono::seconds(60))
{
    auto outcome = std::make_shared<std::optional<imapkit::Result<Value>>>();
    operation->start([outcome](const imapkit::Result<Value> &result) { outcome->emplace(result); });
    waitFor([&] { return outcome->has_value(); }, deadline);
    return *outcome;
}

} // namespace orvanta::test
