#pragma once

#include "Base/Network/APIError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace orvanta {

// The answer to a multipart batch request (Gmail's and Office 365's): a
// multipart body whose parts each embed one HTTP response with a JSON body.
//
// parse() takes the answer's "Content-Type" value and body and gives, in the
// order of their parts, the embedded responses whose body is a JSON object,
// each with its embedded status. A part that cannot be used is skipped and
// counted: no "HTTP" in it, a malformed status line or header, no end of its
// header block, a body that is not JSON or not an object. An embedded error
// status is no failure: its error object is delivered like any other.
//
// The answer fails as a whole, with APIError::edgeCase and the given prefix
// ("gmailbatch: ", "microsoftbatch: "), when the body is empty, is not UTF-8,
// has no content type or no boundary in it, or is too large to take apart
// safely: more than maxParts parts, or an embedded header block over
// RawHttpResponse::maxHeaderBytes.
//
// The boundary is read as a MIME parameter: the text after the last
// "boundary=", unquoted, up to ";" or the end, without surrounding blanks.
// The body is split as bytes, never copied into a QString.
struct MultipartBatchResponse {
    static constexpr int maxParts = 1000;

    struct Part {
        int status = 0;
        QJsonObject object;
    };
    QList<Part> parts;
    // Parts that hold "HTTP" but gave no JSON object.
    int unusable = 0;

    QList<QJsonObject> objects() const;

    static std::variant<MultipartBatchResponse, APIError> parse(
        const QString &errorPrefix, const std::optional<QByteArray> &contentType, const QByteArray &body);

    // The boundary of a "Content-Type" value, or none when it names none.
    static std::optional<QByteArray> boundaryOf(const QByteArray &contentType);
};

} // namespace orvanta
