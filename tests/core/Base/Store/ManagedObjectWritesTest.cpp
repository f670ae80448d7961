// The typed writes of an optional field on a managed object: a value is held
// as the kind the typed read gives back, none as NULL, in memory and through
// a real store file.
#include "StoreTestSupport.h"

#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/ManagedObjectContext.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <functional>
#include <map>

using namespace orvanta;
using namespace orvanta::test;

namespace managedobjectwrites {
namespace {

// One typed write: the attribute, the write with a value and what reading
// it back gives, as a text to compare (empty for no value).
struct WriteCase {
    const char *name;
    const char *key;
    std::function<void(ManagedObject &)> writeValue;
    std::function<void(ManagedObject &)> writeNone;
    std::function<QString(const ManagedObject &)> read;
    QString expected;
};

const QDateTime local(QDate(2024, 2, 29), QTime(23, 15, 30, 250), QTimeZone(3600 * -3));
const QJsonObject dictionary { { "name", "Ann" }, { "count", 3 }, { "tags", QJsonArray { "a", "b" } } };

QString text(const std::optional<QString> &value)
{
    return value ? QStringLiteral("string:") + *value : QString();
}
QString text(const std::optional<QDateTime> &value)
{
    return value ? QStringLiteral("date:") + value->toString(Qt::ISODateWithMs) : QString();
}
QString text(const std::optional<bool> &value)
{
    return value ? QStringLiteral("bool:") + (*value ? "true" : "false") : QString();
}
QString text(const std::optional<qint64> &value)
{
    return value ? QStringLiteral("integer:") + QString::number(*value) : QString();
}
QString text(const std::optional<QStringList> &value)
{
    return value ? QStringLiteral("strings:") + value->join(u'|') : QString();
}
QString text(const std::optional<QJsonObject> &value)
{
    return value ? QStringLiteral("dictionary:") + QString::number(value->size()) + u':'
            + value->value("name").toString() + u':' + QString::number(value->value("count").toInteger()) + u':'
            + value->value("tags").toArray().at(1).toString()
                 : QString();
}

template<class T> std::function<void(ManagedObject &)> write(const char *key, std::optional<T> value)
{
    return [key, value](ManagedObject &object) { object.setValue(key, value); };
}

std::vector<WriteCase> writeCases()
{
    return {
        { "a string", "remark", write<QString>("remark", QStringLiteral("said")),
            write<QString>("remark", std::nullopt), [](const ManagedObject &o) { return text(o.string("remark")); },
            "string:said" },
        { "an empty string is a value", "title", write<QString>("title", QString("")),
            write<QString>("title", std::nullopt), [](const ManagedObject &o) { return text(o.string("title")); },
            "string:" },
        { "a date, read in UTC", "due", write<QDateTime>("due", local), write<QDateTime>("due", std::nullopt),
            [](const ManagedObject &o) { return text(o.date("due")); },
            "date:" + local.toUTC().toString(Qt::ISODateWithMs) },
        { "false is a value", "pinned", write<bool>("pinned", false), write<bool>("pinned", std::nullopt),
            [](const ManagedObject &o) { return text(o.boolean("pinned")); }, "bool:false" },
        { "a 64-bit integer", "rank", write<qint64>("rank", qint64(-1) << 40), write<qint64>("rank", std::nullopt),
            [](const ManagedObject &o) { return text(o.integer("rank")); },
            "integer:" + QString::number(qint64(-1) << 40) },
        { "a list of strings", "extra", write<QStringList>("extra", QStringList { "x", "", "z" }),
            write<QStringList>("extra", std::nullopt), [](const ManagedObject &o) { return text(o.strings("extra")); },
            "strings:x||z" },
        { "a dictionary", "extra", write<QJsonObject>("extra", dictionary), write<QJsonObject>("extra", std::nullopt),
            [](const ManagedObject &o) { return text(o.dictionary("extra")); }, "dictionary:3:Ann:3:b" },
    };
}

// A note row with every column of the rest filled, so a NULL is the write's.
ManagedObject &insertNote(ManagedObjectContext &context, const QString &id)
{
    ManagedObject &object = Note::make(id).managedObject(context);
    object.setValue("remark", QStringLiteral("before"));
    object.setValue("due", local);
    object.setValue("extra", QVariantList { "before" });
    return object;
}

TEST(ManagedObjectWrites, AValueReadsBackAsItsKindAndNoneAsNullInMemory)
{
    for (const WriteCase &c : writeCases()) {
        SCOPED_TRACE(c.name);
        ManagedObject object(EntityRegistry::instance().entity(Note::entityName()));
        c.writeValue(object);
        EXPECT_EQ(c.read(object), c.expected);
        EXPECT_TRUE(object.problem().isEmpty());
        // None replaces the value with NULL, as an attribute never set.
        c.writeNone(object);
        EXPECT_EQ(c.read(object), QString());
        EXPECT_FALSE(object.value(c.key).isValid());
    }
}

TEST(ManagedObjectWrites, AValueAndNoneSurviveTheStoreFile)
{
    clearTestTables();
    const std::vector<WriteCase> cases = writeCases();
    {
        ContextOrError created = CoreDataStackManager::sharedManager().createPrivateQueueContext();
        auto *context = std::get_if<std::unique_ptr<ManagedObjectContext>>(&created);
        ASSERT_TRUE(context);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            cases[i].writeValue(insertNote(**context, QStringLiteral("value-%1").arg(i)));
            ManagedObject &none = insertNote(**context, QStringLiteral("none-%1").arg(i));
            cases[i].writeValue(none);
            cases[i].writeNone(none);
        }
        ASSERT_FALSE((*context)->save().has_value());
    }

    const std::map<QString, ManagedObject> rows = storedNotes();
    ASSERT_EQ(rows.size(), cases.size() * 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ManagedObject &value = rows.at(QStringLiteral("value-%1").arg(i));
        const ManagedObject &none = rows.at(QStringLiteral("none-%1").arg(i));
        EXPECT_EQ(cases[i].read(value), cases[i].expected);
        EXPECT_EQ(cases[i].read(none), QString());
        EXPECT_FALSE(none.value(cases[i].key).isValid()); // NULL in the file
        // The other columns are as the row was made.
        EXPECT_EQ(value.string("id"), QStringLiteral("value-%1").arg(i));
        EXPECT_EQ(none.string("folder"), QStringLiteral("inbox"));
    }
}

TEST(ManagedObjectWrites, AnUnknownAttributeFailsTheObjectWithOrWithoutAValue)
{
    for (const bool withValue : { true, false }) {
        SCOPED_TRACE(withValue);
        ManagedObject object(EntityRegistry::instance().entity(Note::entityName()));
        object.setValue("colour", withValue ? std::optional<QString>("red") : std::nullopt);
        EXPECT_FALSE(object.problem().isEmpty());
    }
}

} // namespace
} // namespace managedobjectwrites
