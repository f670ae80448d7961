// Pulling a mailbox from the loopback Dovecot through the IMAP kit: the
// headers and structure of every message, then every part's bytes, decoded;
// beside mbsync pulling the same mailbox into a local maildir in the same
// run. Messages and MB per second for each: MB of the header blocks for the
// first step, MB of the mailbox as stored for the second and for mbsync, and
// for the kit's whole pull (both steps); and the peak memory of each, with
// both ratios beside their goals at the end. Then both
// renderings of up to 1,000 of those bodies from their fetched bytes in
// memory, beside libxml2's bare parse of the same HTML parts. Last, 500
// messages read one by one through the application's IMAP session (structure,
// headers and both renderings, as values), beside the kit doing the same
// fetches one by one. And the attachments of threads of those messages,
// downloaded through the application's session as the program does (every
// download of a thread at once, each following its progress), beside the same
// downloads going out one command each.
#include "../BenchSize.h"
#include "../BenchSupport.h"

#include "mailkit/OSXIMAPSession.h"

#include "imapkit/BodyRenderer.h"
#include "imapkit/BodyRenderingOperation.h"
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/Session.h"

#include "support/imap/DovecotServer.h"

#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace imapkit;
using orvanta::test::DovecotServer;

namespace {

// The name is used on the server, in the kit's requests, in mbsync's Patterns line and as the
// maildir subfolder whose files are counted, so all of them have to follow this one constant.
constexpr const char *folder = "Bench";
// Also the yardstick for completeness: the header pull and the mbsync pull count as failed unless
// they bring exactly this many messages.
const long messageCount = orvanta::bench::benchSize(2000, 50);

// Points to the server object inside main. It is set once the folder has been filled, and the
// benchmarks use it only while main is still running.
DovecotServer *server = nullptr;
double mailboxBytes = 0; // the messages as stored, CRLF line ends
// The full pull's figures, for the summary beside the goals.
double kitPullMBPerSecond = 0;
// How far resident memory rose above baselineKiB over the two kit steps, not the size of the whole
// process.
double kitPeakMB = 0;
double mbsyncMBPerSecond = 0;
double mbsyncPeakMB = 0;
double headerBytes = 0; // their header blocks
double headerSeconds = 0; // the kit's first step
// Several later benchmarks take their UIDs, parts and encodings from here and skip themselves when
// it is empty. FetchedBody also keeps pointers into it, so it must not change while such bodies
// are in use.
std::vector<Message> structures; // from the first kit benchmark, for the second
// Resident size just before the first kit step. BM_KitBodies subtracts it from the peak, so the
// two benchmarks have to run in that order.
long baselineKiB = 0;

// ---- a mailbox of realistic messages ------------------------------------

QByteArray base64Lines(std::mt19937 &random, std::size_t bytes)
{
    // The buffer can start uninitialised because the loop overwrites every byte with the low eight
    // bits of a draw.
    QByteArray data(qsizetype(bytes), Qt::Uninitialized);
    for (char &c : data)
        c = char(random());
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    // mid returns what is left for the last line, so no length check is needed. For example, 100
    // bytes encode to 136 characters, which become lines of 76 and 60 and, with two line ends, 140
    // bytes.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + "\r\n";
    return lines;
}

QByteArray prose(std::mt19937 &random, std::size_t bytes)
{
    static const char *words[] = { "the", "meeting", "report", "quarter", "numbers", "schedule", "Köln", "café",
        "review", "draft", "please", "attached", "thanks", "tomorrow", "budget", "über", "project", "résumé" };
    QByteArray text;
    int column = 0;
    // Whole words are added until the size is reached, so the text can run a little past the
    // requested length, and no multi-byte letter is split.
    while (std::size_t(text.size()) < bytes) {
        const QByteArray word = words[random() % (sizeof words / sizeof *words)];
        text += word;
        column += int(word.size()) + 1;
        // The column counts bytes, including the separator. The line is broken after the word that
        // passes 70, so with words of at most eight bytes no line is longer than 78 bytes before
        // encoding.
        if (column > 70) {
            text += "\r\n";
            column = 0;
        } else {
            text += ' ';
        }
    }
    // The closing line end matters to makeMessage, which puts a boundary straight after the text;
    // a boundary is recognised only at the start of a line.
    return text + "\r\n";
}

QByteArray quotedPrintable(const QByteArray &text)
{
    QByteArray encoded;
    for (const char c : text) {
        // Plain char may be signed. A byte such as 0xC3 would then be negative, fail the
        // comparison below and go out unencoded.
        const unsigned char byte = static_cast<unsigned char>(c);
        // Line ends pass through unchanged and so keep their meaning. An equals sign becomes =3D,
        // and the two bytes of an accented letter become six characters, C3 A9 turning into
        // =C3=A9.
        if (byte >= 0x80 || c == '=')
            encoded += '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            encoded += c;
    }
    return encoded;
}

QByteArray makeMessage(std::mt19937 &random, long index)
{
    // Gives 0 to n - 1. All choices draw from the caller's generator, so adding or removing a
    // single draw changes this message and every one after it.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QByteArray header;
    // The limit is drawn again at each test. The first four hops always pass, hop 4 passes five
    // times in six, hop 8 once in six and hop 9 never, so a message has four to nine of these
    // headers.
    for (int hop = 0; hop < 4 + pick(6); ++hop)
        header += "Received: from relay" + QByteArray::number(hop) + ".example.net (relay" + QByteArray::number(hop)
            + ".example.net [192.0.2." + QByteArray::number(hop) + "])\r\n\tby mx.example.org with ESMTPS id "
            + QByteArray::number(qint64(random()), 16)
            + "\r\n\tfor <tester@example.org>; Mon, 3 Jun 2024 09:00:00 +0000\r\n";
    // About a third of the senders have a name in encoded-word form, so header decoding is part of
    // what is measured.
    header += pick(3) == 0 ? "From: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <juergen@example.org>\r\n"
                           : "From: \"Sender " + QByteArray::number(pick(50)) + "\" <sender@example.org>\r\n";
    header += "To: Tester <tester@example.org>";
    for (int i = pick(3); i > 0; --i)
        header += ", Colleague " + QByteArray::number(i) + " <c" + QByteArray::number(i) + "@example.org>";
    header += "\r\n";
    if (pick(3) == 0)
        header += "Cc: Team <team@example.org>\r\n";
    header += pick(4) == 0
        ? "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_=E2=80=93_report?= " + QByteArray::number(index) + "\r\n"
        : "Subject: Message " + QByteArray::number(index) + " about the quarterly numbers\r\n";
    // Adding 10 keeps the minute between 10 and 59, so it always has two digits without padding.
    header += "Date: Mon, 3 Jun 2024 09:" + QByteArray::number(10 + pick(50)) + ":00 +0200\r\n";
    header += "Message-ID: <bench-" + QByteArray::number(index) + "@example.org>\r\n";
    // A reply names the message just before it, so replies can form chains. The first message has
    // no predecessor and never gets these headers.
    if (index > 0 && pick(2) == 0)
        header += "In-Reply-To: <bench-" + QByteArray::number(index - 1) + "@example.org>\r\nReferences: <bench-"
            + QByteArray::number(index - 1) + "@example.org>\r\n";
    header += "MIME-Version: 1.0\r\n";

    // One draw of 0 to 99 decides the shape: below 50 plain text only, 50 to 79 text with an HTML
    // alternative, 80 to 94 the same with one attachment, and 95 to 99 with two.
    const int kind = pick(100);
    const QByteArray text = prose(random, 1000 + std::size_t(pick(9000)));
    if (kind < 50)
        return header + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
            + quotedPrintable(text);
    // The string begins with its own Content-Type line, so it can either complete the message
    // header or stand as a nested part behind a boundary of the mixed message. The same prose
    // fills both alternatives.
    const QByteArray alternative = "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
                                   "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                                   "quoted-printable\r\n\r\n"
        + quotedPrintable(text)
        + "--alt\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        + quotedPrintable("<html><body><p>" + text + "</p></body></html>\r\n") + "--alt--\r\n";
    if (kind < 80)
        return header + alternative;
    QByteArray mixed = header + "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n--mix\r\n" + alternative;
    const int files = kind < 95 ? 1 : 2;
    // Each file is 20,000 to 199,999 bytes before encoding. Base64 and line ends add over a third:
    // the smallest becomes 26,668 characters on 351 lines, or 27,370 bytes.
    for (int i = 0; i < files; ++i)
        mixed += "--mix\r\nContent-Type: application/pdf; name=\"report" + QByteArray::number(i)
            + ".pdf\"\r\nContent-Disposition: attachment; filename=\"report" + QByteArray::number(i)
            + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
            + base64Lines(random, 20000 + std::size_t(pick(180000)));
    return mixed + "--mix--\r\n";
}

// ---- measuring ----------------------------------------------------------

long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Only a match at position 0 counts as the field. The rest of the line looks like "   1234
        // kB"; stol skips the blanks and stops at the unit. A field that is not there gives 0.
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// The peak resident size starts over from the current one.
void resetPeakMemory()
{
    // On Linux, writing 5 to this file resets VmHWM. The stream is a temporary, so it is flushed
    // and closed before the function returns and the reset is in force for the next reading.
    std::ofstream("/proc/self/clear_refs") << "5";
}

SessionConfiguration kitConfiguration()
{
    SessionConfiguration configuration = server->configuration(ConnectionType::TLS);
    // The one-command-each benchmark allows two downloads in flight to match this number, so the
    // two have to be changed together.
    configuration.maximumConnections = 2; // as the application's sessions have
    return configuration;
}

// Completions run on the kit's threads; the benchmark waits here.
struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    // Operations started and not yet finished. It must be raised before an operation starts,
    // because the completion may run on another thread before start returns.
    int pending = 0;
    std::string error;

