#pragma once

#include "kit/Popover.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

class UserStore;

// One first-run hint of the application: its key, texts, optional button and
// where it opens. Whether a hint was shown is kept twice: a local flag in the
// user defaults ("OnboardingTip-" + key, shared by every service user of this
// computer account) that the tooltip consults, and for the kinds the service
// tracks, a flag of the signed-in user's onboarding record. Main thread only.
class OnboardingTip {
public:
    enum class Kind {
        FollowUpReminder,
        Unsubscribe,
        ViewTracks,
        SendLater,
        ShareLink,
        CalInvite,
        TextFormatting,
        MessageTemplate,
        SaveMessageTemplate,
        MessageTemplatePreference,
        ActivityFeed,
        AutoBcc,
        BlockTracking,
        ContactProfile,
        Vuradadu,
        Contacts,
        OnboardingSend,
        ContactNotes,
    };
    static constexpr int kindCount = 18;

    OnboardingTip(Kind kind)
        : m_kind(kind)
    {
    }

    // The kind whose key is exactly rawValue (case and spaces count).
    static std::optional<OnboardingTip> fromRawValue(const QString &rawValue);

    Kind kind() const { return m_kind; }
    QString rawValue() const;
    QString title() const;
    QString message() const;
    // "Try it!" or "Got it!" for the kinds with a button.
    std::optional<QString> buttonTitle() const;
    // What the button does, for exactly the kinds with a button title.
    std::function<void()> action() const;
    Popover::Edge preferredEdge() const;
    // Shown whenever asked, even when shown before or over another hint.
    bool isOnDemand() const;
    QString defaultsKey() const;
    bool isShown() const;
    // Sets the local flag and, for a tracked kind while the user's onboarding
    // record is known, that record's flag, sent to the service through the
    // user store. Block Tracking is never recorded, so it shows every time it
    // is asked for.
    void markShown(UserStore &userStore) const;

    friend bool operator==(const OnboardingTip &, const OnboardingTip &) = default;

private:
    Kind m_kind;
};

} // namespace orvanta
