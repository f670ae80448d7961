/*
 * Reads a postal address from JSON and writes it back, leaving out what is absent.
 */
#include "Contacts/Address.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

Address::Address(const QJsonObject &json)
    : lineOne(jsonString(json, u"lineOne"))
    , lineTwo(jsonString(json, u"lineTwo"))
    , city(jsonString(json, u"city"))
    , state(jsonString(json, u"state"))
    , zip(jsonString(json, u"zip"))
    , country(jsonString(json, u"country"))
{
    // An unknown kind leaves the field absent, so json() will not write that text back.
    if (const std::optional<QString> text = jsonString(json, u"type"))
        type = addressTypeFromRawValue(*text);
}

QJsonObject Address::json() const
{
    QJsonObject json;
    // Only an absent value is skipped: an empty text is present and gets its key.
    const auto add = [&json](const char *key, const std::optional<QString> &value) {
        if (value)
            json.insert(QLatin1String(key), *value);
    };
    add("lineOne", lineOne);
    if (type)
        json.insert(QLatin1String("type"), rawValue(*type));
    add("lineTwo", lineTwo);
    add("city", city);
    add("state", state);
    add("zip", zip);
    add("country", country);
    return json;
}

bool Address::operator==(const Address &other) const
{
    // A home and a work address with the same texts are therefore equal, also when whole contacts
    // are compared.
    return lineOne == other.lineOne && lineTwo == other.lineTwo && city == other.city && state == other.state
        && zip == other.zip && country == other.country;
}

} // namespace orvanta