    void done(const std::optional<Error> &failure)
    {
        std::lock_guard lock(mutex);
        // Only the first failure is kept; later ones are often just its consequences.
        if (failure && error.empty())
            error = failure->description;
        --pending;
        // Notifying while the lock is still held lets a Waiter live on the stack: the waiting
        // thread cannot return and destroy it before notify_all has finished.
        changed.notify_all();
    }
    void waitBelow(int count)
    {
        // waitBelow(1) waits until nothing is pending. waitBelow(8) returns with at most seven
        // pending, so one more start brings the number to eight.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return pending < count; });
    }
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void setRates(benchmark::State &state, double elapsed, double messages, double bytes)
{
    // This time counts only for benchmarks registered with UseManualTime. The counters are
    // overwritten in each iteration, so with several iterations they show the last one.
    state.SetIterationTime(elapsed);
    state.counters["messages_per_s"] = messages / elapsed;
    state.counters["MB_per_s"] = bytes / 1e6 / elapsed;
}

void BM_KitHeadersAndStructure(benchmark::State &state)
{
    for (auto _ : state) {
        // The peak is reset before the baseline is read and before the session exists, so
        // everything the session allocates counts towards the kit's memory.
        resetPeakMemory();
        baselineKiB = statusKiB("VmRSS:");
        Session session(kitConfiguration());
        Waiter waiter;
        waiter.pending = 1;
        // Starts out as an error, so it can never pass for a successful empty result before the
        // callback has written it.
        Result<std::vector<Message>> result = Error {};
        const auto start = std::chrono::steady_clock::now();
        session
            .fetchMessagesOperation(folder, MessagesRequestKind::Structure | MessagesRequestKind::FullHeaders,
                IndexSet::range(1, std::numeric_limits<std::uint32_t>::max()))
            ->start([&](const Result<std::vector<Message>> &r) {
                // The result is stored before done is called. The lock inside Waiter then makes
                // the write visible to the waiting thread.
                result = r;
                waiter.done(r.ok() ? std::nullopt : std::optional<Error>(r.error()));
            });
        waiter.waitBelow(1);
        const double elapsed = seconds(start);
        // A pull that ends without an error but is short of messages is rejected too, since it
        // would otherwise appear as a good rate.
        if (!result.ok() || long(result.value().size()) != messageCount) {
            state.SkipWithError(("the kit fetched " + std::to_string(result.ok() ? result.value().size() : 0)
                + " messages: " + waiter.error)
                                    .c_str());
            return;
        }
        structures = result.value();
        // Kept because BM_KitBodies adds it to its own time to get the rate of the whole pull.
        headerSeconds = elapsed;
        setRates(state, elapsed, double(messageCount), headerBytes);
    }
}

void collectLeaves(const Part &part, std::vector<const Part *> &leaves)
{
    // Only single parts are collected, and containers are just walked through. The pointers lead
    // into the message's own tree and are good only as long as that tree is not changed or copied
    // over.
    if (part.kind == Part::Kind::Single)
        leaves.push_back(&part);
    for (const Part &child : part.parts)
        collectLeaves(child, leaves);
}

void BM_KitBodies(benchmark::State &state)
{
    for (auto _ : state) {
        // This also covers a run in which a filter left out the first benchmark: there is then
        // nothing to fetch, and a header time of zero would distort the pull rates.
        if (long(structures.size()) != messageCount) {
            state.SkipWithError("no structures to fetch the parts of");
            return;
        }
        Session session(kitConfiguration());
        Waiter waiter;
        // Completions may run on different threads, so the byte sum needs a lock. It is separate
        // from the Waiter's own, which done takes after this one has been released.
        std::mutex bytesMutex;
        double decodedBytes = 0;
        long parts = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Message &message : structures) {
            std::vector<const Part *> leaves;
            collectLeaves(*message.mainPart, leaves);
            for (const Part *leaf : leaves) {
                // A few operations in flight keep both connections busy.
                waiter.waitBelow(8);
                {
                    std::lock_guard lock(waiter.mutex);
                    ++waiter.pending;
                }
                ++parts;
                session.fetchMessageAttachmentOperation(folder, message.uid, leaf->partID, leaf->encoding)
                    ->start([&](const Result<std::optional<std::string>> &r) {
                        if (r.ok() && r.value()) {
                            std::lock_guard lock(bytesMutex);
                            decodedBytes += double(r.value()->size());
                        }
                        waiter.done(r.ok() ? std::nullopt : std::optional<Error>(r.error()));
                    });
            }
        }
        // Besides ending the measurement, this wait keeps the counters and mutexes above alive
        // until the last callback that refers to them has run.
        waiter.waitBelow(1);
        const double elapsed = seconds(start);
        if (!waiter.error.empty()) {
            state.SkipWithError(waiter.error.c_str());
            return;
        }
        // The rate uses the mailbox as stored, the same basis as for mbsync. The decoded size is
        // smaller, because base64 and quoted-printable are undone, and has its own counter.
        setRates(state, elapsed, double(messageCount), mailboxBytes);
        state.counters["parts"] = double(parts);
        state.counters["decoded_MB"] = decodedBytes / 1e6;
        // Both steps together make the pull. If the headers took 2 seconds and the parts 8, then
        // 2,000 messages give 200 per second.
        state.counters["pull_messages_per_s"] = double(messageCount) / (headerSeconds + elapsed);
        state.counters["pull_MB_per_s"] = mailboxBytes / 1e6 / (headerSeconds + elapsed);
        // Both kit benchmarks ran since the peak was reset.
        state.counters["kit_peak_RSS_MB"] = double(statusKiB("VmHWM:") - baselineKiB) / 1024.0;
        kitPullMBPerSecond = mailboxBytes / 1e6 / (headerSeconds + elapsed);
        kitPeakMB = state.counters["kit_peak_RSS_MB"];
    }
}

