#pragma once

#include "KeyValue/KeyValue.h"

#include <QString>

#include <variant>

namespace orvanta {

// The events of a KeyValueStore's publisher: a record written, or a key
// removed. The store publishes neither; subscribers receive nothing.
struct KeyValueStoreUpdated {
    KeyValue value;
};
struct KeyValueStoreRemoved {
    QString key;
};
using KeyValueStoreAction = std::variant<KeyValueStoreUpdated, KeyValueStoreRemoved>;

} // namespace orvanta
