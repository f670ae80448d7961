#pragma once

#include <QPointer>
#include <QWebEngineProfile>

#include <functional>

class QWebEnginePage;

namespace orvanta {

// The off-the-record web profile of one signed-in session. Its cookies,
// cache and page storage live in memory for as long as the profile does, and
// the engine offers no way to empty the storage: so a session's end retires
// the profile and pages made afterwards get a fresh one. A retired profile
// deletes its cookies at once, so no page still open on it sends them, and
// is itself deleted once the last page made with it is gone. Main thread.
class WebProfileSession {
public:
    // make builds a profile, owned by the application.
    explicit WebProfileSession(std::function<QWebEngineProfile *()> make);

    // The session's profile, made on first use; none once the application
    // has deleted it at exit.
    QWebEngineProfile *profile();
    // Counts a page made with profile() until it is destroyed.
    void follow(QWebEnginePage *page);
    // Retires the session's profile, if it was made.
    void retire();
    static bool isRetired(const QWebEngineProfile *profile);

private:
    std::function<QWebEngineProfile *()> m_make;
    QPointer<QWebEngineProfile> m_profile;
    bool m_made = false;
};

} // namespace orvanta
