/*
 * Gives each request method its wire text from a single table.
 */
#include "Base/Network/HTTPMethod.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// The enumerator delete_ has its underscore because delete is a C++ keyword; the text sent has
// none.
constexpr EnumTable<HTTPMethod, 7> httpMethodTable { {
    { HTTPMethod::get, u"GET" },
    { HTTPMethod::head, u"HEAD" },
    { HTTPMethod::post, u"POST" },
    { HTTPMethod::put, u"PUT" },
    { HTTPMethod::patch, u"PATCH" },
    { HTTPMethod::delete_, u"DELETE" },
    { HTTPMethod::options, u"OPTIONS" },
} };
static_assert(tableCoversEnumerators(httpMethodTable, 7));

} // namespace

QByteArray rawValue(HTTPMethod method)
{
    // The table's texts are plain ASCII, so the Latin-1 conversion loses nothing.
    return tableRawValue(httpMethodTable, method, u"GET").toLatin1();
}

} // namespace orvanta
