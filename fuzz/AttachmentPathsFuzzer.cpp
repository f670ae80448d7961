// Arbitrary message ids and file names become an attachment's folder and file
// name. Whatever they hold, the folder must be one new component below the
// messages folder and the file one harmless component inside it, also when
// numbered; a joined path that leaves its folder aborts.
#include "FuzzText.h"

#include "Mail/Stores/MessageStore.h"
#include "SupportingFiles/SafeFileNames.h"

#include <QDir>

#include <cstdlib>

namespace {

bool isOneComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    // The id runs to the first U+0001, the name is the rest; without one both
    // are the whole text.
    const QString text = fuzz::textFrom(data, size);
    const qsizetype split = text.indexOf(QChar(1));
    const QString id = split < 0 ? text : text.left(split);
    const QString name = split < 0 ? text : text.mid(split + 1);

    const QString messages = QStringLiteral("/data/messages/");
    const QString folder = MessageStore::attachmentsDirectory(messages, id, std::nullopt);
    check(folder.startsWith(messages) && folder.endsWith(QLatin1Char('/')));
    const QString component = folder.mid(messages.size()).chopped(1);
    check(isOneComponent(component));
    check(QDir::cleanPath(folder) == messages + component);

    const QString safe = safeFileName(name);
    check(isOneComponent(safe));
    check(!safe.startsWith(QLatin1Char('.')));
    check(safe.toUtf8().size() <= 200);
    for (const QChar character : safe)
        check(character != QLatin1Char('\\') && character.category() != QChar::Other_Control);
    check(safeFileName(safe) == safe);

    for (const QString &file : { safe, numberedFileName(safe, 1), numberedFileName(safe, 1000) }) {
        const std::optional<QString> path = pathInside(folder, file);
        check(path && *path == folder + file);
        check(QDir::cleanPath(*path) == messages + component + QLatin1Char('/') + file);
    }
    // Whatever the name, the join refuses what would leave the folder.
    if (const std::optional<QString> raw = pathInside(folder, name))
        check(QDir::cleanPath(*raw).startsWith(messages + component + QLatin1Char('/')));
    return 0;
}
