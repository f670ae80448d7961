#pragma once

#include <QString>

namespace orvanta::test {

// A private home for one test process: HOME and the XDG folders point into a
// fresh temporary folder, so no test sees the developer's files or another
// test's. Must be created before QCoreApplication, which reads them.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace orvanta::test
