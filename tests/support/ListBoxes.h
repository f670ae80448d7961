#pragma once

// List mailboxes for tests that name a list by its id.

#include "Mail/Records/MailBox.h"
#include "User/List.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace orvanta::test {

// The user list of that id and name, as the service would give it.
inline std::shared_ptr<List> userList(const QString &id, const QString &name = {})
{
    return std::make_shared<List>(QJsonObject { { "id", id }, { "name", name } });
}

inline MailBox listBox(const QString &id, std::optional<QString> account = std::nullopt, const QString &name = {})
{
    return MailBox::list(userList(id, name), std::move(account));
}

} // namespace orvanta::test
