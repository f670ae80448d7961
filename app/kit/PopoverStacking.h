#pragma once

class QWidget;

namespace orvanta::kit {

// The front-to-back order of the application's windows and popover panels:
// top-level windows by their last activation (the active one in front),
// panels above their own window, later-shown panels above earlier ones.
// Qt keeps no such order across top-levels, so it is recorded here.

// Starts recording activations; later calls do nothing.
void startStackingRecord();
// Marks a panel as shown now, above every earlier-shown panel.
void recordPanelShown(QWidget *panel);
// Whether a (a top-level window or a panel) is in front of b.
bool isInFront(const QWidget *a, const QWidget *b);

} // namespace orvanta::kit
