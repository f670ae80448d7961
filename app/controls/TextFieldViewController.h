#pragma once

#include "kit/ViewController.h"

#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;

namespace orvanta {

class PopoverWindowController;

// A small popover asking for one line of text (a new list's name, a contact
// group's): it opens under a view with its field focused; Return hands the
// text to the completion (which decides whether to close), Escape closes.
class TextFieldViewController : public ViewController {
public:
    explicit TextFieldViewController(QObject *parent = nullptr);

    static constexpr int width = 200;
    static constexpr int height = 27;

    // Becomes the popover's content (the popover then owns it) and shows
    // under view. A view in no window shows nothing and keeps nothing; the
    // caller then still owns this controller.
    void show(QWidget *view, const QString &placeholder, PopoverWindowController *popover,
        std::function<void(const QString &)> completion);

    QLineEdit *textField();
    PopoverWindowController *popover() const { return m_popover; }

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<PopoverWindowController> m_popover;
    std::function<void(const QString &)> m_completion;
    QLineEdit *m_field = nullptr;
};

} // namespace orvanta
