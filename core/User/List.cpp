#include "User/List.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"
#include "User/User.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvanta {

namespace {

const QChar separator = QLatin1Char('/');

// The signed-in user's lists as they are now; none with nobody signed in.
QList<std::shared_ptr<List>> userLists()
{
    if (const std::shared_ptr<User> user = Session::instance().currentUser())
        return user->lists();
    return {};
}

QSet<QString> namesOf(const QList<std::shared_ptr<List>> &lists)
{
    QSet<QString> names;
    names.reserve(lists.size());
    for (const std::shared_ptr<List> &list : lists)
        names.insert(list->name());
    return names;
}

// The first k components joined again.
QString prefix(const QStringList &components, qsizetype k)
{
    return components.mid(0, k).join(separator);
}

int levelIn(const QString &name, const QSet<QString> &names)
{
    const QStringList components = name.split(separator);
    int level = 0;
    for (qsizetype k = 1; k < components.size(); ++k) {
        if (names.contains(prefix(components, k)))
            ++level;
    }
    return level;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The user-perceived characters of text.
QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

// The tree order of one differing character: "/" first.
bool characterBefore(const QString &x, const QString &y)
{
    if (x == separator)
        return true;
    if (y == separator)
        return false;
    return x < y;
}

} // namespace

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

int List::level() const
{
    return levelIn(name(), namesOf(userLists()));
}

std::shared_ptr<List> List::parentList() const
{
    const QList<std::shared_ptr<List>> lists = userLists();
    const QStringList components = name().split(separator);
    std::shared_ptr<List> candidate;
    for (qsizetype k = 1; k < components.size(); ++k) {
        const QString path = prefix(components, k);
        for (const std::shared_ptr<List> &list : lists) {
            if (list->name() == path)
                candidate = list;
        }
    }
    return candidate;
}

QString List::displayName() const
{
    const QString own = name();
    const QStringList components = own.split(separator);
    if (components.size() < 2)
        return own;
    const QSet<QString> names = namesOf(userLists());
    for (qsizetype k = components.size() - 1; k >= 1; --k) {
        if (names.contains(prefix(components, k)))
            return components.mid(k).join(separator);
    }
    return own;
}

std::vector<std::shared_ptr<List>> List::sublists(Sublists which) const
{
    const QList<std::shared_ptr<List>> lists = userLists();
    const QSet<QString> names = namesOf(lists);
    const QString own = name();
    const QString path = own + separator;
    const int ownLevel = levelIn(own, names);
    std::vector<std::shared_ptr<List>> found;
    for (const std::shared_ptr<List> &list : lists) {
        const QString other = list->name();
        if (!other.startsWith(path))
            continue;
        const int level = levelIn(other, names);
        if (which == Sublists::children ? level == ownLevel + 1 : level > ownLevel)
            found.push_back(list);
    }
    return found;
}

bool List::hasSubLists() const
{
    for (const std::shared_ptr<List> &child : sublists(Sublists::children)) {
        if (child->status() != ListStatus::deleting)
            return true;
    }
    return false;
}

Predicate List::predicate(bool includeSelf, std::optional<bool> read) const
{
    std::vector<Predicate> ids;
    const auto matching = [](const QString &id) { return Predicate::format(QStringLiteral("listId == %@"), { id }); };
    for (const std::shared_ptr<List> &list : sublists(Sublists::descendents))
        ids.push_back(matching(list->id()));
    if (includeSelf)
        ids.push_back(matching(id()));
    const Predicate any = Predicate::orPredicate(ids);
    if (!read)
        return any;
    return Predicate::andPredicate({ Predicate::format(QStringLiteral("read == %@"), { *read }), any });
}

bool operator<(const List &a, const List &b)
{
    const QString x = a.name();
    const QString y = b.name();
    const QString lowerX = x.toLower();
    const QString lowerY = y.toLower();
    if (isAscii(lowerX) && isAscii(lowerY)) {
        const qsizetype n = std::min(lowerX.size(), lowerY.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (lowerX[i] != lowerY[i])
                return characterBefore(QString(lowerX[i]), QString(lowerY[i]));
        }
    } else {
        const QStringList charactersX = graphemes(lowerX);
        const QStringList charactersY = graphemes(lowerY);
        const qsizetype n = std::min(charactersX.size(), charactersY.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (charactersX[i] != charactersY[i])
                return characterBefore(charactersX[i], charactersY[i]);
        }
    }
    return x < y;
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
