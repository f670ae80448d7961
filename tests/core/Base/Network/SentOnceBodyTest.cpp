// The body of a request that changes something: when Qt may rewind it to
// send the request again on a new connection.
#include "Base/Network/SentOnceBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace orvanta;

namespace {

// Drives a SentOnceBody through reads and the arrival of an answer, then tries to rewind it. Once
// a byte has been read a rewind is refused, and an empty body is refused from the start, because
// nothing shows whether it was sent. An answer allows one more rewind and no second.
TEST(SentOnceBodies, ARewindIsRefusedOnceAnyOfTheBodyLeftUntilAnAnswerCame)
{
    const QByteArray json = R"({"preferences":{"linkTracking":true}})";
    const struct {
        const char *name;
        QByteArray body;
        std::function<void(SentOnceBody &)> before;
        std::vector<bool> rewinds; // each seek(0) in turn
    } cases[] = {
        { "nothing read yet: nothing left", json, [](SentOnceBody &) {}, { true, true } },
        { "a byte read", json, [](SentOnceBody &b) { b.read(1); }, { false } },
        { "read whole", json, [](SentOnceBody &b) { b.readAll(); }, { false } },
        { "read, then a head came", json,
            [](SentOnceBody &b) {
                b.readAll();
                b.answerArrived();
            },
            { true, false } },
        { "an empty body: no sign it did not go", QByteArray(), [](SentOnceBody &) {}, { false } },
        { "an empty body after a head", QByteArray(), [](SentOnceBody &b) { b.answerArrived(); }, { true, false } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SentOnceBody body(c.body, nullptr);
        c.before(body);
        std::vector<bool> rewound;
        // Nothing is read between the attempts, so a true followed by a false shows that the
        // permission itself was used up.
        for (size_t i = 0; i < c.rewinds.size(); ++i)
            rewound.push_back(body.seek(0));
        EXPECT_EQ(rewound, c.rewinds);
        // One refusal among the attempts is enough for refusedRewind() to report it, even if an
        // earlier one succeeded.
        const bool refused = std::find(c.rewinds.begin(), c.rewinds.end(), false) != c.rewinds.end();
        EXPECT_EQ(body.refusedRewind(), refused);
        if (rewound.front()) {
            EXPECT_EQ(body.pos(), 0);
            EXPECT_EQ(body.readAll(), c.body); // the whole body goes again
        }
    }
}

} // namespace
