#pragma once

namespace orvanta {

// The application's pool of IMAP sessions, handed to the library through the
// core configuration. The IMAP provider asks it for the session of an
// account; that request joins this interface together with the provider.
class IMAPSessionManager {
public:
    virtual ~IMAPSessionManager() = default;
};

} // namespace orvanta
