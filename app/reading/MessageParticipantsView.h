#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QToolButton;

namespace orvanta {

class ContactStore;
class ContactTextField;
class ImageView;
class TokenField;
class UserStore;
struct Message;

// The header of an expanded message row: the sender's avatar and name, a
// one-line summary of the recipients, the time stamp, the disclosure button,
// and below them the To, Cc and Bcc token fields, shown or collapsed.
//
// The host cell drives it: configure() for its message, showParticipants()
// when its own flag changes (the button only reports clicks,
// disclosureClicked, and shows the last state it was given), and
// setRecipientTokens() when its recipient lists change; configure() never
// fills the token fields. Collapsed, the fields are hidden and take no
// space; shown, each is as tall as its tokens need at its width, measured at
// the call, and the header is 22 px plus the three heights taller.
//
// The avatar comes from the sender's computed contact, looked up on the
// high-priority pool; its picture is applied only while the view still
// shows the message it was asked for, and only from an http or https
// address. Every text is plain and elided at the right.
class MessageParticipantsView : public QWidget {
    Q_OBJECT

public:
    MessageParticipantsView(UserStore &userStore, ContactStore &contactStore, QWidget *parent = nullptr);
    ~MessageParticipantsView() override;

    static constexpr int headerHeight = 52;
    static constexpr int avatarSize = 36;

    // The spaces and heights of the token fields, top to bottom.
    struct FieldConstants {
        double toTopSpace = 0;
        double toHeight = 0;
        double toBottomSpace = 0;
        double ccHeight = 0;
        double ccBottomSpace = 0;
        double bccHeight = 0;
        double bccBottomSpace = 0;
        double sum() const
        {
            return toTopSpace + toHeight + toBottomSpace + ccHeight + ccBottomSpace + bccHeight + bccBottomSpace;
        }
    };

    ImageView *avatarImageView() const { return m_avatar; }
    ContactTextField *fromLabel() const { return m_fromLabel; }
    ContactTextField *toLabel() const { return m_toLabel; }
    QLabel *timestampLabel() const { return m_timestamp; }
    QToolButton *disclosureButton() const { return m_disclosure; }
    // A From chooser, always hidden here.
    QComboBox *fromBox() const { return m_fromBox; }
    TokenField *toTokenField() const { return m_toField; }
    TokenField *ccTokenField() const { return m_ccField; }
    TokenField *bccTokenField() const { return m_bccField; }

    const FieldConstants &constants() const { return m_constants; }
    bool participantsShown() const { return m_shown; }
    // The message last configured, none after prepareForReuse().
    const std::optional<QString> &messageId() const { return m_messageId; }
    // Avatar look-ups not yet answered on the main thread; none at rest.
    int avatarLookupsPending() const { return m_lookupsPending; }

    // Avatar, sender, recipients summary and time stamp for the message. A
    // message other than the one shown starts from the placeholder picture.
    void configure(const Message &message);
    // The recipients summary: the last recipient (To, then Cc, then Bcc from
    // the end) and the one before it, then how many others; an own address
    // reads "Me" among several, never alone. Blank entries are no one.
    void configureRecipients(const QStringList &to, const QStringList &cc, const QStringList &bcc);
    // The token fields' values; shown, their heights follow at once.
    void setRecipientTokens(const QStringList &to, const QStringList &cc, const QStringList &bcc);
    void showParticipants(bool show);
    // The placeholder picture again, no address behind the labels, and no
    // late avatar applied.
    void prepareForReuse();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void disclosureClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();
    int fieldLeft() const;
    int fieldWidth() const;
    void lookUpAvatar(const Message &message);
    void applyPhoto(const QString &url);

    UserStore &m_userStore;
    ContactStore &m_contactStore;
    ImageView *m_avatar;
    ContactTextField *m_fromLabel;
    ContactTextField *m_toLabel;
    QLabel *m_timestamp;
    QToolButton *m_disclosure;
    QComboBox *m_fromBox;
    TokenField *m_toField;
    TokenField *m_ccField;
    TokenField *m_bccField;
    QLabel *m_toCaption;
    QLabel *m_ccCaption;
    QLabel *m_bccCaption;
    FieldConstants m_constants;
    bool m_shown = false;
    std::optional<QString> m_messageId;
    int m_lookupsPending = 0;
};

} // namespace orvanta
