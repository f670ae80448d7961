#pragma once

#include "localservice/LocalServiceState.h"
#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"

#include <memory>
#include <optional>

namespace orvanta::localservice {

// The Gmail web interface's answers for the Gmail-style demo mail: a
// message, a thread's messages, an attachment, and the multipart batch of
// such reads. A request carries "Bearer " and an access token that
// "v1/me/accounts/<id>/token" gave; it reaches only that account's mail.
class GmailInterfaceRoutes {
public:
    explicit GmailInterfaceRoutes(std::shared_ptr<LocalServiceState> state);

    // The answer, or nullopt when the path is not the Gmail interface's.
    std::optional<loopback::HttpReply> handle(const loopback::HttpRequest &request) const;

private:
    std::shared_ptr<LocalServiceState> m_state;
};

} // namespace orvanta::localservice
