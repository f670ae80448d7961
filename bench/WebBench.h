#pragma once

#include "BenchConfiguration.h"
#include "BenchSupport.h"

#include "kit/MessageBodyProfile.h"

#include "Configuration/CoreManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <functional>
#include <memory>

#include <unistd.h>

namespace orvanta::bench {

// Runs the event loop until done() holds: false once a minute passed without
// (a page that never answers fails its benchmark instead of hanging it).
inline bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The process of a web view benchmark: a private home (settings, caches and
// files under it), offscreen, a service base that answers nothing, the
// engine's sandbox off as root, the web schemes registered, then the
// application object and the library configured. Keep it for the whole of
// main().
class WebBenchApplication {
public:
    WebBenchApplication(int &argc, char **argv)
        : m_application(argc, argv)
    {
        CoreManager::configure(std::make_shared<BenchConfiguration>(m_prepared.home.path()));
    }
    QString home() const { return m_prepared.home.path(); }

private:
    // Before the application object: members are made in this order.
    struct Prepared {
        Prepared()
        {
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
            qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
            if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            registerWebSchemes();
        }
        const TemporaryDataHome home;
    };

    Prepared m_prepared;
    QApplication m_application;
};

} // namespace orvanta::bench
