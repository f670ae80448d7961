/*
 * Takes the first source that holds more than blanks, with a fixed address as the last resort.
 */
#include "Configuration/OnboardingAddress.h"

#include <QSettings>

namespace orvanta {

QString onboardingAddress()
{
    // Trimmed before the test, so a variable of blanks only counts as unset.
    QString value = qEnvironmentVariable("ORVANTA_ONBOARDING_ADDRESS").trimmed();
    if (value.isEmpty()) {
        const QSettings settings; // one per use: QSettings is not thread-safe
        value = settings.value(QStringLiteral("Network/onboardingAddress")).toString().trimmed();
    }
    return value.isEmpty() ? QStringLiteral("onboarding@orvanta.invalid") : value;
}

} // namespace orvanta
