/*
 * Reads and writes the guidance flags as JSON through one table that pairs each key with a pointer
 * to member. The constructor and json() walk the same table, so a record written by one is read
 * back by the other. The store key is separate, process-wide state behind a mutex.
 */
#include "SupportingFiles/Onboarding.h"

#include "SupportingFiles/JsonValues.h"

#include <array>
#include <mutex>

namespace orvanta {

namespace {

struct Flag {
    const char16_t *key;
    bool Onboarding::*member;
};

// A new flag needs a row here and a larger count; a flag without a row would be neither read nor
// written.
constexpr std::array<Flag, 12> flags { {
    { u"sendMessage", &Onboarding::sendMessage },
    { u"activityFeed", &Onboarding::activityFeed },
    { u"accessMessageTemplateGem", &Onboarding::accessMessageTemplateGem },
    { u"saveMessageTemplateGem", &Onboarding::saveMessageTemplateGem },
    { u"sendLaterGem", &Onboarding::sendLaterGem },
    { u"shareLinkGem", &Onboarding::shareLinkGem },
    { u"unsubscribeGem", &Onboarding::unsubscribeGem },
    { u"textFormattingGem", &Onboarding::textFormattingGem },
    { u"calInviteGem", &Onboarding::calInviteGem },
    { u"followUpGem", &Onboarding::followUpGem },
    { u"teamSharePrompt", &Onboarding::teamSharePrompt },
    { u"composeNoteGem", &Onboarding::composeNoteGem },
} };

struct KeyHolder {
    std::mutex mutex;
    QString key = QStringLiteral("onboarding");
};

KeyHolder &keyHolder()
{
    static auto *holder = new KeyHolder; // lives as long as the process
    return *holder;
}

} // namespace

Onboarding::Onboarding(const QJsonObject &json)
{
    for (const Flag &flag : flags)
        this->*flag.member = jsonBool(json, flag.key).value_or(false);
}

QJsonObject Onboarding::json() const
{
    QJsonObject result;
    for (const Flag &flag : flags)
        result.insert(QString::fromUtf16(flag.key), this->*flag.member);
    return result;
}

QString Onboarding::key()
{
    KeyHolder &holder = keyHolder();
    std::lock_guard lock(holder.mutex);
    // The returned copy is made while the lock is still held, so a concurrent setKey() cannot
    // change the string during copying.
    return holder.key;
}

void Onboarding::setKey(const QString &key)
{
    KeyHolder &holder = keyHolder();
    std::lock_guard lock(holder.mutex);
    holder.key = key;
}

} // namespace orvanta
