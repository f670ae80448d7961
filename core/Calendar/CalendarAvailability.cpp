/*
 * Groups start times and lengths into days once, in the constructor, and renders them to HTML
 * through a ctemplate dictionary on demand. The JSON array joins the two steps: rendering reads
 * back the "dateString" and "durations" keys the constructor wrote, so both must keep the same
 * names. Each failed check ends rendering with an empty string, and the analytics event is tracked
 * only once the template has expanded.
 */
#include "Calendar/CalendarAvailability.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/ServiceBases.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/MongoObjectId.h"
#include "SupportingFiles/SystemLog.h"
#include "Templates/CardTemplates.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <ctemplate/template.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace orvanta {

namespace {

const char *const availabilityTemplateName = "orvanta-core-html/calendar_availabilities.html";

// The slot's length in whole minutes, when it has one an int holds.
std::optional<int> availabilityWholeMinutes(double length)
{
    // NaN compares false with everything, so it would pass the range test below and reach an
    // undefined conversion to int.
    if (!std::isfinite(length))
        return std::nullopt;
    // Cuts toward zero before the range test: 30.9 gives 30 and -0.5 gives 0. Negative lengths
    // within the range of int are kept.
    const double minutes = std::trunc(length);
    if (minutes < double(std::numeric_limits<int>::min()) || minutes > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(minutes);
}

} // namespace

CalendarAvailability::CalendarAvailability(const std::vector<Slot> &dates)
    : id(MongoObjectId())
{
    std::vector<std::pair<QDateTime, int>> slots;
    for (const Slot &slot : dates) {
        const std::optional<int> minutes = availabilityWholeMinutes(slot.second);
        if (slot.first.isValid() && minutes)
            slots.emplace_back(slot.first, *minutes);
    }
    // Sorting comes before grouping, so both the days and the ranges within each day follow the
    // start times. Being stable, it leaves slots with equal starts in the order given.
    std::stable_sort(slots.begin(), slots.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    // The map orders its keys as text rather than by date, so the separate list keeps the days in
    // order of first appearance for the final loop.
    std::map<QString, QJsonArray> ranges;
    QStringList days;
    for (const auto &[start, minutes] : slots) {
        const QString day = toShortDateString(start);
        const QString range
            = toTimeString(start) + QStringLiteral(" - ") + toTimeString(dateByAddingMinutes(start, minutes));
        ranges[day].append(range);
        if (!days.contains(day))
            days.append(day);
    }
    for (const QString &day : days)
        datesArray.append(
            QJsonObject { { QStringLiteral("dateString"), day }, { QStringLiteral("durations"), ranges[day] } });
}

QString CalendarAvailability::toHTML() const
{
    return toHTML(availabilityTemplateName);
}

QString CalendarAvailability::toHTML(const char *templateName) const
{
    if (!QDir(QStringLiteral(":/orvanta-core-html")).exists()) {
        qCWarning(systemLog) << "Failed to retrieve bundle";
        return QString();
    }
    // Checked ahead of expansion so that an unknown or unparsable template gets its own log
    // message.
    if (!cardtemplates::registered(templateName)) {
        qCWarning(systemLog).noquote() << "Failed to render calendar template" << templateName
                                       << "is not among the library's templates or does not parse";
        return QString();
    }
    ctemplate::TemplateDictionary dictionary("availability");
    cardtemplates::setValue(dictionary, "id", id);
    cardtemplates::setValue(
        dictionary, "timeZone", TimeSource::instance().currentDateTime().toLocalTime().timeZoneAbbreviation());
    for (const QJsonValue &entry : datesArray) {
        // Each call adds one more repetition of the section, so a day with two ranges gets two
        // nested "durations" entries. The parent dictionary owns what it returns, so nothing is
        // deleted here.
        ctemplate::TemplateDictionary *day = dictionary.AddSectionDictionary("datesArray");
        cardtemplates::setValue(*day, "dateString", entry.toObject().value(QLatin1String("dateString")).toString());
        for (const QJsonValue &range : entry.toObject().value(QLatin1String("durations")).toArray())
            cardtemplates::setValue(*day->AddSectionDictionary("durations"), "duration", range.toString());
    }
    std::string output;
    if (!ctemplate::ExpandTemplate(templateName, ctemplate::DO_NOT_STRIP, &dictionary, &output)) {
        qCWarning(systemLog).noquote() << "Failed to render calendar template" << templateName
                                       << "could not be expanded";
        return QString();
    }
    Analytics::sharedInstance().track(AnalyticsEvent::CalendarInviteCreated);
    return QString::fromStdString(output);
}

QString CalendarAvailability::closeButtonsJSString()
{
    // The class name must match the one on the rendered block, or the script finds no block to
    // give a bar.
    return cardtemplates::closeBarsScript(QStringLiteral("ov-calendar-availability"),
        QStringLiteral("position:relative; top: -20px;"),
        serviceBaseUrl(ServiceBase::Service) + "v1/img/link-preview/close@3x.png");
}

} // namespace orvanta
