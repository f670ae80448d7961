#pragma once

#include "controls/PlainTextLabel.h"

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

    // Drops the kept cut texts, and what PlainTextLabel keeps.
    static void forgetKeptWork();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A new font cuts the text again, as a new width does.
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

// A file name from mail as a label shows it: the characters that reorder the
// text around them (bidirectional overrides, embeddings, isolates and marks,
// which make "exe.jpg" of a program's name) and control characters become
// U+FFFD, so the name reads in its true order.
QString displayedFileName(const QString &name);

} // namespace orvanta
