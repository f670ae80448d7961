#pragma once

class QObject;
class QWidget;

namespace orvanta::kit {

// The widget an application-wide event filter was handed, or null for any
// other object. Such a filter also sees the objects widgets hand events on to
// (the web engine's scene items), whose types come from another library and
// which the sanitizer's dynamic-type check cannot follow; only the object's
// widget flag is read here.
QWidget *watchedWidget(QObject *watched);

} // namespace orvanta::kit
