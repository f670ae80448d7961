#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace orvanta::test {

struct LogRecord {
    QtMsgType type;
    QString category;
    QString message;
};

// Routes every Qt log message of the test process through the test harness:
// captures see them, and a warning or worse fails the running test unless an
// ExpectLog guard expects it. Installed once by the tests' main().
void installLogHub();

// Records every message logged, on any thread, while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogRecord> records() const;
    std::vector<LogRecord> inCategory(const QString &category) const;
    // Whether any message (in the category, when one is given) contains text.
    bool contains(const QString &text, const QString &category = {}) const;
    // Whether any message anywhere contains text; for asserting that a secret
    // never reached a log.
    bool anyContains(const QString &text) const { return contains(text); }

private:
    friend struct LogHubAccess;
    void append(const LogRecord &record);

    struct Impl;
    Impl *m_impl;
};

// A scoped guard for one expected failure message: warnings and worse in the
// category (any category when empty) whose text contains the given text are
// not failures while it lives. The test fails if none arrived by its end.
class ExpectLog {
public:
    // required false: none need arrive (a message that may or may not come).
    ExpectLog(QString category, QString containing, bool required = true);
    ~ExpectLog();
    ExpectLog(const ExpectLog &) = delete;
    ExpectLog &operator=(const ExpectLog &) = delete;

    int matched() const;

private:
    friend struct LogHubAccess;
    bool tryMatch(const LogRecord &record);

    QString m_category;
    QString m_containing;
    bool m_required = true;
    int m_matched = 0;
};

} // namespace orvanta::test
