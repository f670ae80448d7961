// Reads arbitrary JSON as the signed-in user, writes its accounts and
// settings back, follows alias chains and renders each signature in the
// service form. Crashes, sanitizer reports and hangs are the failures.
#include "Base/Network/Session.h"
#include "User/Account.h"
#include "User/Preferences.h"
#include "User/User.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;

    const auto user = std::make_shared<User>(document.object());
    Session::instance().setCurrentUser(user);
    for (const std::shared_ptr<Account> &account : user->allAccounts()) {
        const QJsonObject full = account->fullJson();
        // What an account writes, it reads back the same.
        if (Account(full).fullJson() != full)
            std::abort();
        (void)account->mailProviderType();
        (void)account->aliases();
        (void)account->indexString();
        (void)account->signature(QStringLiteral("draft"));
        account->setSignatureHtml(account->signature());
    }
    if (const std::shared_ptr<Preferences> preferences = user->preferences())
        (void)Preferences(preferences->json()).json();
    (void)User::relatedAccountsPredicate(QStringLiteral("a"));
    (void)User::validAccountsPredicate();
    Session::instance().setCurrentUser(nullptr);
    return 0;
}
