#pragma once

#include "controls/TextFormatterOption.h"
#include "controls/TextFormattingState.h"

namespace orvanta {

// What an editing MessageWebView asks of its formatting strip, which lives
// on a floor above it: the shortcuts the view matches are carried out here.
class MessageWebViewFormatter {
public:
    virtual ~MessageWebViewFormatter() = default;
    virtual void apply(const TextFormatterOption &option) = 0;
    virtual void increaseFontSize() = 0;
    virtual void reduceFontSize() = 0;
    virtual void showHyperlinkPopover() = 0;
    // The strip's toggle button and the strip itself, shown or hidden.
    virtual void showFormattingButton(bool show) = 0;
    virtual void showFormattingOptions(bool show) = 0;
    // Shows a state the view already has (its last report's).
    virtual void updateSelections(const TextFormattingState &state) = 0;
};

} // namespace orvanta
