// The record of a blocked tracking image and the tracking services it may
// name, in the dictionary form the message store keeps.
#include "Mail/Records/BlockedPixel.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Reads blocked-pixel records from JSON objects and writes them back to see what survived. A host
// is matched by its exact raw text, which can differ from the enumerator's spelling, and text that
// matches nothing leaves the field empty.
TEST(BlockedPixelTest, RawValuesThatDifferFromTheirCaseNames)
{
    struct Case {
        const char *raw;
        std::optional<PixelHost> host;
    };
    const Case cases[] = {
        { "Launchbit", PixelHost::LaunchBit },
        { "LaunchBit", std::nullopt },
        { "InfusionSoft", PixelHost::Infusionsoft },
        { "Infusionsoft", std::nullopt },
        { "mailchimp", std::nullopt },
        { "", std::nullopt },
        { "Unknown", PixelHost::Unknown },
        { "Vuradadu", PixelHost::Vuradadu },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.raw);
        const BlockedPixel pixel(QJsonObject { { "host", test.raw } });
        EXPECT_EQ(pixel.host, test.host);
        if (test.host) {
            EXPECT_EQ(rawValue(*test.host), test.raw);
            EXPECT_EQ(pixel.json(), QJsonObject({ { "host", test.raw } }));
        } else {
            // The unmatched text is not kept for writing: "LaunchBit" goes in and an empty object
            // comes out.
            EXPECT_EQ(pixel.json(), QJsonObject());
        }
    }
}

TEST(BlockedPixelTest, WritesOnlyWhatItHolds)
{
    EXPECT_EQ(BlockedPixel().json(), QJsonObject());
    EXPECT_EQ(BlockedPixel(QJsonObject()), BlockedPixel());

    const QJsonObject full { { "url", "https://t.example.com/o.gif?u=1" }, { "host", "MailChimp" } };
    EXPECT_EQ(BlockedPixel(full).json(), full);
    EXPECT_EQ(BlockedPixel(full).url, "https://t.example.com/o.gif?u=1");

    // A value of the wrong JSON type is dropped, not converted: 5 does not become the text "5",
    // and the array is not unpacked although it holds a valid host name.
    const BlockedPixel mistyped(jsonObject(R"({"url": 5, "host": ["MailChimp"]})"));
    EXPECT_EQ(mistyped, BlockedPixel());
}

} // namespace
