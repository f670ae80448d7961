#pragma once

class QUrl;

namespace orvanta {

// Hands the link to the desktop's handler for it, only for http, https and
// mailto: a link from mail or a page never starts a program or opens a local
// file. True when it was handed on. Main thread.
bool openURLWithBackgroundOption(const QUrl &url);
// Whether the opener hands this link on.
bool opensURL(const QUrl &url);

} // namespace orvanta
