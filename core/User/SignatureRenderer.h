#pragma once

#include "User/RenderType.h"

#include <QString>

#include <optional>

namespace orvanta {

// Turns an account's signature HTML between its two forms. The pictures of a
// signature are the elements carrying "data-ov-signature-image-id" (whatever
// their tag); the forms differ only in their "src": the image id for the
// service, the path of the downloaded file in the account's signature folder
// for this device. The result is the inner HTML of the parsed body, as the
// parser writes it out; every other attribute passes through.
//
// In the device form a picture whose image id, or an account whose id, is not
// a plain identifier gets no "src" at all (and the refusal is logged): no
// path may leave the signature folder.
class SignatureRenderer {
public:
    // The signature in the given form. None when the text cannot be parsed
    // whole (nesting past the parser's limit ends a parse early); the text
    // unchanged when it has no body.
    static std::optional<QString> render(const QString &signature, const QString &accountId, RenderType renderType);

    // As render(), and every picture is also stamped with "data-ov-account-id"
    // and "data-ov-draft-id". The text unchanged when it cannot be parsed;
    // none when it has no body.
    static std::optional<QString> renderForDraft(
        const QString &signature, const QString &accountId, const QString &draftId, RenderType renderType);
};

} // namespace orvanta
