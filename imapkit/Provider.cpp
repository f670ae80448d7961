/*
 * Matches mail domains to a provider and fills its host names for one address. domainOfAddress()
 * brings the domain to the lower-case ASCII form that matchesDomain() compares by plain bytes, so
 * a domain must pass through it first. forAddress() uses the same form to replace the placeholder
 * in a copy, leaving the provider itself unchanged.
 */
#include "imapkit/Provider.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

namespace imapkit {

namespace {

constexpr std::string_view domainPlaceholder = "{domain}";
constexpr std::size_t maximumHostLength = 253;

bool isPlainHostName(const std::string &name)
{
    if (name.empty() || name.size() > maximumHostLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

struct IdnaCloser {
    void operator()(UIDNA *idna) const { uidna_close(idna); }
};

} // namespace

std::optional<std::string> domainOfAddress(const std::string &email)
{
    const std::size_t at = email.rfind('@');
    if (at == std::string::npos || at + 1 >= email.size())
        return std::nullopt;
    const std::string domain = email.substr(at + 1);
    UErrorCode status = U_ZERO_ERROR;
    // UTS #46 maps to lower case on the way to ASCII.
    std::unique_ptr<UIDNA, IdnaCloser> idna(
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    std::string ascii(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(
        idna.get(), domain.data(), int32_t(domain.size()), ascii.data(), int32_t(ascii.size()), &info, &status);
    // ICU reports a bad name in info.errors while status still says success, so both are checked;
    // a result too long for the buffer shows in status.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0)
        return std::nullopt;
    ascii.resize(std::size_t(length));
    return ascii;
}

bool Provider::matchesDomain(const std::string &domain) const
{
    for (const std::string &entry : domains) {
        if (entry.rfind("*.", 0) == 0) {
            // The dot stays in the suffix, so "*.example.com" does not take "badexample.com". The
            // strict size test asks for at least one character before the dot.
            const std::string_view suffix = std::string_view(entry).substr(1); // ".example.com"
            if (domain.size() > suffix.size()
                && domain.compare(domain.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        } else if (entry == domain) {
            return true;
        }
    }
    return false;
}

Provider Provider::forAddress(const std::string &email) const
{
    std::optional<std::string> domain = domainOfAddress(email);
    // IDNA without the STD3 rules lets through characters such as "_", which a host name here may
    // not hold.
    if (domain && !isPlainHostName(*domain))
        domain.reset();
    Provider filled = *this;
    for (std::vector<NetService> *services : { &filled.imapServices, &filled.smtpServices }) {
        for (NetService &service : *services) {
            if (!service.hostname)
                continue;
            std::string &host = *service.hostname;
            if (host.find(domainPlaceholder) == std::string::npos)
                continue;
            if (!domain) {
                service.hostname.reset();
                continue;
            }
            // The search resumes behind the inserted text: "imap.{domain}" with "example.com" is
            // replaced at 5 and searched again from 16.
            for (std::size_t at = host.find(domainPlaceholder); at != std::string::npos;
                 at = host.find(domainPlaceholder, at + domain->size()))
                host.replace(at, domainPlaceholder.size(), *domain);
            // Checked again as a whole, since filling can push the name past the length limit.
            // Hosts without the placeholder never get here and stay as given.
            if (!isPlainHostName(host))
                service.hostname.reset();
        }
    }
    return filled;
}

} // namespace imapkit
