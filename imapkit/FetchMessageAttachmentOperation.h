#pragma once

#include "imapkit/Encoding.h"
#include "imapkit/Operation.h"
#include "imapkit/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct clist_s;

namespace imapkit {

// Fetches the bytes of one part of a message by UID and part id ("1", "2.1",
// as in Part::partID), and undoes the transfer encoding it is given.
// Completes with the decoded bytes, or with no value when the server sent
// nothing for that UID (the message is gone). A UID of 0 or a part id that
// is not dot-separated numbers fails with CommandFailed before anything is
// sent.
class FetchMessageAttachmentOperation : public Operation {
public:
    using Completion = std::function<void(const Result<std::optional<std::string>> &)>;
    // Bytes of the part received so far and how many the server announced,
    // as sent (before decoding); rising, the last at the whole. A part that
    // shares its command with other messages' parts, from a server that names
    // the UID only after the bytes, has just that last report.
    using Progress = std::function<void(std::uint32_t current, std::uint32_t maximum)>;

    // Before start(); called through the session's executor.
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Starts the operation; an operation starts once, later calls do nothing.
    void start(Completion completion);

    const std::string &folder() const { return m_folder; }
    std::uint32_t uid() const { return m_uid; }
    const std::string &partID() const { return m_partID; }
    Encoding encoding() const { return m_encoding; }

private:
    friend class Session;
    FetchMessageAttachmentOperation(std::shared_ptr<SessionCore> core, std::string folder, std::uint32_t uid,
        std::string partID, Encoding encoding);
    std::optional<Error> execute(Connection &connection) override;
    void complete(const std::optional<Error> &error) override;
    // Parts of one folder go out together: in one UID FETCH while every
    // message in it is asked for the same parts, and the runs that differ in
    // UID FETCH commands sent at once, before the first answer. Each still
    // gets its own progress reports.
    bool sharesCommandWith(const Operation &first) const override;
    std::size_t commandSize(const std::vector<std::shared_ptr<Operation>> &candidates) const override;
    std::optional<Error> executeTogether(
        Connection &connection, const std::vector<std::shared_ptr<Operation>> &group) override;
    bool joinable() const;
    // The UID FETCH commands answering every operation given, all of one
    // folder, sent at once; a refusal of any is the error, after every answer
    // was read.
    static std::optional<Error> fetch(
        Connection &connection, const std::vector<FetchMessageAttachmentOperation *> &operations);
    // Where each command of fetch() ends in `operations`: runs in which every
    // message is asked for the same sections.
    static std::vector<std::size_t> commandEnds(const std::vector<FetchMessageAttachmentOperation *> &operations);
    // Gives each operation its part's bytes out of libetpan's FETCH responses.
    static void take(const clist_s *responses, const std::vector<FetchMessageAttachmentOperation *> &operations);
    // Worker thread: libetpan's report of the bytes read of a literal, handed
    // to the operations it answers (a ProgressRouting).
    struct ProgressRouting;
    static void received(std::size_t current, std::size_t maximum, void *routing);
    void progressed(std::size_t current, std::size_t maximum);

    const std::string m_folder;
    const std::uint32_t m_uid;
    const std::string m_partID;
    const Encoding m_encoding;
    // The part id's numbers (none when it is not a part id) and the id as
    // the server writes it back ("01.2" is asked as "1.2").
    const std::optional<std::vector<std::uint32_t>> m_sectionNumbers;
    const std::string m_sectionID;
    // Bytes last reported: kept when the part is fetched again (alone, after
    // its group failed), so that its progress never goes back.
    std::size_t m_reported = 0;
    std::optional<std::string> m_data;
    Progress m_progress;
    Completion m_completion;
};

} // namespace imapkit
