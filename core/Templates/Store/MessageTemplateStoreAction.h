#pragma once

#include "Templates/MessageTemplate.h"
#include "Templates/Store/TemplateSaveStatus.h"

namespace orvanta {

// The template store's own event, carried by APIStoreAction's completed: the
// status of a save, with the template handed in (saving, error) or as the
// service returned it (saved).
struct MessageTemplateStoreAction {
    enum class Case { saveStatus };

    static MessageTemplateStoreAction saveStatus(MessageTemplate messageTemplate, TemplateSaveStatus status)
    {
        return MessageTemplateStoreAction { Case::saveStatus, std::move(messageTemplate), std::move(status) };
    }

    Case kind;
    MessageTemplate messageTemplate;
    TemplateSaveStatus status;
};

} // namespace orvanta