void BM_ReferenceMbsync(benchmark::State &state)
{
    const QString mbsync = QStandardPaths::findExecutable("mbsync");
    // Without the program the benchmark is skipped, not failed, and its figures for the summary
    // stay 0.
    if (mbsync.isEmpty()) {
        state.SkipWithError("mbsync is not installed (Debian package isync)");
        return;
    }
    for (auto _ : state) {
        // Each pass gets an empty directory that is deleted afterwards. A maildir or sync state
        // left from an earlier pass would leave mbsync with little to pull.
        QTemporaryDir dir;
        QFile ca(dir.filePath("ca.pem"));
        ca.open(QIODevice::WriteOnly);
        ca.write(QByteArray::fromStdString(server->caCertificatePem()));
        ca.close();
        QDir().mkpath(dir.filePath("maildir"));
        // The port fills %1 first; the second call replaces the remaining markers in a single
        // pass, so a percent sign in the user name or password is not taken for another marker.
        // %5, the maildir path, is used twice.
        const QString config
            = QString("IMAPAccount bench\nHost localhost\nPort %1\nUser %2\nPass %3\nSSLType IMAPS\n"
                      "CertificateFile %4\n\nIMAPStore remote\nAccount bench\n\n"
                      "MaildirStore local\nPath %5/\nInbox %5/INBOX\nSubFolders Verbatim\n\n"
                      "Channel bench\nFar :remote:\nNear :local:\nPatterns %6\nCreate Near\n"
                      "Sync Pull\nSyncState *\n")
                  .arg(server->port(ConnectionType::TLS))
                  .arg(QString::fromStdString(server->username()), QString::fromStdString(server->password()),
                      ca.fileName(), dir.filePath("maildir"), folder);
        QFile rc(dir.filePath("mbsyncrc"));
        rc.open(QIODevice::WriteOnly);
        rc.write(config.toUtf8());
        // Closing flushes the file, which has to be complete on disk before the child process
        // reads it.
        rc.close();

        // Spawned and waited for here rather than through QProcess, so that
        // wait4 gives mbsync's own peak resident size.
        const QByteArray program = QFile::encodeName(mbsync);
        const QByteArray configPath = QFile::encodeName(rc.fileName());
        const QByteArray log = QFile::encodeName(dir.filePath("mbsync.log"));
        // posix_spawn wants non-const pointers and a null pointer at the end of the list. The
        // strings belong to the byte arrays above, which therefore have to stay in scope until the
        // call.
        char *arguments[]
            = { const_cast<char *>(program.constData()), const_cast<char *>("-q"), const_cast<char *>("-c"),
                  const_cast<char *>(configPath.constData()), const_cast<char *>("bench"), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the order they are added: standard output is opened onto the log
        // first, and only then is standard error made a copy of it, so both end up in the file
        // shown on failure.
        posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage {};
        // wait4 runs only after a successful spawn. With pid still 0 it would wait for any child
        // in this process group, which may not be mbsync.
        const bool finished = spawned == 0 && wait4(pid, &status, 0, &usage) == pid;
        const double elapsed = seconds(start);
        const QString box = dir.filePath("maildir/") + folder;
        // A maildir keeps one file per message, in new or in cur depending on its state, so the
        // two have to be added together.
        const long pulled = long(QDir(box + "/cur").entryList(QDir::Files).size())
            + long(QDir(box + "/new").entryList(QDir::Files).size());
        // The exit status has a meaning only after a normal exit, so WIFEXITED is tested before
        // it. The message count catches a run that ended well but pulled too little.
        if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || pulled != messageCount) {
            QFile output(dir.filePath("mbsync.log"));
            output.open(QIODevice::ReadOnly);
            state.SkipWithError(
                ("mbsync pulled " + std::to_string(pulled) + " messages: " + output.readAll().toStdString()).c_str());
            return;
        }
        setRates(state, elapsed, double(messageCount), mailboxBytes);
        // Linux reports ru_maxrss in KiB. It belongs to the child just waited for, so this
        // process's own memory does not enter into it.
        state.counters["peak_RSS_MB"] = double(usage.ru_maxrss) / 1024.0;
        mbsyncMBPerSecond = mailboxBytes / 1e6 / elapsed;
        mbsyncPeakMB = double(usage.ru_maxrss) / 1024.0;
    }
}

