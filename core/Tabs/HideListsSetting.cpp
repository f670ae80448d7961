/*
 * Reads and writes one Boolean in the host's settings, accepting both forms in which it can come
 * back.
 */
#include "Tabs/HideListsSetting.h"

#include "Configuration/CoreManager.h"

#include <QSettings>

namespace orvanta {

namespace {

const QString hideListsKey = QStringLiteral("hideLists");

} // namespace

bool storedHideLists()
{
    const QVariant stored = CoreManager::sharedConfiguration()->userDefaults()->value(hideListsKey);
    // A value can come back as a real Boolean or as text. The text comparison is exact, so "True"
    // or a number such as 1 reads as false.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // A settings file keeps a Boolean as its word.
    if (stored.typeId() == QMetaType::QString)
        return stored.toString() == QLatin1String("true");
    return false;
}

void storeHideLists(bool hide)
{
    CoreManager::sharedConfiguration()->userDefaults()->setValue(hideListsKey, hide);
}

} // namespace orvanta
