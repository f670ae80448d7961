/*
 * Translates HistoryObject to its wire name and back by searching one small table from the top.
 */
#include "History/HistoryObject.h"

#include <array>

namespace orvanta {

namespace {

struct Name {
    HistoryObject object;
    const char16_t *text;
};

// Both directions read these rows, so a new kind needs one here; without it, it is written as
// "unknown" and its text is not recognised.
constexpr std::array names = {
    Name { HistoryObject::thread, u"thread" },
    Name { HistoryObject::contact, u"contact" },
    Name { HistoryObject::contactNote, u"contactNote" },
    Name { HistoryObject::contactGroup, u"contactGroup" },
    Name { HistoryObject::draft, u"draft" },
    Name { HistoryObject::template_, u"template" },
    Name { HistoryObject::teamMember, u"teamMember" },
    Name { HistoryObject::integration, u"integration" },
    Name { HistoryObject::team, u"team" },
    Name { HistoryObject::unknown, u"unknown" },
};

} // namespace

QString rawValue(HistoryObject object)
{
    for (const Name &name : names) {
        if (name.object == object)
            return QString::fromUtf16(name.text);
    }
    return QStringLiteral("unknown");
}

// Matches the exact text, case included: "thread" gives the thread kind, "Thread" gives nothing,
// and "unknown" gives the unknown kind.
std::optional<HistoryObject> historyObjectFromRawValue(QStringView text)
{
    for (const Name &name : names) {
        if (text == QStringView(name.text))
            return name.object;
    }
    return std::nullopt;
}

} // namespace orvanta
