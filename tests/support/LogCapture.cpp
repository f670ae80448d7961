/*
 * Takes over Qt's logging for the test program: messages go to stderr and to the live captures,
 * and a warning or worse that no guard claims fails the running test. Captures and guards enter a
 * shared hub when constructed and leave it when destroyed. None of this works until
 * installLogHub() has run. Locks are taken hub first, then capture.
 */
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace orvanta::test {

// Has its own lock because other threads may log while the test reads.
struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

namespace {

// Holds plain pointers it does not own. Its mutex also guards the match counts of the guards.
struct Hub {
    std::mutex mutex;
    std::vector<LogCapture *> captures;
    std::vector<ExpectLog *> guards;
};

Hub &hub()
{
    static Hub *instance = new Hub; // outlives every test and static destructor
    return *instance;
}

bool isFailure(QtMsgType type)
{
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

const char *typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

} // namespace

struct LogHubAccess {
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const LogRecord record { type, QString::fromUtf8(context.category ? context.category : "default"), message };
        // Written with stdio, as a Qt log call here would come back into this handler.
        std::fprintf(stderr, "[%s] %s: %s\n", typeName(type), qPrintable(record.category), qPrintable(message));

        bool expected = false;
        {
            // Held while appending, so a capture can't be destroyed halfway through.
            std::lock_guard lock(hub().mutex);
            for (LogCapture *capture : hub().captures)
                capture->append(record);
            if (isFailure(type)) {
                // The first matching guard takes the message. With two guards for the same text
                // and one warning, the second still counts 0 and, if required, fails.
                for (ExpectLog *guard : hub().guards) {
                    if (guard->tryMatch(record)) {
                        expected = true;
                        break;
                    }
                }
            }
        }
        // Reported after the hub lock is released, so code run by the failure report can log
        // without a deadlock.
        if (isFailure(type) && !expected)
            ADD_FAILURE() << "Unexpected " << typeName(type) << " logged in " << record.category.toStdString() << ": "
                          << message.toStdString();
        // Even an expected fatal message ends the process.
        if (type == QtFatalMsg)
            std::abort();
    }

    static void add(LogCapture *capture)
    {
        std::lock_guard lock(hub().mutex);
        hub().captures.push_back(capture);
    }
    static void remove(LogCapture *capture)
    {
        std::lock_guard lock(hub().mutex);
        std::erase(hub().captures, capture);
    }
    static void add(ExpectLog *guard)
    {
        std::lock_guard lock(hub().mutex);
        hub().guards.push_back(guard);
    }
    static int remove(ExpectLog *guard)
    {
        std::lock_guard lock(hub().mutex);
        std::erase(hub().guards, guard);
        // Read under the lock that removes the guard, so the count is final.
        return guard->m_matched;
    }
    static int matched(const ExpectLog *guard)
    {
        std::lock_guard lock(hub().mutex);
        return guard->m_matched;
    }
};

void installLogHub()
{
    qInstallMessageHandler(&LogHubAccess::handle);
}

LogCapture::LogCapture()
    : m_impl(new Impl)
{
    // Registered last: messages can arrive from then on and need m_impl.
    LogHubAccess::add(this);
}

LogCapture::~LogCapture()
{
    // Has to come before the delete, or the handler could append to freed memory.
    LogHubAccess::remove(this);
    delete m_impl;
}

void LogCapture::append(const LogRecord &record)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->records.push_back(record);
}

std::vector<LogRecord> LogCapture::records() const
{
    // Copies under the lock, so callers go through a snapshot while logging continues.
    std::lock_guard lock(m_impl->mutex);
    return m_impl->records;
}

std::vector<LogRecord> LogCapture::inCategory(const QString &category) const
{
    std::vector<LogRecord> result;
    for (const LogRecord &record : records()) {
        if (record.category == category)
            result.push_back(record);
    }
    return result;
}

// An empty category matches any category. The single snapshot keeps begin and end in the same
// vector.
bool LogCapture::contains(const QString &text, const QString &category) const
{
    const std::vector<LogRecord> all = records();
    return std::any_of(all.begin(), all.end(), [&](const LogRecord &record) {
        return (category.isEmpty() || record.category == category) && record.message.contains(text);
    });
}

ExpectLog::ExpectLog(QString category, QString containing, bool required)
    : m_category(std::move(category))
    , m_containing(std::move(containing))
    , m_required(required)
{
    LogHubAccess::add(this);
}

ExpectLog::~ExpectLog()
{
    // remove() must stay the left operand: behind m_required it would be skipped for optional
    // guards, leaving a dangling pointer in the hub.
    if (LogHubAccess::remove(this) == 0 && m_required) {
        ADD_FAILURE() << "Expected a warning or error"
                      << (m_category.isEmpty() ? std::string() : " in " + m_category.toStdString()) << " containing \""
                      << m_containing.toStdString() << "\", but none was logged";
    }
}

int ExpectLog::matched() const
{
    return LogHubAccess::matched(this);
}

// Runs under the hub lock, which protects the count. The category must be equal, the text only
// contained; an empty one matches anything.
bool ExpectLog::tryMatch(const LogRecord &record)
{
    if (!m_category.isEmpty() && record.category != m_category)
        return false;
    if (!record.message.contains(m_containing))
        return false;
    ++m_matched;
    return true;
}

} // namespace orvanta::test
