#include "Mail/Box.h"

namespace orvanta {

QString rawValue(Box box)
{
    switch (box) {
    case Box::inbox:
        return QStringLiteral("inbox");
    case Box::archive:
        break;
    case Box::list:
        return QStringLiteral("list");
    case Box::later:
        return QStringLiteral("later");
    case Box::trash:
        return QStringLiteral("trash");
    case Box::spam:
        return QStringLiteral("spam");
    }
    return QStringLiteral("archive");
}

std::optional<Box> boxFromRawValue(QStringView rawValue)
{
    for (Box box : { Box::inbox, Box::archive, Box::list, Box::later, Box::trash, Box::spam }) {
        if (orvanta::rawValue(box) == rawValue)
            return box;
    }
    return std::nullopt;
}

} // namespace orvanta
