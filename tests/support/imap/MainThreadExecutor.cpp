#include "support/imap/MainThreadExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvanta::test {

imapkit::CallbackExecutor mainThreadExecutor()
{
    return [](std::function<void()> callback) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(callback), Qt::QueuedConnection);
    };
}

} // namespace orvanta::test