// The shown parts of up to 1,000 bodies, as the server sends them.
struct FetchedBody {
    const Message *message;
    // Maps part ID to the bytes still in their transfer encoding, the form in which render takes
    // them.
    std::unordered_map<std::string, std::string> bytes;
};

std::vector<FetchedBody> fetchShownParts(std::string &error)
{
    std::vector<FetchedBody> bodies;
    Session session(kitConfiguration());
    Waiter waiter;
    std::mutex bodiesMutex;
    const std::size_t count = std::min<std::size_t>(structures.size(), 1000);
    // The vector gets its full size before the first fetch. Callbacks write into its elements
    // while the loop goes on, and growing it later would move them away.
    bodies.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        bodies[i].message = &structures[i];
        // A part shown in both renderings is listed, and so fetched, twice. Both answers go to the
        // same key, so only one copy is kept.
        std::vector<Part> parts = BodyRenderer::shownParts(*structures[i].mainPart, BodyRendering::HTML);
        for (Part &part : BodyRenderer::shownParts(*structures[i].mainPart, BodyRendering::PlainText))
            parts.push_back(std::move(part));
        // The list of parts is gone when this pass ends, while completions may come later. The
        // callback therefore copies the index and the part ID and does not refer to them.
        for (const Part &part : parts) {
            waiter.waitBelow(8);
            {
                std::lock_guard lock(waiter.mutex);
                ++waiter.pending;
            }
            // Seven-bit: the bytes stay as sent, for the renderer to decode.
            session.fetchMessageAttachmentOperation(folder, structures[i].uid, part.partID, Encoding::SevenBit)
                ->start([&, i, id = part.partID](const Result<std::optional<std::string>> &r) {
                    if (r.ok() && r.value()) {
                        std::lock_guard lock(bodiesMutex);
                        bodies[i].bytes[id] = *r.value();
                    }
                    waiter.done(r.ok() ? std::nullopt : std::optional<Error>(r.error()));
                });
        }
    }
    // The callbacks hold references to this function's locals, so it may not return, even after an
    // error, before all of them have run.
    waiter.waitBelow(1);
    error = waiter.error;
    return bodies;
}

