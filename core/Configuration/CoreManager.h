#pragma once

#include "Base/Store/SchemaMigrator.h"
#include "Configuration/CoreConfiguration.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// Receives the application's configuration at launch and guards the local
// store against schema changes.
//
// The store file records its schema generation itself; the user defaults
// keep it too, under "buildVersion". configure() compares the store's with the
// library's generation, and the defaults' only for a store that records none
// (made before stores recorded theirs; it then adopts the library's). On any
// other value (first launch, or a store of another generation) it logs what
// the reset drops (the changes not yet delivered), deletes the store files
// and empties the application's temporary folder, stores the library's
// generation and asks the application to synchronise, which refills the store
// from the service.
class CoreManager {
public:
    static constexpr int schemaGeneration = SchemaMigrator::schemaGeneration;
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
    // Whether configure() was called, for code that also serves before it.
    static bool configured();

private:
    // The data folder, created when missing; absent (after logging why) when
    // it cannot be had. Computed on every call.
    static std::optional<QString> applicationSupportDirectory();
    // Cache::nuke() on the shared store, its failures also logged remotely.
    // Does nothing without a data folder.
    static void nuke();
};

} // namespace orvanta
