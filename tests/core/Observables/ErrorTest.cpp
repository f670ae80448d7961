// Errors as values: category, description and a typed cause.
#include "Observables/Error.h"
#include "Observables/TimeoutError.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

struct HttpFailure {
    int status;
    // The boundary belongs to the retryable side: 500 and 503 are retryable, 404 is permanent.
    ErrorCategory category() const { return status >= 500 ? ErrorCategory::Retryable : ErrorCategory::Permanent; }
    QString description() const { return QStringLiteral("HTTP %1").arg(status); }
};

struct ProviderFailure {
    QString provider;
    ErrorCategory category() const { return ErrorCategory::Authentication; }
    QString description() const { return provider + QStringLiteral(" token rejected"); }
};

} // namespace

TEST(Error, CarriesItsCauseWhichCanBeAskedForByType)
{
    // The cause converts to an Error implicitly, and its own category() and description() supply
    // what the error reports.
    const Error error = HttpFailure { 503 };
    EXPECT_EQ(error.category(), ErrorCategory::Retryable);
    EXPECT_EQ(error.description(), "HTTP 503");
    // as() gives a pointer to the held cause, or null when the cause has another type, so check it
    // before use.
    ASSERT_NE(error.as<HttpFailure>(), nullptr);
    EXPECT_EQ(error.as<HttpFailure>()->status, 503);
    EXPECT_EQ(error.as<ProviderFailure>(), nullptr);
    EXPECT_FALSE(error.is<TimeoutError>());

    const Error copy = error; // copies share the cause
    // Compares addresses, not contents: both errors point at one cause object.
    EXPECT_EQ(copy.as<HttpFailure>(), error.as<HttpFailure>());
}

TEST(Error, CategoryComesFromTheCauseOrIsGiven)
{
    const struct {
        Error error;
        ErrorCategory category;
        const char *name;
    } cases[] = {
        { HttpFailure { 404 }, ErrorCategory::Permanent, "permanent" },
        { HttpFailure { 500 }, ErrorCategory::Retryable, "retryable" },
        { ProviderFailure { "Gmail" }, ErrorCategory::Authentication, "authentication" },
        { TimeoutError { 5s }, ErrorCategory::Offline, "offline" },
        { Error(ErrorCategory::Offline, "no route"), ErrorCategory::Offline, "offline" },
    };
    // The description is printed on failure to tell the rows apart, as two of them expect the same
    // category.
    for (const auto &entry : cases) {
        EXPECT_EQ(entry.error.category(), entry.category) << entry.error.description().toStdString();
        EXPECT_EQ(categoryName(entry.error.category()), entry.name);
    }
    // Built from a category and text alone, it holds no HttpFailure, so asking for one gives null.
    const Error plain(ErrorCategory::Permanent, "bad input");
    EXPECT_EQ(plain.as<HttpFailure>(), nullptr);
    // The duration is shown in seconds with its fraction: 1500 ms reads as 1.5 s.
    EXPECT_EQ(Error(TimeoutError { 1500ms }).description(), "Timed out after 1.5 s");
}
