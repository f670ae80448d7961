#pragma once

#include "localservice/LocalServiceState.h"
#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"

#include <memory>
#include <optional>

namespace orvanta::localservice {

// The Outlook web interface's answers for the Outlook-style mail: a message,
// a conversation's messages ("$filter=ConversationId eq '...'", "$top"), an
// attachment with its bytes, and the "beta/$batch" of conversation reads. A
// request carries "Bearer " and an access token that
// "v1/me/accounts/<id>/token" gave; it reaches only that account's mail.
class OutlookInterfaceRoutes {
public:
    explicit OutlookInterfaceRoutes(std::shared_ptr<LocalServiceState> state);

    // The answer, or nullopt when the request is not one of these.
    std::optional<loopback::HttpReply> handle(const loopback::HttpRequest &request) const;

private:
    std::shared_ptr<LocalServiceState> m_state;
};

} // namespace orvanta::localservice