void BM_KitRenderings(benchmark::State &state)
{
    if (structures.empty()) {
        state.SkipWithError("no structures to render");
        return;
    }
    std::string error;
    // Fetching happens before the timed loop, so the figure is for rendering alone, without
    // network or server.
    const std::vector<FetchedBody> bodies = fetchShownParts(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double inputBytes = 0;
    for (const FetchedBody &body : bodies) {
        // Counts each kept part once, in its transfer-encoded form. BM_ReferenceBareHtmlParse
        // counts decoded bytes, so the MB rates of the two do not have the same basis.
        for (const auto &[id, bytes] : body.bytes)
            inputBytes += double(bytes.size());
    }
    for (auto _ : state) {
        std::size_t output = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const FetchedBody &body : bodies) {
            // Adding up the lengths gives both results a use, so the compiler cannot drop the
            // work.
            output += BodyRenderer::render(*body.message->mainPart, BodyRendering::HTML, body.bytes).size();
            output += BodyRenderer::render(*body.message->mainPart, BodyRendering::PlainText, body.bytes).size();
        }
        const double elapsed = seconds(start);
        benchmark::DoNotOptimize(output);
        setRates(state, elapsed, double(bodies.size()), inputBytes);
    }
}

// libxml2 parsing the HTML parts of the same bodies, decoded, and nothing else.
void BM_ReferenceBareHtmlParse(benchmark::State &state)
{
    std::vector<std::string> pages;
    double bytes = 0;
    std::string error;
    for (const FetchedBody &body : fetchShownParts(error)) {
        for (const Part &part : BodyRenderer::shownParts(*body.message->mainPart, BodyRendering::HTML)) {
            const auto found = body.bytes.find(part.partID);
            // The parts shown for the HTML rendering can include other types, and a fetch may have
            // returned nothing for a part, so both are checked before the text is taken.
            if (part.mimeType == "text/html" && found != body.bytes.end()) {
                // Decoding is done here, ahead of the timing, which leaves the loop below with
                // parsing and freeing only.
                pages.push_back(BodyRenderer::textOf(part, found->second));
                bytes += double(pages.back().size());
            }
        }
    }
    if (!error.empty() || pages.empty()) {
        state.SkipWithError(error.empty() ? "no HTML parts" : error.c_str());
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string &page : pages) {
            xmlDoc *doc = htmlReadMemory(page.data(), int(page.size()), nullptr, "UTF-8",
                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            xmlFreeDoc(doc);
        }
        setRates(state, seconds(start), double(pages.size()), bytes);
    }
}

