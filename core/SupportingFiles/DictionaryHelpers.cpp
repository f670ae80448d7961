/*
 * Rewrites the keys of a property map as titles for display and tests maps for given texts. The
 * rewriting splits each key at its case changes first and capitalizes after, because capitalizing
 * lowers the inner capitals that mark the splits.
 */
#include "SupportingFiles/DictionaryHelpers.h"

namespace orvanta {

namespace {

// A blank between each lower-case ASCII letter and the upper-case one after
// it; the same as replacing "([a-z])([A-Z])" with "$1 $2".
QString splitCamelCase(const QString &key)
{
    QString result;
    result.reserve(key.size() + 4);
    for (qsizetype i = 0; i < key.size(); ++i) {
        result.append(key.at(i));
        const QChar c = key.at(i);
        // Takes both letters of the pair and steps past the second, as a regular expression match
        // would: "aBcD" gives "a Bc D".
        if (c >= u'a' && c <= u'z' && i + 1 < key.size() && key.at(i + 1) >= u'A' && key.at(i + 1) <= u'Z') {
            result.append(QLatin1Char(' '));
            result.append(key.at(++i));
        }
    }
    return result;
}

// First letter of each blank-separated word upper-case, the rest lower-case.
QString capitalizeWords(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result.append(text.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        // A letter outside the BMP takes two UTF-16 units; cutting between them would leave
        // toUpper() half a character.
        const qsizetype first = text.at(i).isHighSurrogate() && i + 1 < end ? 2 : 1;
        result.append(text.mid(i, first).toUpper());
        result.append(text.mid(i + first, end - i - first).toLower());
        i = end;
    }
    return result;
}

} // namespace

QVariantMap asUsageEventParameters(const QVariantMap &dictionary)
{
    QVariantMap parameters;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const QVariant &value = it.value();
        // The type is tested first because toBool() is also true for a number such as 1, which
        // must stay a number.
        const bool isTrue = value.typeId() == QMetaType::Bool && value.toBool();
        // When two keys end up equal, the one later in the map's order overwrites: "threadCount"
        // sorts after "Thread Count", so its value stays.
        parameters.insert(capitalizeWords(splitCamelCase(it.key())), isTrue ? QVariant(QStringLiteral("true")) : value);
    }
    return parameters;
}

bool hasStringValue(const QVariantMap &dictionary, const QString &value, const QString &key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd() || it->typeId() != QMetaType::QString)
        return false;
    return it->toString().normalized(QString::NormalizationForm_C) == value.normalized(QString::NormalizationForm_C);
}

bool hasKeyStringValuePairs(const QVariantMap &dictionary, const QList<std::pair<QString, QString>> &pairs)
{
    for (const auto &[key, value] : pairs) {
        if (!hasStringValue(dictionary, value, key))
            return false;
    }
    return true;
}

} // namespace orvanta
