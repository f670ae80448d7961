#pragma once

#include "controls/PlainTextLabel.h"

#include <QColor>
#include <QString>

namespace orvanta {

// A one-line plain-text label that shows as much of its text as fits, cut at
// the end with an ellipsis; it never asks for more width than it is given.
// Texts from mail go in as they are: no markup is read. The cut text of a
// text, font and width is kept for every label, as rows show the same texts.
class ElidedLabel : public PlainTextLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The whole text; text() is what shows.
    QString fullText() const { return m_fullText; }
    void setFullText(const QString &text);

    QSize minimumSizeHint() const override;

    // One coloured range of the whole text (as characters of fullText()),
    // painted over the plain text and cut with it; never markup.
    void setHighlight(int start, int length, const QColor &colour);
    void clearHighlight();
    bool hasHighlight() const { return m_highlightLength > 0; }
    int highlightStart() const { return m_highlightStart; }
    int highlightLength() const { return m_highlightLength; }
    QColor highlightColour() const { return m_highlightColour; }

    // Drops the kept cut texts, and what PlainTextLabel keeps.
    static void forgetKeptWork();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A new font cuts the text again, as a new width does.
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void elide();

    QString m_fullText;
    int m_highlightStart = 0;
    int m_highlightLength = 0;
    QColor m_highlightColour;
};

// A file name from mail as a label shows it: the characters that reorder the
// text around them (bidirectional overrides, embeddings, isolates and marks,
// which make "exe.jpg" of a program's name) and control characters become
// U+FFFD, so the name reads in its true order.
QString displayedFileName(const QString &name);

} // namespace orvanta
