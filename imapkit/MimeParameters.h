#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace imapkit {

// The parameters of a Content-Type or Content-Disposition field as the
// server lists them, read back into values: RFC 2231 extended values (with
// their charset and continuations) and the RFC 2047 encoded words that many
// senders put in quoted values instead.
class MimeParameters {
public:
    void add(std::string name, std::string value);
    // The decoded UTF-8 value of a parameter, by case-insensitive name.
    std::optional<std::string> value(std::string_view name) const;

private:
    std::optional<std::string> extendedValue(std::string_view name) const;

    std::vector<std::pair<std::string, std::string>> m_parameters; // names in lower case
};

} // namespace imapkit
