#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// What the local store could not keep of the user's changes, told to the
// user once: a store file moved aside as damaged, one that opened with fewer
// changes not yet delivered than it recorded, or a store that cannot be
// written, whose session then runs on a store that goes when the process
// ends; or changes not yet delivered found unreadable, which are not sent
// (recorded is then how many, kept 0). Counts only, never what the changes
// were.
struct StoreLoss {
    enum class Kind { movedAside, rowsMissing, notWritable, unreadable };

    Kind kind = Kind::movedAside;
    // The store file; for notWritable, the folder or file that cannot be
    // written; empty for unreadable.
    QString path;
    // The changes not yet delivered that the store recorded beside itself at
    // its last clean close or delivery; none when it recorded none.
    std::optional<qint64> recorded;
    // The changes not yet delivered that the store holds now.
    qint64 kept = 0;

    // recorded less kept, none when nothing was recorded.
    std::optional<qint64> lost() const;

    bool operator==(const StoreLoss &) const = default;
};

// Where store losses go: reported from any thread, handed to the one
// listener (the core's configuration installs it). Those reported before a
// listener is installed wait and reach it when it is.
class StoreLossReports {
public:
    static void report(const StoreLoss &loss);
    static void listen(std::function<void(const StoreLoss &)> listener);
};

} // namespace orvanta
