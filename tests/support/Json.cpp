/*
 * Turns JSON text in a test into Qt values, reporting bad text as a non-fatal failure, so the test
 * runs on with an empty value.
 */
#include "support/Json.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace orvanta::test {

namespace {

QJsonDocument parsed(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << text;
    return document;
}

} // namespace

QJsonObject jsonObject(const char *text)
{
    const QJsonDocument document = parsed(text);
    // A null document is let through because parsed() has already reported it; bad text then gives
    // one failure, not two.
    EXPECT_TRUE(document.isNull() || document.isObject()) << "not an object: " << text;
    return document.object();
}

QJsonArray jsonArray(const char *text)
{
    const QJsonDocument document = parsed(text);
    EXPECT_TRUE(document.isNull() || document.isArray()) << "not an array: " << text;
    return document.array();
}

} // namespace orvanta::test
