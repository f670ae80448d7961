#pragma once

namespace orvanta {

// The events of NetworkStore.
//
// networkReachable(value): the store's flag changed to value; published by
// the store itself, on the main thread, once per change.
// poorConnection(value): published by the mail providers through emit(), on
// their own queue: true when a batch fetch failed with a time-out, an unknown
// host or a lost connection, false when a batch answer arrived. The store
// keeps nothing of it.
struct NetworkStoreAction {
    enum class Kind { networkReachable, poorConnection };

    Kind kind = Kind::networkReachable;
    bool value = true;

    static NetworkStoreAction networkReachable(bool value) { return { Kind::networkReachable, value }; }
    static NetworkStoreAction poorConnection(bool value) { return { Kind::poorConnection, value }; }

    friend bool operator==(const NetworkStoreAction &, const NetworkStoreAction &) = default;
};

} // namespace orvanta
