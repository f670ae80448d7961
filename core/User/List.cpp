#include "User/List.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

namespace orvanta {

List::List()
{
    m_fields.createdDate = TimeSource::instance().currentDateTime();
    m_fields.updatedDate = m_fields.createdDate;
}

List::List(const QString &name, const std::optional<QString> &color)
    : List()
{
    m_fields.name = name;
    m_fields.color = color;
}

List::List(const QJsonObject &json)
    : List()
{
    Fields &f = m_fields;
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

List::Fields List::fields() const
{
    std::lock_guard lock(m_mutex);
    return m_fields;
}

QString List::id() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.id;
}

void List::setId(const QString &id)
{
    std::lock_guard lock(m_mutex);
    m_fields.id = id;
}

QString List::name() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.name;
}

void List::setName(const QString &name)
{
    std::lock_guard lock(m_mutex);
    m_fields.name = name;
}

QDateTime List::createdDate() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.createdDate;
}

void List::setCreatedDate(const QDateTime &date)
{
    std::lock_guard lock(m_mutex);
    m_fields.createdDate = date;
}

QDateTime List::updatedDate() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.updatedDate;
}

void List::setUpdatedDate(const QDateTime &date)
{
    std::lock_guard lock(m_mutex);
    m_fields.updatedDate = date;
}

std::optional<QString> List::color() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.color;
}

void List::setColor(const std::optional<QString> &color)
{
    std::lock_guard lock(m_mutex);
    m_fields.color = color;
}

bool List::hide() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.hide;
}

void List::setHide(bool hide)
{
    std::lock_guard lock(m_mutex);
    m_fields.hide = hide;
}

ListStatus List::status() const
{
    std::lock_guard lock(m_mutex);
    return m_fields.status;
}

void List::setStatus(ListStatus status)
{
    std::lock_guard lock(m_mutex);
    m_fields.status = status;
}

QJsonObject List::json() const
{
    const Fields f = fields();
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
    const List::Fields x = a.fields();
    const List::Fields y = b.fields();
    return x.id == y.id && x.name == y.name && toISO8601String(x.createdDate) == toISO8601String(y.createdDate)
        && toISO8601String(x.updatedDate) == toISO8601String(y.updatedDate) && x.color == y.color
        && x.status == y.status;
}

} // namespace orvanta
