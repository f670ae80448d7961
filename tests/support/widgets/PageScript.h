#pragma once

#include <QString>
#include <QVariant>
#include <QWebEngineScript>

#include <functional>

class QWebEnginePage;

namespace orvanta::test {

// What a script evaluates to in the page, once the page answered (an invalid
// value, and a failed expectation, when it never does). `between` runs at
// each wait, for tests whose page waits on the virtual clock.
QVariant pageValue(QWebEnginePage *page, const QString &script,
    QWebEngineScript::ScriptWorldId world = QWebEngineScript::ApplicationWorld,
    const std::function<void()> &between = {});

} // namespace orvanta::test
