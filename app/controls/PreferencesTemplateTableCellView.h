#pragma once

#include <QWidget>

namespace orvanta {

class ElidedLabel;
struct MessageTemplate;

// A template's row in the template lists: its name, the start of its body as
// plain text and whose it is ("Team" for a team's template). Every text is
// plain and cut to the row's width; markup in a name or body is never read.
class PreferencesTemplateTableCellView : public QWidget {
public:
    explicit PreferencesTemplateTableCellView(QWidget *parent = nullptr);

    ElidedLabel *nameLabel() const { return m_nameLabel; }
    ElidedLabel *bodyLabel() const { return m_bodyLabel; }
    ElidedLabel *ownerLabel() const { return m_ownerLabel; }

    void configure(const MessageTemplate &messageTemplate);

    // The body as the row shows it: its text without markup, line breaks
    // made blanks, leading white space dropped; at most the first
    // previewLength characters of the text are read.
    static QString bodyPreview(const QString &body);
    static constexpr int previewLength = 400;

private:
    ElidedLabel *m_nameLabel;
    ElidedLabel *m_bodyLabel;
    ElidedLabel *m_ownerLabel;
};

} // namespace orvanta
