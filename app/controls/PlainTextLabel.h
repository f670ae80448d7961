#pragma once

#include <QLabel>
#include <QString>

#include <memory>

class QTextLayout;

namespace orvanta {

// A plain-text QLabel for list rows, painted and measured as a QLabel is, from
// work kept per text and font: the text's line is laid out once and drawn
// from that at every paint, and its size hints come from a table shared by
// every such label, so a row that shows a date or a size another row showed
// lays nothing out again. A text that is not one plain line (breaks, tabs,
// "&", right-to-left), a frame, margins or word wrap take QLabel's own path.
class PlainTextLabel : public QLabel {
public:
    explicit PlainTextLabel(QWidget *parent = nullptr);
    ~PlainTextLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The two hints QLabel gives for a text and font.
    struct Hints;

    // Drops what every label keeps (the next label lays its text out anew),
    // for a test to compare with work not kept.
    static void forgetKeptWork();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The width of text's line in this label's font, laid out and kept as a
    // paint of that text would lay it out, so it is not shaped again when
    // shown; negative when the text would take QLabel's path.
    qreal plainLineWidth(const QString &text) const;

private:
    // The key of the text and font, or empty when QLabel's path is taken.
    const QString &key() const;
    QString keyOf(const QString &text) const;
    std::shared_ptr<const Hints> hints() const;
    // The text's line laid out for the device's resolution, kept.
    const QTextLayout &laidOut(QPaintDevice *device, const QFont &font) const;
    const QTextLayout &laidOut(QPaintDevice *device, const QFont &font, const QString &key, const QString &text) const;

    mutable QString m_key;
    mutable QString m_keyText;
    mutable QFont m_keyFont;
    mutable bool m_keyValid = false;
    // The laid-out line of m_layoutKey, kept for the next paint.
    mutable std::shared_ptr<QTextLayout> m_layout;
    mutable QString m_layoutKey;
};

} // namespace orvanta
