// The elements of a batch request and of its answer.
#include "Base/Network/BatchRequest.h"
#include "Base/Network/BatchResponse.h"
#include "support/Json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;

// Checks how one batch request is written as a JSON element and how one element of the answer is
// read back. On the way out, a body becomes base64 text under a key that is left out when the
// request has none. On the way in, a field of the wrong kind counts as absent instead of failing
// the element. Both tests run through tables and need neither a service nor shared state.
TEST(BatchRequestElement, WritesMethodUrlAndABase64Body)
{
    struct Case {
        const char *name;
        BatchRequest request;
        QStringList keys;
        QString method;
    };
    const QJsonObject nested = jsonObject(R"({"flags":{"read":true},"labels":["a","b"],"note":"x\ny","count":3})");
    const Case cases[] = {
        { "no body", { HTTPMethod::delete_, "v1/threads/t1", std::nullopt }, { "method", "url" }, "DELETE" },
        { "empty body", { HTTPMethod::patch, "v1/threads/t1", QJsonObject() }, { "body", "method", "url" }, "PATCH" },
        { "nested body", { HTTPMethod::post, "v1/drafts?send=1", nested }, { "body", "method", "url" }, "POST" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = c.request.json();
        // QJsonObject gives its keys sorted, so the expected lists are alphabetical. Comparing the
        // whole list also catches a stray key, such as a null body.
        EXPECT_EQ(json.keys(), c.keys);
        EXPECT_EQ(json.value("method").toString(), c.method);
        EXPECT_EQ(json.value("url").toString(), c.request.url);
        if (!c.request.body)
            continue;
        const QByteArray base64 = json.value("body").toString().toLatin1();
        EXPECT_FALSE(base64.contains('\n'));
        // Strict decoding: by default Qt skips characters outside the alphabet, which would hide a
        // damaged body.
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(decoded);
        // The line break can only come from the layout, as the one in the note stays escaped
        // inside its JSON string.
        EXPECT_TRUE(decoded.decoded.contains('\n')) << "written pretty-printed";
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(decoded.decoded, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(document.object(), *c.request.body);
    }
}

TEST(BatchResponseElement, ReadsCodeAndBodyOnlyWhenTheyHaveTheirKind)
{
    struct Case {
        const char *json;
        int code;
        std::optional<QJsonObject> body;
    };
    // A code that is missing, not a number, fractional (404.5) or too large for an int (1e12)
    // reads as 0. A body that is not an object reads as nullopt, while {} stays a present, empty
    // object.
    const Case cases[] = {
        { R"({"code":204})", 204, std::nullopt },
        { R"({"code":200,"body":{"id":"t1"},"extra":1})", 200, jsonObject(R"({"id":"t1"})") },
        { R"({"body":{}})", 0, QJsonObject() },
        { R"({"code":"200","body":[1]})", 0, std::nullopt },
        { R"({"code":404.5,"body":"text"})", 0, std::nullopt },
        { R"({"code":true,"body":null})", 0, std::nullopt },
        { R"({"code":1e12})", 0, std::nullopt },
        { R"({})", 0, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const BatchResponse response(jsonObject(c.json));
        EXPECT_EQ(response.code, c.code);
        EXPECT_EQ(response.body, c.body);
    }

    // A whole answer reads as an array of them, in order.
    const QJsonArray answer = jsonArray(R"([{"code":201},{"code":409,"body":{"e":1}}])");
    std::vector<BatchResponse> responses;
    for (const QJsonValue &element : answer)
        responses.emplace_back(element.toObject());
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0].code, 201);
    EXPECT_EQ(responses[1].code, 409);
    EXPECT_EQ(responses[1].body, jsonObject(R"({"e":1})"));
}
