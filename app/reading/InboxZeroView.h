#pragma once

#include "controls/DesignableView.h"

#include <QPointer>
#include <QString>

class QLabel;

namespace orvanta {

class Button;

// The reading pane's empty state of an inbox with nothing left to read: a
// picture and two buttons that post the achievement through the system's
// sharing services. A button shows only while its service exists (this
// system offers none of its own), and does nothing once the service is gone.
// Main thread only.
class InboxZeroView : public DesignableView {
public:
    static QString imageName() { return QStringLiteral("InboxZero-Share-Image"); }
    // The product's own handle on the posting services, and its web address.
    static QString accountHandle() { return QStringLiteral("@orvanta"); }
    static QString productAddress();
    static QString tweetText();
    static QString facebookText();

    explicit InboxZeroView(QWidget *parent = nullptr);

    // A new view made the last child of container, of its size, centred on
    // it 50 points above its centre; it follows the container's resizes.
    // Each call adds another view.
    static InboxZeroView *inView(QWidget *container);

    QLabel *imageView() const { return m_imageView; }
    Button *tweetButton() const { return m_tweetButton; }
    Button *facebookButton() const { return m_facebookButton; }

    void tweetButtonPressed();
    void facebookButtonPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pin();

    QLabel *m_imageView = nullptr;
    Button *m_tweetButton = nullptr;
    Button *m_facebookButton = nullptr;
    QPointer<QWidget> m_container;
};

} // namespace orvanta
