#include "Drafts/DraftCalendarInvite.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/ServiceBases.h"
#include "Drafts/Draft.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/MongoObjectId.h"
#include "SupportingFiles/SystemLog.h"
#include "SupportingFiles/WireDates.h"
#include "Templates/CardTemplates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <ctemplate/template.h>

#include <mutex>

namespace orvanta {

namespace {

const char *const inviteTemplateName = "orvanta-core-html/calinvite.html";

// The text as one JSON (and so JavaScript) string literal.
QString stringLiteral(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

DraftCalendarInvite::DraftCalendarInvite()
    : id(MongoObjectId())
{
}

DraftCalendarInvite::DraftCalendarInvite(const Draft &draft)
    : DraftCalendarInvite()
{
    recipients = draft.to + draft.cc;
}

DraftCalendarInvite::DraftCalendarInvite(const QJsonObject &json)
    : DraftCalendarInvite()
{
    id = jsonString(json, u"id").value_or(id);
    if (const std::optional<QString> text = jsonString(json, u"name"))
        name = text;
    recipients = jsonStringArray(json, u"recipients").value_or(recipients);
    start = jsonDate(json, u"start");
    end = jsonDate(json, u"end");
    location = jsonString(json, u"location");
    notes = jsonString(json, u"notes");
}

QJsonObject DraftCalendarInvite::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("name"), name.value_or(QString()) },
        { QStringLiteral("recipients"), QJsonArray::fromStringList(recipients) } };
    if (start)
        json.insert(QStringLiteral("start"), toISO8601String(*start));
    if (end)
        json.insert(QStringLiteral("end"), toISO8601String(*end));
    if (location)
        json.insert(QStringLiteral("location"), *location);
    if (notes)
        json.insert(QStringLiteral("notes"), *notes);
    return json;
}

QString DraftCalendarInvite::timeString() const
{
    if (!start || !end)
        return QString();
    return toShortDateString(*start) + QStringLiteral(" at ") + toTimeString(*start) + QStringLiteral(" - ")
        + toTimeString(*end);
}

QString DraftCalendarInvite::toHTML() const
{
    if (!cardtemplates::registered(inviteTemplateName)) {
        qCWarning(systemLog) << "Failed to retrieve bundle";
        return QString();
    }
    ctemplate::TemplateDictionary dictionary("invite");
    cardtemplates::setValue(dictionary, "id", id);
    cardtemplates::setValue(dictionary, "name", name.value_or(QString()));
    cardtemplates::setValue(dictionary, "time", timeString());
    for (const QString &recipient : recipients)
        cardtemplates::setValue(*dictionary.AddSectionDictionary("PARTICIPANT"), "participant", recipient);
    cardtemplates::setValue(
        dictionary, "timeZone", TimeSource::instance().currentDateTime().toLocalTime().timeZoneAbbreviation());
    cardtemplates::setSection(dictionary, "LOCATION", "location", location);
    cardtemplates::setSection(dictionary, "NOTES", "notes", notes);
    std::string output;
    if (!ctemplate::ExpandTemplate(inviteTemplateName, ctemplate::DO_NOT_STRIP, &dictionary, &output)) {
        qCWarning(systemLog) << "Failed to render calendar template"
                             << "calinvite.html could not be expanded";
        return QString();
    }
    Analytics::sharedInstance().track(AnalyticsEvent::CalendarInviteCreated);
    return QString::fromStdString(output);
}

QString DraftCalendarInvite::toJSString() const
{
    return QStringLiteral("document.execCommand('insertParagraph',false); document.execCommand('insertHTML', false, "
                          "'<div><br></div><div id=\"ov-calendar-invite\"></div><div><br></div>'); "
                          "document.getElementById('ov-calendar-invite').innerHTML = ")
        + stringLiteral(toHTML()) + QStringLiteral(";\n");
}

QString DraftCalendarInvite::closeButtonsJSString()
{
    return cardtemplates::closeBarsScript(QStringLiteral("ov-calendar-invite"),
        QStringLiteral("position:relative; right: -1px;"),
        serviceBaseUrl(ServiceBase::Service) + "v1/img/calendar-invite/close@3x.png");
}

} // namespace orvanta
