#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

namespace orvanta::test {

// Takes the desktop's opening of links of the schemes given, for its life:
// each link the program hands on is recorded (and passed to onOpen, if set,
// while the hand-over runs) and goes nowhere else.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    explicit OpenedLinks(const QStringList &schemes);
    ~OpenedLinks() override;

    std::vector<QUrl> opened;
    std::function<void(const QUrl &)> onOpen;

    Q_INVOKABLE void open(const QUrl &url);

private:
    QStringList m_schemes;
};

} // namespace orvanta::test
