#pragma once

class QAbstractScrollArea;

namespace orvanta::kit {

// Animates the table's next reload: a picture of the current rows is pushed
// out to the right as the reloaded rows come in from the left, eased out,
// over seconds on the animation driver. Call right before reloading. Another
// call replaces a running transition; a table not on screen is left alone.
void addFadeTransition(QAbstractScrollArea *table, double seconds);

// Whether a reload transition of the table is running.
bool isRunningFadeTransition(const QAbstractScrollArea *table);

} // namespace orvanta::kit
