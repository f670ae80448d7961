/*
 * Checks a server's DER certificate chain with GnuTLS against the system's authorities plus
 * optional extra PEM ones, for one host name and for use as a TLS server. Every refusal, including
 * a failure to set up the check, comes back as CertificateNotTrusted with a reason; success is an
 * empty result. Two small owners release the GnuTLS handles on each early return.
 */
#include "imapkit/CertificateVerifier.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

namespace imapkit {

namespace {

Error untrusted(const std::string &hostname, const std::string &why)
{
    return Error { ErrorCode::CertificateNotTrusted, "The certificate of " + hostname + " is not trusted: " + why };
}

struct TrustList {
    gnutls_x509_trust_list_t list = nullptr;
    TrustList() { gnutls_x509_trust_list_init(&list, 0); }
    // The 1 also frees the certificates held in the list, which were loaded into it and have no
    // other owner.
    ~TrustList() { gnutls_x509_trust_list_deinit(list, 1); }
};

// The chain's certificates are not part of the trust list, so they are freed here, one by one.
struct Certificates {
    std::vector<gnutls_x509_crt_t> items;
    ~Certificates()
    {
        for (gnutls_x509_crt_t item : items)
            gnutls_x509_crt_deinit(item);
    }
};

} // namespace

Result<void> CertificateVerifier::verify(
    const std::vector<std::string> &chain, const std::string &hostname, const std::string &additionalTrustedPem)
{
    if (chain.empty())
        return untrusted(hostname, "the server sent no certificate.");

    TrustList trust;
    // Gives the number of authorities added, or a negative code. A failure is not final yet, as
    // the extra certificates may suffice.
    const int system = gnutls_x509_trust_list_add_system_trust(trust.list, 0, 0);
    int extra = 0;
    if (!additionalTrustedPem.empty()) {
        gnutls_datum_t pem { reinterpret_cast<unsigned char *>(const_cast<char *>(additionalTrustedPem.data())),
            unsigned(additionalTrustedPem.size()) };
        extra = gnutls_x509_trust_list_add_trust_mem(trust.list, &pem, nullptr, GNUTLS_X509_FMT_PEM, 0, 0);
        // Unreadable extra certificates refuse the connection even when the system's authorities
        // loaded.
        if (extra < 0)
            return untrusted(hostname,
                std::string("the extra trusted certificates cannot be read (") + gnutls_strerror(extra) + ").");
    }
    // One source is enough: system -1 with extra 2 goes on, 0 and 0 stops here.
    if (system <= 0 && extra <= 0)
        return untrusted(hostname, "no certificate authority is installed.");

    Certificates certificates;
    for (const std::string &der : chain) {
        gnutls_x509_crt_t certificate = nullptr;
        if (gnutls_x509_crt_init(&certificate) < 0)
            return untrusted(hostname, "out of memory.");
        // Stored before the import, so that a certificate that fails to parse is freed as well.
        certificates.items.push_back(certificate);
        gnutls_datum_t data { reinterpret_cast<unsigned char *>(const_cast<char *>(der.data())), unsigned(der.size()) };
        const int r = gnutls_x509_crt_import(certificate, &data, GNUTLS_X509_FMT_DER);
        if (r < 0)
            return untrusted(hostname, std::string("a certificate cannot be read (") + gnutls_strerror(r) + ").");
    }

    // A size of 0 tells GnuTLS that the value is null-terminated, which is why c_str() is used.
    gnutls_typed_vdata_st purpose[2] = {
        { GNUTLS_DT_DNS_HOSTNAME, reinterpret_cast<unsigned char *>(const_cast<char *>(hostname.c_str())), 0 },
        { GNUTLS_DT_KEY_PURPOSE_OID, reinterpret_cast<unsigned char *>(const_cast<char *>(GNUTLS_KP_TLS_WWW_SERVER)),
            0 },
    };
    unsigned status = 0;
    const int r = gnutls_x509_trust_list_verify_crt2(
        trust.list, certificates.items.data(), unsigned(certificates.items.size()), purpose, 2, 0, &status, nullptr);
    // Two results need checking: r tells whether the verification could run, status what it found.
    // A bad chain can give r = 0 with bits set in status, so r alone proves nothing.
    if (r < 0)
        return untrusted(hostname, std::string(gnutls_strerror(r)) + ".");
    if (status != 0) {
        gnutls_datum_t text { nullptr, 0 };
        std::string why = "verification failed.";
        // GnuTLS allocates the text, so it is copied and released; the general wording stays if
        // none can be made.
        if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) >= 0 && text.data) {
            why = reinterpret_cast<const char *>(text.data);
            gnutls_free(text.data);
        }
        return untrusted(hostname, why);
    }
    return {};
}

} // namespace imapkit
