// Telling whose bytes a literal being read carries, from the reply text that
// libetpan holds meanwhile: a wrong answer would show one download's bytes as
// another's progress.
#include "imapkit/internal/LiteralOwner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

using imapkit::LiteralOwner;

namespace {

struct OwnerCase {
    const char *name;
    std::string reply;
    std::size_t size; // of the literal being read
    // The owner of the last announcement in the reply; none when no part's.
    std::optional<std::pair<std::uint32_t, std::string>> owner;

    // GoogleTest finds this through argument-dependent lookup and prints the case name in a
    // failure; otherwise it would dump the struct as raw bytes.
    friend void PrintTo(const OwnerCase &c, std::ostream *out) { *out << c.name; }
};

// positionOf() has to accept three states of an announcement here: the count equal to the size
// being read, a count of 0 left once the bytes were taken out, and the full count with the whole
// literal behind it. The scan must also step over earlier literals by their count: in the {16}
// case the 16 bytes " UID 8 BODY[3] (" are data, and reading them as items would give UID 8 and an
// open list. UID 0 stands for a UID not yet named.
const OwnerCase ownerCases[] = {
    { "its bytes arriving", "* 2 FETCH (UID 5 BODY[2] {300}\r\n", 300, std::pair { 5u, "2" } },
    { "cut to nothing once read", "* 2 FETCH (UID 5 BODY[2] {0}\r\n", 300, std::pair { 5u, "2" } },
    { "after another part of the message", "* 2 FETCH (UID 5 BODY[1] {0}\r\n BODY[1.2] {10}\r\n", 10,
        std::pair { 5u, "1.2" } },
    { "after another message with its bytes still there",
        "* 1 FETCH (UID 4 BODY[2] {3}\r\nabc)\r\n* 2 FETCH (UID 9 BODY[2] {50}\r\n", 50, std::pair { 9u, "2" } },
    { "after an unsolicited response", "* 3 FETCH (FLAGS (\\Seen))\r\n* 2 FETCH (UID 5 BODY[2] {40}\r\n", 40,
        std::pair { 5u, "2" } },
    { "a quoted string that reads like items", "* 2 FETCH (X-NOTE \"UID 7 BODY[3] )\" UID 5 BODY[2] {40}\r\n", 40,
        std::pair { 5u, "2" } },
    { "bytes of an earlier literal that read like items",
        "* 2 FETCH (UID 5 BODY[1] {16}\r\n UID 8 BODY[3] ( BODY[2] {40}\r\n", 40, std::pair { 5u, "2" } },
    { "the UID after the part", "* 2 FETCH (BODY[2] {40}\r\n", 40, std::pair { 0u, "2" } },
    { "a part with its origin", "* 2 FETCH (UID 5 BODY[2]<0> {40}\r\n", 40, std::pair { 5u, "2" } },
    { "a part id as written back", "* 2 FETCH (uid 5 body[01.2] {40}\r\n", 40, std::pair { 5u, "1.2" } },
    { "the literal whole in the text", "* 2 FETCH (UID 5 BODY[2] {3}\r\nabc", 3, std::pair { 5u, "2" } },
    { "a header section", "* 2 FETCH (UID 5 BODY[HEADER] {40}\r\n", 40, std::nullopt },
    { "a part's MIME header", "* 2 FETCH (UID 5 BODY[2.MIME] {40}\r\n", 40, std::nullopt },
    { "a literal inside a list", "* 2 FETCH (UID 5 ENVELOPE (\"x\" {40}\r\n", 40, std::nullopt },
    { "a literal no FETCH carries", "* 5 EXPUNGE {40}\r\n", 40, std::nullopt },
};

class LiteralOwnerOf : public testing::TestWithParam<OwnerCase> { };

} // namespace

TEST_P(LiteralOwnerOf, TheLastAnnouncement)
{
    const OwnerCase &c = GetParam();
    const std::optional<std::size_t> position = LiteralOwner::positionOf(c.reply, c.size);
    ASSERT_TRUE(position.has_value());
    // No case has a brace inside the literal's own bytes, so the last one in the text starts the
    // announcement.
    EXPECT_EQ(*position, c.reply.rfind('{'));
    const std::optional<LiteralOwner> owner = LiteralOwner::at(c.reply, *position);
    // Fatal, because the block below reads c.owner whenever owner is set.
    ASSERT_EQ(owner.has_value(), c.owner.has_value());
    if (owner) {
        EXPECT_EQ(owner->position, *position);
        EXPECT_EQ(owner->uid, c.owner->first);
        EXPECT_EQ(owner->partID, c.owner->second);
    }
}

// Test names may hold only letters, digits and underscores, so "a part's MIME header" becomes
// a_part_s_MIME_header.
INSTANTIATE_TEST_SUITE_P(Replies, LiteralOwnerOf, testing::ValuesIn(ownerCases), [](const auto &info) {
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(LiteralOwnerPosition, OnlyAnAnnouncementOfThatSizeEndingTheReply)
{
    // The last two replies pair a size of 0 with no announcement at all, so a zero size must not
    // count as a match by itself, and looking for the opening brace must stop at the start of the
    // text.
    const std::pair<const char *, std::size_t> cases[] = {
        { "* 2 FETCH (UID 5 BODY[2] {300}\r\n", 200 }, // another literal's size
        { "* 2 FETCH (UID 5 BODY[2] {300}\r\nabc", 300 }, // its bytes are not all there
        { "* 2 FETCH (UID 5 BODY[2] 300}\r\n", 300 },
        { "", 0 },
        { "}\r\n", 0 },
    };
    for (const auto &[reply, size] : cases) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(LiteralOwner::positionOf(reply, size), std::nullopt);
    }
    // Not at an announcement at all.
    EXPECT_EQ(LiteralOwner::at("* 2 FETCH (UID 5 BODY[2] {3}\r\n", 3), std::nullopt);
    // Position 99 lies past the five characters of this text, so at() has to check the range
    // before it looks at the character.
    EXPECT_EQ(LiteralOwner::at("{3}\r\n", 99), std::nullopt);
}
