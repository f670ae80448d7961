#pragma once

#include "controls/TextFormatterOption.h"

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
};

} // namespace orvanta
