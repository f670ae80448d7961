#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// Which steps of the first-run guidance the signed-in user has gone through:
// false while a step or hint is still to be shown, true once done. Each
// flag's JSON key is its own name.
struct Onboarding {
    // Every flag false.
    Onboarding() = default;
    // Each flag from its key when that holds a Boolean; false otherwise.
    // Further keys the service may hold are ignored.
    explicit Onboarding(const QJsonObject &json);

    bool sendMessage = false;
    bool activityFeed = false;
    bool accessMessageTemplateGem = false;
    bool saveMessageTemplateGem = false;
    bool sendLaterGem = false;
    bool shareLinkGem = false;
    bool unsubscribeGem = false;
    bool textFormattingGem = false;
    bool calInviteGem = false;
    bool followUpGem = false;
    bool teamSharePrompt = false;
    bool composeNoteGem = false;

    // Exactly the twelve flags, each a Boolean.
    QJsonObject json() const;

    // The key-value store key of the record, "onboarding" unless replaced;
    // from any thread.
    static QString key();
    static void setKey(const QString &key);

    friend bool operator==(const Onboarding &, const Onboarding &) = default;
};

} // namespace orvanta