// ---- one message at a time ----------------------------------------------

const long oneByOneCount = std::min<long>(500, messageCount);

void BM_BridgeFetchMessage(benchmark::State &state)
{
    // The session is given the test server's own CA certificate, since no system store would know
    // it.
    auto session = orvanta::OSXIMAPSession::create({ server->caCertificatePem() });
    session->configure(
        orvanta::IMAP(QString::fromStdString(server->username()), QString::fromStdString(server->password()), true,
            "localhost", server->port(ConnectionType::TLS), std::nullopt, false));
    const orvanta::ThreadMessage meta(QJsonObject { { "id", "m" } }, "a", "t", std::nullopt);
    for (auto _ : state) {
        long read = 0;
        const auto start = std::chrono::steady_clock::now();
        // Relies on the messages of a newly created folder having the UIDs 1, 2, 3 and so on, in
        // the order in which they were added.
        for (long uid = 1; uid <= oneByOneCount; ++uid) {
            // Each fetch is waited for before the next begins, so nothing can be grouped and the
            // figure shows the full round trip per message.
            const auto result
                = session->fetchMessage(folder, quint32(uid), meta).blockingWait(std::chrono::seconds(60));
            // Only one non-empty value counts as a message read. Anything else leaves the total
            // short and the benchmark is skipped below.
            if (result.values.size() == 1 && result.values[0])
                ++read;
        }
        const double elapsed = seconds(start);
        if (read != oneByOneCount) {
            state.SkipWithError(("the bridge read " + std::to_string(read) + " messages").c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        state.counters["messages_per_s"] = double(read) / elapsed;
    }
}

void BM_KitMessageOneByOne(benchmark::State &state)
{
    // One session serves all messages, as in BM_BridgeFetchMessage, so neither side has to connect
    // again for each message.
    Session session(kitConfiguration());
    for (auto _ : state) {
        long read = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long uid = 1; uid <= oneByOneCount; ++uid) {
            Waiter waiter;
            waiter.pending = 1;
            std::optional<Message> fetched;
            session
                .fetchMessagesOperation(folder, MessagesRequestKind::Structure | MessagesRequestKind::FullHeaders,
                    IndexSet(std::uint64_t(uid)))
                ->start([&](const Result<std::vector<Message>> &r) {
                    // A fetch can succeed and still bring no message, for a UID that does not
                    // exist; the optional then stays empty and the loop stops.
                    if (r.ok() && !r.value().empty())
                        fetched = r.value().front();
                    waiter.done(r.ok() ? std::nullopt : std::optional<Error>(r.error()));
                });
            waiter.waitBelow(1);
            if (!fetched)
                break;
            // Can be set without the lock: the fetch has finished and the renderings have not
            // started, so no other thread is using the counter.
            waiter.pending = 2;
            // The two renderings may complete on different threads at the same time, so the count
            // has to be atomic.
            std::atomic<int> rendered = 0;
            for (const auto &operation : { session.plainTextBodyRenderingOperation(*fetched, folder),
                     session.htmlBodyRenderingOperation(*fetched, folder) })
                operation->start([&](const Result<std::string> &r) {
                    if (r.ok())
                        ++rendered;
                    waiter.done(r.ok() ? std::nullopt : std::optional<Error>(r.error()));
                });
            waiter.waitBelow(1);
            // A message counts as read only when both renderings succeeded, to match what the
            // application's session delivers in one fetch.
            if (rendered == 2)
                ++read;
        }
        const double elapsed = seconds(start);
        if (read != oneByOneCount) {
            state.SkipWithError(("the kit read " + std::to_string(read) + " messages").c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        state.counters["messages_per_s"] = double(read) / elapsed;
    }
}

// ---- a thread's attachments through the application's session ----------

// Messages with attachments taken ten at a time as one thread.
constexpr std::size_t threadLength = 10;

struct AttachmentDownload {
    quint32 uid;
    QString partID;
    // Held as text because the attachment is described to the session as JSON; encodingName
    // supplies the spelling.
    QString encoding;
};

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Base64:
        return "base64";
    case Encoding::QuotedPrintable:
        return "quoted-printable";
    case Encoding::EightBit:
        return "8bit";
    case Encoding::Binary:
        return "binary";
    // Seven-bit and any value not listed above are both named "7bit", which stands for data
    // without a transfer encoding to undo.
    default:
        return "7bit";
    }
}

std::vector<std::vector<AttachmentDownload>> attachmentThreads()
{
    std::vector<std::vector<AttachmentDownload>> threads;
    // Starting at the full length makes the first message with files open the first thread, so no
    // empty thread is ever created. With 25 such messages the threads hold 10, 10 and 5.
    std::size_t messages = threadLength;
    for (const Message &message : structures) {
        const std::vector<Part> files = message.attachments();
        // Messages without files are passed over and do not count towards a thread's ten, so every
        // thread has something to download.
        if (files.empty())
            continue;
        if (messages == threadLength) {
            threads.emplace_back();
            messages = 0;
        }
        ++messages;
        for (const Part &part : files)
            threads.back().push_back(
                { quint32(message.uid), QString::fromStdString(part.partID), encodingName(part.encoding) });
    }
    return threads;
}

// The figures of both runs, for the summary.
double threadAttachmentsPerSecond = 0;
double threadAttachmentsOneByOnePerSecond = 0;

// Downloads every thread's attachments through a fresh bridge session, at
// most `inFlight` at once (0: a whole thread at once, as the program starts
// them). With no more in flight than the session has connections, none waits
// behind another, so each goes out in a command of its own.
void downloadThreadAttachments(benchmark::State &state, std::size_t inFlight, double &figure)
{
    if (long(structures.size()) != messageCount) {
        state.SkipWithError("no structures to find the attachments in");
        return;
    }
    const std::vector<std::vector<AttachmentDownload>> threads = attachmentThreads();
    const orvanta::ThreadMessage meta(QJsonObject { { "id", "m" } }, "a", "t", std::nullopt);
    for (auto _ : state) {
        // A new session for each pass means that neither variant benefits from connections opened
        // by the other.
        auto session = orvanta::OSXIMAPSession::create({ server->caCertificatePem() });
        session->configure(
            orvanta::IMAP(QString::fromStdString(server->username()), QString::fromStdString(server->password()), true,
                "localhost", server->port(ConnectionType::TLS), std::nullopt, false));
        Waiter waiter;
        // Events arrive on the one MailSync queue, one at a time.
        long results = 0;
        double bytes = 0;
        long downloads = 0;
        // The subscriptions are kept until the pass is over, by which time every download has
        // ended.
        std::vector<orvanta::Disposable> subscriptions;
        const auto start = std::chrono::steady_clock::now();
        for (const std::vector<AttachmentDownload> &thread : threads) {
            for (const AttachmentDownload &download : thread) {
                // With a limit of 2 the wait returns when at most one download is pending, so this
                // one makes two. With 0 the whole thread is started without waiting.
                if (inFlight > 0)
                    waiter.waitBelow(int(inFlight));
                {
                    std::lock_guard lock(waiter.mutex);
                    ++waiter.pending;
                }
                ++downloads;
                orvanta::ThreadMessageAttachment attachment(
                    QJsonObject { { "id", download.partID }, { "encoding", download.encoding } });
                subscriptions.push_back(
                    session->fetchAttachment(folder, download.uid, meta, attachment)
                        .subscribe(
                            [&](const orvanta::APIDownload &event) {
                                // Progress events come through the same callback and are ignored
                                // here; only the result event carries the data to be counted.
                                if (event.kind() == orvanta::APIDownload::Kind::result) {
                                    ++results;
                                    bytes += double(event.data().size());
                                }
                            },
                            [&](const orvanta::Error &error) {
                                // A stream ends either with an error or with completion, and both
                                // call done, so each download lowers the pending count exactly
                                // once.
                                waiter.done(Error { ErrorCode::CommandFailed, error.description().toStdString() });
                            },
                            [&] { waiter.done(std::nullopt); }));
            }
            // The thread's downloads end before the next thread's start.
            waiter.waitBelow(1);
        }
        const double elapsed = seconds(start);
        std::lock_guard lock(waiter.mutex); // the last completion has returned
        // Comparing the counts also catches a download that completed without an error but never
        // delivered a result.
        if (!waiter.error.empty() || results != downloads) {
            state.SkipWithError(("the bridge downloaded " + std::to_string(results) + " of " + std::to_string(downloads)
                + " attachments: " + waiter.error)
                                    .c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        state.counters["threads"] = double(threads.size());
        state.counters["attachments_per_s"] = double(downloads) / elapsed;
        state.counters["decoded_MB_per_s"] = bytes / 1e6 / elapsed;
        // Written only after a complete pass, so a skipped benchmark leaves its summary figure at
        // 0.
        figure = double(downloads) / elapsed;
    }
}

void BM_BridgeThreadAttachments(benchmark::State &state)
{
    downloadThreadAttachments(state, 0, threadAttachmentsPerSecond);
}

// The reference: two at a time, one per connection.
void BM_BridgeThreadAttachmentsOneCommandEach(benchmark::State &state)
{
    downloadThreadAttachments(state, 2, threadAttachmentsOneByOnePerSecond);
}

// Benchmarks run in the order of registration, and this one has to come first because it fills
// structures. Manual time keeps the set-up and checking around each measurement out of the result.
BENCHMARK(BM_KitHeadersAndStructure)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitBodies)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMbsync)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Rendering and parsing work from memory and can simply be repeated, so these two run three passes
// where the network benchmarks run one.
BENCHMARK(BM_KitRenderings)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceBareHtmlParse)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeFetchMessage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitMessageOneByOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeThreadAttachments)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BridgeThreadAttachmentsOneCommandEach)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Declared in main so that the server outlives every benchmark session that connects to it.
    DovecotServer dovecot;
    if (!dovecot.start()) {
        std::fprintf(stderr, "imap_bench: %s\n", qPrintable(dovecot.error()));
        return 1;
    }
    std::vector<QByteArray> messages;
    // The fixed seed and a single generator for the whole mailbox give the same mail on each run
    // of a build. Messages have to be made in order, because each continues the sequence of draws.
    std::mt19937 random(20240603);
    for (long i = 0; i < messageCount; ++i) {
        messages.push_back(makeMessage(random, i));
        mailboxBytes += double(messages.back().size());
        // The header block ends with the first empty line. indexOf gives the position before its
        // four bytes, and adding 4 includes them.
        headerBytes += double(messages.back().indexOf("\r\n\r\n") + 4);
    }
    if (!dovecot.addFolder(folder, messages)) {
        std::fprintf(stderr, "imap_bench: %s\n", qPrintable(dovecot.error()));
        return 1;
    }
    // The generated mail is released once its sizes are summed and the server has it, so the
    // measurements do not start with a second copy of the mailbox in memory.
    messages = {};
    server = &dovecot;
    std::fprintf(stderr, "imap_bench: %ld messages, %.1f MB\n", messageCount, mailboxBytes / 1e6);

    // Dovecot indexes the new folder on its first select, which no side
    // should pay for.
    {
        // The inner block ends this session before the benchmarks start, so its connection is not
        // open beside theirs.
        Session session(kitConfiguration());
        Waiter waiter;
        waiter.pending = 1;
        session.selectOperation(folder)->start(
            [&](const Result<FolderInfo> &r) { waiter.done(r.ok() ? std::nullopt : std::optional<Error>(r.error())); });
        waiter.waitBelow(1);
        if (!waiter.error.empty()) {
            std::fprintf(stderr, "imap_bench: %s\n", waiter.error.c_str());
            return 1;
        }
    }

    // The figures for the summary are passed through the globals above, so the library's standard
    // reporter is enough here.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    char pulled[96];
    std::snprintf(pulled, sizeof pulled, "full pull of %ld messages (%.1f MB)", messageCount, mailboxBytes / 1e6);
    // The goal is twice the rate of mbsync: if that pulled 50 MB/s, the kit would have to reach
    // 100. The kit's rate covers both of its steps, since mbsync also does everything in one run.
    orvanta::bench::reportFigure(std::string(pulled) + ", rate", { kitPullMBPerSecond, "MB/s" },
        { mbsyncMBPerSecond, "MB/s (mbsync into a maildir)" }, orvanta::bench::Goal::atLeast, 2.00);
    // The kit's figure is what the pull added to the process; mbsync's is its
    // whole process.
    orvanta::bench::reportFigure(std::string(pulled) + ", peak resident memory", { kitPeakMB, "MB" },
        { mbsyncPeakMB, "MB (mbsync's process)" }, orvanta::bench::Goal::atMost, 2.00);
    // Both rates come from the same threads and the same number of downloads, so the ratio shows
    // what starting a whole thread at once gains over two at a time.
    orvanta::bench::reportFigure("thread attachments through the application's session, grouped",
        { threadAttachmentsPerSecond, "attachments/s" },
        { threadAttachmentsOneByOnePerSecond, "attachments/s (one command each)" }, orvanta::bench::Goal::atLeast,
        2.00);
    return 0;
}
