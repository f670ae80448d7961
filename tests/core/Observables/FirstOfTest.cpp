// The race of streams that offer one thing from several places: the first to
// deliver a value wins, failures before that drop out.
#include "Observables/FirstOf.h"
#include "Observables/PublishSubject.h"
#include "Observables/SingleEmitObservable.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace orvanta;

namespace {

// What one subscription saw: values, "|" for completion, "!" and the
// description for an error.
struct FirstOfRecorder {
    QStringList events;
    Disposable subscribe(const Observable<int> &stream)
    {
        return stream.subscribe([this](int value) { events << QString::number(value); },
            [this](const Error &error) { events << "!" + error.description(); }, [this] { events << "|"; });
    }
};

Error failure(const char *text)
{
    return Error(ErrorCategory::Permanent, text);
}

} // namespace

TEST(FirstOf, TheFirstValueWinsAndTheOthersAreDropped)
{
    // Each row: which place acts, in order ("a1" a value from a, "a!" a
    // failure, "a|" an empty end); then what the race delivered.
    const struct {
        std::vector<const char *> steps;
        QString delivered;
    } cases[] = {
        { { "b7", "a1", "b8", "b|" }, "7 8 |" }, // a is cancelled when b wins
        { { "a!", "b5", "b|" }, "5 |" }, // a failing first drops out
        { { "a|", "b5", "b|" }, "5 |" }, // so does one ending empty
        { { "a!", "b!" }, "!b failed" }, // all failed: the last error
        { { "a|", "b!" }, "|" }, // not all failed: nothing to deliver
        { { "a3", "a!", "b4" }, "3 !a failed" }, // the winner's own failure is passed on
    };
    for (const auto &c : cases) {
        PublishSubject<int> a, b;
        FirstOfRecorder recorder;
        const Disposable subscription = recorder.subscribe(firstOf<int>({ a.asObservable(), b.asObservable() }));
        EXPECT_TRUE(a.hasObservers() && b.hasObservers());
        for (const char *step : c.steps) {
            const PublishSubject<int> &place = step[0] == 'a' ? a : b;
            const QString rest = QString::fromLatin1(step + 1);
            if (rest == "!")
                place.onError(failure(step[0] == 'a' ? "a failed" : "b failed"));
            else if (rest == "|")
                place.onCompleted();
            else
                place.onNext(rest.toInt());
        }
        EXPECT_EQ(recorder.events.join(' '), c.delivered) << c.steps.size();
        subscription.dispose();
    }
}

TEST(FirstOf, AWinnerCancelsTheOthersAtOnce)
{
    PublishSubject<int> a, b, c;
    FirstOfRecorder recorder;
    const Disposable subscription
        = recorder.subscribe(firstOf<int>({ a.asObservable(), b.asObservable(), c.asObservable() }));
    b.onNext(1);
    EXPECT_FALSE(a.hasObservers());
    EXPECT_TRUE(b.hasObservers());
    EXPECT_FALSE(c.hasObservers());
    subscription.dispose();
    EXPECT_FALSE(b.hasObservers());
}

TEST(FirstOf, AnImmediateWinnerLeavesTheRestUnsubscribed)
{
    int laterSubscriptions = 0;
    const Observable<int> later = Observable<int>::create([&](const Observer<int> &) {
        ++laterSubscriptions;
        return Disposable();
    });
    FirstOfRecorder recorder;
    recorder.subscribe(firstOf<int>({ SingleEmitObservable(9), later }));
    EXPECT_EQ(recorder.events.join(' '), "9 |");
    EXPECT_EQ(laterSubscriptions, 0);

    FirstOfRecorder none;
    none.subscribe(firstOf<int>({}));
    EXPECT_EQ(none.events.join(' '), "|");
}

TEST(FirstOf, DisposingTheRaceDisposesEveryPlace)
{
    PublishSubject<int> a, b;
    FirstOfRecorder recorder;
    recorder.subscribe(firstOf<int>({ a.asObservable(), b.asObservable() })).dispose();
    EXPECT_FALSE(a.hasObservers());
    EXPECT_FALSE(b.hasObservers());
    a.onNext(1);
    EXPECT_TRUE(recorder.events.isEmpty());
}
