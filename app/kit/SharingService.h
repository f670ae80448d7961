#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace orvanta {

// A service of the system that posts what it is handed (texts, images) on
// the user's behalf, found by name. This system offers none of its own:
// named() finds only what was installed, so a screen hides what would use
// one. Main thread only.
class SharingService {
public:
    static QString postOnTwitter() { return QStringLiteral("postOnTwitter"); }
    static QString postOnFacebook() { return QStringLiteral("postOnFacebook"); }

    virtual ~SharingService() = default;

    // Shows the service's own way of posting the items (a QString or a
    // QImage each), in order.
    virtual void performWithItems(const QVariantList &items) = 0;

    // The service of that name, or null.
    static std::shared_ptr<SharingService> named(const QString &name);
    // Offers service under name (null takes the name back).
    static void install(const QString &name, std::shared_ptr<SharingService> service);
};

} // namespace orvanta
