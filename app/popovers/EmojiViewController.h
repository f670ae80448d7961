#pragma once

#include "kit/ViewController.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvanta {

// The emoji picker of the body editors: a grid of the emoji listed in
// resources/app/emoji.txt; a click hands the emoji to the pick callback,
// which closes the pop-over.
class EmojiViewController : public ViewController {
public:
    explicit EmojiViewController(std::function<void(const QString &emoji)> picked, QObject *parent = nullptr);

    // The emoji of the list, in its order: one a line, "#" lines and blank
    // lines left out.
    static QStringList emoji();

    static constexpr int columns = 8;
    static constexpr int cellSide = 30;
    QSize preferredSize() const;

protected:
    QWidget *loadView() override;

private:
    std::function<void(const QString &emoji)> m_picked;
};

} // namespace orvanta
