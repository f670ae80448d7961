/*
 * Loads the provider list from JSON and answers lookups in it. registerProvidersFile() only
 * fetches the text, from the compiled-in files or from disk, and hands it to
 * registerProvidersJSON(), which parses it into a local list and then swaps that in. The read
 * functions each return none on success or the reason for failure, and each caller puts its own
 * context in front of it. The mutex guards the shared list, and lookups return copies, so no
 * caller holds a reference into it.
 */
#include "imapkit/ProviderDatabase.h"

#include "imapkit/internal/Templates.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace imapkit {

namespace {

using nlohmann::json;

// Why the value is not a list of texts, or none.
std::optional<std::string> readTexts(const json &value, std::vector<std::string> &out)
{
    // The reason has no subject, because the caller adds it: readProvider() makes it "\"domains\"
    // is not an array", and readProviders() puts "provider 0 " before that.
    if (!value.is_array())
        return "is not an array";
    for (const json &item : value) {
        if (!item.is_string())
            return "holds something that is not a text";
        out.push_back(item.get<std::string>());
    }
    return std::nullopt;
}

std::optional<std::string> readServices(const json &value, std::vector<NetService> &out)
{
    if (!value.is_array())
        return "is not an array";
    for (const json &item : value) {
        if (!item.is_object())
            return "holds something that is not an object";
        NetService service;
        // A missing "host" is accepted and leaves hostname none, but one of another type fails the
        // whole file.
        if (const auto host = item.find("host"); host != item.end()) {
            if (!host->is_string())
                return "has a \"host\" that is not a text";
            service.hostname = host->get<std::string>();
        }
        const auto port = item.find("port");
        // The order matters: the iterator is tested before it is used and the type before get(),
        // which throws on a value that is not a number. 993 passes; "993" in quotes and 993.0 do
        // not.
        if (port == item.end() || !port->is_number_integer() || port->get<std::int64_t>() < 1
            || port->get<std::int64_t>() > 65535)
            return "has no \"port\" from 1 to 65535";
        service.port = std::uint32_t(port->get<std::int64_t>());
        const auto security = item.find("security");
        if (security == item.end() || !security->is_string())
            return "has no \"security\"";
        const std::string kind = security->get<std::string>();
        if (kind == "tls")
            service.connectionType = NetService::tls;
        else if (kind == "starttls")
            service.connectionType = NetService::startTLS;
        else if (kind == "clear")
            service.connectionType = NetService::clear;
        else
            return "has an unknown \"security\"";
        out.push_back(std::move(service));
    }
    return std::nullopt;
}

std::optional<std::string> readFolder(const json &folders, const char *key, std::optional<std::string> &out)
{
    const auto found = folders.find(key);
    // A missing folder is no error; the field stays none.
    if (found == folders.end())
        return std::nullopt;
    if (!found->is_string())
        return std::string("has a \"") + key + "\" folder that is not a text";
    out = found->get<std::string>();
    return std::nullopt;
}

std::optional<std::string> readProvider(const json &item, Provider &provider)
{
    if (!item.is_object())
        return "is not an object";
    const auto identifier = item.find("identifier");
    // An empty identifier counts as missing.
    if (identifier == item.end() || !identifier->is_string() || identifier->get<std::string>().empty())
        return "has no \"identifier\"";
    provider.identifier = identifier->get<std::string>();
    if (const auto domains = item.find("domains"); domains != item.end()) {
        if (auto why = readTexts(*domains, provider.domains))
            return "\"domains\" " + *why;
    }
    if (const auto imap = item.find("imap"); imap != item.end()) {
        if (auto why = readServices(*imap, provider.imapServices))
            return "\"imap\" " + *why;
    }
    if (const auto smtp = item.find("smtp"); smtp != item.end()) {
        if (auto why = readServices(*smtp, provider.smtpServices))
            return "\"smtp\" " + *why;
    }
    if (const auto folders = item.find("folders"); folders != item.end()) {
        if (!folders->is_object())
            return "\"folders\" is not an object";
        // Each key is paired with the address of the field it fills, so a new folder needs one
        // more pair here.
        for (auto [key, field] : { std::pair { "sent", &provider.sentMailFolderPath },
                 std::pair { "spam", &provider.spamFolderPath }, std::pair { "trash", &provider.trashFolderPath } }) {
            if (auto why = readFolder(*folders, key, *field))
                return *why;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readProviders(const std::string &text, std::vector<Provider> &out)
{
    // The last argument turns exceptions off: a syntax error gives a discarded value, tested next,
    // instead of a throw.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded())
        return "not JSON";
    // contains() has to come before the [] access, because on a const object [] requires the key
    // to exist.
    if (!document.is_object() || !document.contains("providers") || !document["providers"].is_array())
        return "no \"providers\" array";
    std::set<std::string> identifiers;
    std::size_t index = 0;
    for (const json &item : document["providers"]) {
        Provider provider;
        // The first bad provider ends the reading. Those already in out are left there, and
        // registerProvidersJSON() discards them.
        if (auto why = readProvider(item, provider))
            return "provider " + std::to_string(index) + " " + *why;
        // Positions count from 0: if the first two entries both say "a", the message names
        // provider 1. The set compares identifiers exactly, so "a" and "A" are different.
        if (!identifiers.insert(provider.identifier).second)
            return "provider " + std::to_string(index) + " repeats the identifier \"" + provider.identifier + "\"";
        out.push_back(std::move(provider));
        ++index;
    }
    return std::nullopt;
}

} // namespace

ProviderDatabase &ProviderDatabase::shared()
{
    // Built on the first call, which C++ makes safe across threads. It holds no providers until
    // one of the register methods succeeds.
    static ProviderDatabase database;
    return database;
}

std::optional<std::string> ProviderDatabase::registerProvidersFile(const std::string &name)
{
    std::string text;
    // "providers.json" is looked up as "imapkit/providers.json" among the compiled-in files;
    // "./providers.json" has a slash and is read from disk.
    if (name.find('/') == std::string::npos) {
        const std::string embedded = "imapkit/" + name;
        bool found = false;
        for (std::size_t i = 0; i < embeddedFileCount; ++i) {
            if (embedded == embeddedFiles[i].name) {
                text.assign(embeddedFiles[i].data, embeddedFiles[i].size);
                found = true;
                break;
            }
        }
        if (!found) {
            // Taken only on the paths that return at once. registerProvidersJSON() locks the same
            // mutex, which is not recursive, so holding it across that call would deadlock.
            std::lock_guard lock(m_mutex);
            m_providers.clear();
            return "the kit has no providers file \"" + name + "\"";
        }
    } else {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream read;
        read << file.rdbuf();
        if (!file.is_open() || file.bad()) {
            std::lock_guard lock(m_mutex);
            m_providers.clear();
            return "cannot read the providers file \"" + name + "\"";
        }
        text = read.str();
    }
    // A failure here has already emptied the list, so only the file name is added to the reason.
    if (auto why = registerProvidersJSON(text))
        return "providers file \"" + name + "\": " + *why;
    return std::nullopt;
}

std::optional<std::string> ProviderDatabase::registerProvidersJSON(const std::string &text)
{
    std::vector<Provider> read;
    std::optional<std::string> why = readProviders(text, read);
    // Drops the providers read before the error, so a bad file never leaves a partial list.
    if (why)
        read.clear();
    // Locked only after parsing: lookups wait just for the swap and see either the old list or the
    // new one, never a mix.
    std::lock_guard lock(m_mutex);
    m_providers = std::move(read);
    return why;
}

std::optional<Provider> ProviderDatabase::providerForEmail(const std::string &email) const
{
    const std::optional<std::string> domain = domainOfAddress(email);
    if (!domain)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    // File order decides: an earlier "*.example.com" wins over a later "mail.example.com" for that
    // domain.
    for (const Provider &provider : m_providers) {
        if (provider.matchesDomain(*domain))
            return provider.forAddress(email);
    }
    return std::nullopt;
}

std::optional<Provider> ProviderDatabase::providerForIdentifier(const std::string &identifier) const
{
    std::lock_guard lock(m_mutex);
    for (const Provider &provider : m_providers) {
        // Exact, case-sensitive match. The copy keeps any "{domain}" in its host names, as there
        // is no address to fill it from.
        if (provider.identifier == identifier)
            return provider;
    }
    return std::nullopt;
}

std::vector<Provider> ProviderDatabase::providers() const
{
    std::lock_guard lock(m_mutex);
    return m_providers;
}

} // namespace imapkit
