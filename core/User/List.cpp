#include "User/List.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

namespace orvanta {

List::List()
{
    Fields &f = m_fields.unlocked();
    f.createdDate = TimeSource::instance().currentDateTime();
    f.updatedDate = f.createdDate;
}

List::List(const QString &name, const std::optional<QString> &color)
    : List()
{
    Fields &f = m_fields.unlocked();
    f.name = name;
    f.color = color;
}

List::List(const QJsonObject &json)
    : List()
{
    Fields &f = m_fields.unlocked();
    f.id = jsonString(json, u"id").value_or(f.id);
    f.name = jsonString(json, u"name").value_or(f.name);
    f.hide = jsonBool(json, u"hide").value_or(f.hide);
    f.createdDate = jsonDate(json, u"created").value_or(f.createdDate);
    f.updatedDate = jsonDate(json, u"updated").value_or(f.updatedDate);
    if (const std::optional<QString> status = jsonString(json, u"status"))
        f.status = listStatusFromRawValue(*status).value_or(f.status);
    if (const std::optional<QString> color = jsonString(json, u"color"))
        f.color = color;
}

QString List::id() const
{
    return m_fields.get(&Fields::id);
}

void List::setId(const QString &id)
{
    m_fields.set(&Fields::id, id);
}

QString List::name() const
{
    return m_fields.get(&Fields::name);
}

void List::setName(const QString &name)
{
    m_fields.set(&Fields::name, name);
}

QDateTime List::createdDate() const
{
    return m_fields.get(&Fields::createdDate);
}

void List::setCreatedDate(const QDateTime &date)
{
    m_fields.set(&Fields::createdDate, date);
}

QDateTime List::updatedDate() const
{
    return m_fields.get(&Fields::updatedDate);
}

void List::setUpdatedDate(const QDateTime &date)
{
    m_fields.set(&Fields::updatedDate, date);
}

std::optional<QString> List::color() const
{
    return m_fields.get(&Fields::color);
}

void List::setColor(const std::optional<QString> &color)
{
    m_fields.set(&Fields::color, color);
}

bool List::hide() const
{
    return m_fields.get(&Fields::hide);
}

void List::setHide(bool hide)
{
    m_fields.set(&Fields::hide, hide);
}

ListStatus List::status() const
{
    return m_fields.get(&Fields::status);
}

void List::setStatus(ListStatus status)
{
    m_fields.set(&Fields::status, status);
}

QJsonObject List::json() const
{
    const Fields f = m_fields.snapshot();
    QJsonObject result {
        { QStringLiteral("id"), f.id },
        { QStringLiteral("name"), f.name },
        { QStringLiteral("hide"), f.hide },
        { QStringLiteral("created"), toISO8601String(f.createdDate) },
        { QStringLiteral("updated"), toISO8601String(f.updatedDate) },
        { QStringLiteral("status"), rawValue(f.status) },
    };
    if (f.color)
        result.insert(QStringLiteral("color"), *f.color);
    return result;
}

bool operator==(const List &a, const List &b)
{
    if (&a == &b)
        return true;
    const List::Fields x = a.m_fields.snapshot();
    const List::Fields y = b.m_fields.snapshot();
    return x.id == y.id && x.name == y.name && toISO8601String(x.createdDate) == toISO8601String(y.createdDate)
        && toISO8601String(x.updatedDate) == toISO8601String(y.updatedDate) && x.color == y.color
        && x.status == y.status;
}

} // namespace orvanta
