#include "support/widgets/PageScript.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace orvanta::test {

QVariant pageValue(QWebEnginePage *page, const QString &script, QWebEngineScript::ScriptWorldId world,
    const std::function<void()> &between)
{
    // The answer may come after a failed wait: it lands in a shared value.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, world, [answer](const QVariant &value) { *answer = value; });
    EXPECT_TRUE(waitFor([&] {
        if (between)
            between();
        return answer->has_value();
    })) << "no answer to "
        << script.toStdString();
    return answer->value_or(QVariant());
}

} // namespace orvanta::test
