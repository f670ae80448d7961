#include "History/HistoryClear.h"

namespace orvanta {

QString rawValue(HistoryClear clear)
{
    switch (clear) {
    case HistoryClear::all:
        return QStringLiteral("all");
    case HistoryClear::queries:
        return QStringLiteral("queries");
    case HistoryClear::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<HistoryClear> historyClearFromRawValue(QStringView text)
{
    for (const HistoryClear clear : { HistoryClear::all, HistoryClear::queries, HistoryClear::none }) {
        if (text == rawValue(clear))
            return clear;
    }
    return std::nullopt;
}

} // namespace orvanta
