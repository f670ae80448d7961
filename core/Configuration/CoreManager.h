#pragma once

#include "Configuration/CoreConfiguration.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// Receives the application's configuration at launch and guards the local
// store against schema changes.
//
// The user defaults remember the schema generation of the local store under
// "buildVersion". configure() compares it with the library's generation; on
// any other value (first launch, or a build of another generation) it deletes
// the store files and empties the application's temporary folder, stores the library's
// generation and asks the application to synchronise, which refills the store
// from the service.
class CoreManager {
public:
    static constexpr int schemaGeneration = 63;
    static QString buildVersionKey() { return QStringLiteral("buildVersion"); }

    // Stores the configuration (replacing an earlier one), then runs the
    // generation check; returns when the reset, the write of the generation
    // and the application's sync(false) are done. Call it on the main thread
    // at launch, before any other use of the library. Reports nothing.
    static void configure(std::shared_ptr<CoreConfiguration> configuration);

    // The configuration last handed to configure(), from any thread. Reading
    // it before configure() is a programming error: the process stops with a
    // message that says so.
    static std::shared_ptr<CoreConfiguration> sharedConfiguration();

private:
    // The data folder, created when missing; absent (after logging why) when
    // it cannot be had. Computed on every call.
    static std::optional<QString> applicationSupportDirectory();
    // Cache::nuke() on the shared store, its failures also logged remotely.
    // Does nothing without a data folder.
    static void nuke();
};

} // namespace orvanta
