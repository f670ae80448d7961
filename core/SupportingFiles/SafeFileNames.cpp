/*
 * Turns ids and file names from outside into single path components and joins them to a folder.
 * safeFolderName() and safeFileName() rewrite a name, with a hash standing in for what is lost,
 * numberedFileName() makes a variant of a name that is taken, and pathInside() rewrites nothing
 * but refuses a name that would not land directly in the folder. Lengths of file names are counted
 * in UTF-8 bytes, not in UTF-16 units.
 */
#include "SupportingFiles/SafeFileNames.h"

#include "SupportingFiles/PlainIdentifier.h"
#include "SupportingFiles/StringEncodingHelpers.h"

#include <QDir>

namespace orvanta {

namespace {

constexpr qsizetype maximumNameBytes = 200;
// Longer "extensions" are no extensions: the cut keeps only short ones.
constexpr qsizetype maximumExtensionBytes = 32;

// Bytes one code point takes in UTF-8: 1 for "a", 2 for U+00E9, 3 for U+20AC, 4 from U+10000 up.
qsizetype utf8Size(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

qsizetype utf8Size(const QString &text)
{
    qsizetype size = 0;
    for (const char32_t codePoint : text.toUcs4())
        size += utf8Size(codePoint);
    return size;
}

// The longest start of text within the byte budget, never splitting a code
// point.
QString leftUtf8Bytes(const QString &text, qsizetype budget)
{
    QString result;
    qsizetype used = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        used += utf8Size(codePoint);
        if (used > budget)
            break;
        result.append(QString::fromUcs4(&codePoint, 1));
    }
    return result;
}

} // namespace

QString safeFolderName(const QString &id)
{
    if (id.size() <= maximumNameBytes && isPlainIdentifier(id))
        return id;
    return QStringLiteral("id~") + fnv1aHex(id);
}

QString safeFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar character = name.at(i);
        // A valid pair is copied whole, and ++i skips its second half, which would otherwise be
        // replaced as unpaired on the next round.
        if (character.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            safe.append(character);
            safe.append(name.at(++i));
        } else if (character.isSurrogate()) {
            safe.append(QChar(QChar::ReplacementCharacter));
        } else if (character == QLatin1Char('/') || character == QLatin1Char('\\')
            || character.category() == QChar::Other_Control) {
            safe.append(QLatin1Char('_'));
        } else {
            safe.append(character);
        }
    }
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    // Done after the replacements, so "../x" becomes ".._x" and then "_x", while ".." becomes
    // empty and ends as "attachment".
    safe.remove(0, dots);

    if (utf8Size(safe) > maximumNameBytes) {
        QString stem = safe;
        // Hashes the name as it came, so long names that differ just in the part cut off still get
        // different suffixes, barring a hash collision.
        QString suffix = QLatin1Char('~') + fnv1aHex(name).left(8);
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        if (dot > 0) {
            const QString extension = safe.mid(dot + 1);
            if (!extension.isEmpty() && utf8Size(extension) <= maximumExtensionBytes) {
                stem = safe.left(dot);
                suffix += QLatin1Char('.') + extension;
            }
        }
        // The suffix is paid for first: "~", 8 digits and ".pdf" are 13 bytes, which leaves 187
        // for the stem. The longest suffix is 42 bytes, so the stem's budget is at least 158.
        safe = leftUtf8Bytes(stem, maximumNameBytes - utf8Size(suffix)) + suffix;
    }
    return safe.isEmpty() ? QStringLiteral("attachment") : safe;
}

QString numberedFileName(const QString &name, int number)
{
    const QString counter = QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + counter;
    // mid(dot) still begins with the dot, so the counter lands right before the extension.
    return name.left(dot) + counter + name.mid(dot);
}

std::optional<QString> pathInside(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return std::nullopt;
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    const QString path = folder + separator + name;
    // The check the callers rely on, made on the joined text itself.
    const QString base = QDir::cleanPath(folder);
    // The root folder "/" keeps its slash when cleaned, hence the two forms. For "/a/b/" and "c"
    // both sides are "/a/b/c"; a name that cleaning would resolve or change makes them differ and
    // is refused.
    const QString expected = base.endsWith(QLatin1Char('/')) ? base + name : base + QLatin1Char('/') + name;
    if (QDir::cleanPath(path) != expected)
        return std::nullopt;
    return path;
}

} // namespace orvanta
