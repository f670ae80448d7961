#pragma once

#include "kit/ViewController.h"

#include <QString>

class QLabel;

namespace orvanta {

// A pane whose view holds only its bold title, for the panes of a window whose
// contents come later.
class TitledPaneViewController : public ViewController {
public:
    explicit TitledPaneViewController(QString title);

    QLabel *titleLabel();

protected:
    void viewDidLoad() override;

private:
    const QString m_titleText;
    QLabel *m_title = nullptr;
};

} // namespace orvanta
