#pragma once

#include <QWidget>

namespace orvanta {

class ElidedLabel;
class ImageView;
class TeamStore;
class UserStore;
struct MessageTemplate;

// Who wrote a team's template: the signed-in user, else a cached member of
// the team. Either may be null: no owner is then found there.
struct TemplateWriters {
    UserStore *users = nullptr;
    TeamStore *teams = nullptr;
};

// A template's row in the template lists: its name, the start of its body as
// plain text and, for a team's template, who wrote it, by name and, in a
// pictured row, with their round picture. Every text is plain and cut to the
// row's width; markup in a name or body is never read. A row keeps nothing of
// the template it showed before: configure() sets every part again.
class PreferencesTemplateTableCellView : public QWidget {
public:
    static constexpr int avatarSize = 32;
    // The most the writer's name takes of the row.
    static constexpr int ownerWidth = 120;

    // A pictured row has the image view; the others have none (imageView()
    // is null).
    explicit PreferencesTemplateTableCellView(
        TemplateWriters writers = {}, bool pictured = false, QWidget *parent = nullptr);

    ElidedLabel *nameLabel() const { return m_nameLabel; }
    ElidedLabel *bodyLabel() const { return m_bodyLabel; }
    ElidedLabel *ownerLabel() const { return m_ownerLabel; }
    ImageView *imageView() const { return m_imageView; }

    void configure(const MessageTemplate &messageTemplate);

    // The body as the row shows it: its text without markup, line breaks
    // made blanks, leading white space dropped; at most the first
    // previewLength characters of the text are read.
    static QString bodyPreview(const QString &body);
    static constexpr int previewLength = 400;

private:
    // The writer's name and picture address; false when the writer is
    // nobody the row knows.
    bool findWriter(const MessageTemplate &messageTemplate, QString &owner, QString &photo) const;

    TemplateWriters m_writers;
    ElidedLabel *m_nameLabel;
    ElidedLabel *m_bodyLabel;
    ElidedLabel *m_ownerLabel;
    ImageView *m_imageView = nullptr;
};

} // namespace orvanta
