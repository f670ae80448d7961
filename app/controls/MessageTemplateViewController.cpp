/*
 * Builds the form for one message template and keeps it saved while it is edited. loadView() makes
 * the widgets, and loadTemplate() fills them and puts a fresh web page in the body container.
 * Edits are ignored until createSubscriptions() has run. After that an edit sets m_pending and
 * passes through the debounced m_autoSaver to autoSave(), which asks the page for its HTML and
 * hands it to saveWith() and saveTemplate(). Actions from the stores come back to update
 * m_template, the attachment strip and the status label. Delayed callbacks hold m_alive weakly,
 * and cleanup() ends the work for good.
 */
#include "controls/MessageTemplateViewController.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ImageView.h"
#include "controls/MessageWebView.h"
#include "controls/MessageWebViewFormatter.h"
#include "controls/ProgressIndicator.h"
#include "controls/ViewFades.h"
#include "state/AppGlobals.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIError.h"
#include "Drafts/AttachmentCommitAction.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Session/UserStore.h"
#include "User/Team.h"
#include "User/User.h"

#include <cmath>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int menuButtonClearance = 24;

// The one source of this text: hideSavedStatus() knows the saved status by comparing the label
// with it, so a second wording elsewhere would stay on screen.
QString savedText()
{
    return QStringLiteral("Saved!");
}

} // namespace

// With no template store, loadTemplate() gives a read-only preview and createSubscriptions()
// returns at once.
MessageTemplateViewController::MessageTemplateViewController(QObject *parent)
    : ViewController(parent)
{
}

// Enough for editing and saving. Without teams and users, updateBanner() keeps the banner area
// closed and shareTemplate() returns early. The store is not owned and has to outlive its use
// here.
MessageTemplateViewController::MessageTemplateViewController(MessageTemplateStore &store, QObject *parent)
    : ViewController(parent)
    , m_store(&store)
{
}

// Each store may be null and then turns off its own part: templates the editing, teams or users
// the banner, attachments the upload reports.
MessageTemplateViewController::MessageTemplateViewController(const Stores &stores, QObject *parent)
    : ViewController(parent)
    , m_store(stores.templates)
    , m_teams(stores.teams)
    , m_users(stores.users)
    , m_attachments(stores.attachments)
    , m_messages(stores.messages)
{
}

// m_cleanedUp, set by cleanup(), is what stops a callback that runs during destruction.
// alive.lock() begins to fail only when m_alive itself goes with the other members.
MessageTemplateViewController::~MessageTemplateViewController()
{
    *m_alive = false;
    cleanup();
}

QWidget *MessageTemplateViewController::loadView()
{
    // The widgets below are made without a parent and get one from the layouts. Those in the name
    // row and the footer get theirs only when addLayout() attaches the row.
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    // The area keeps its height while the banner in it fades out: the
    // fields stay clear of the window's top corner.
    m_bannerArea = new QWidget;
    // Closed until updateBanner() has decided whether this form offers a banner at all.
    m_bannerArea->setFixedHeight(0);
    auto *areaLayout = new QVBoxLayout(m_bannerArea);
    // The preferences window's menu button sits in the top right corner.
    areaLayout->setContentsMargins(0, 0, menuButtonClearance, 0);
    m_banner = new DesignableView;
    m_banner->setBackgroundColor(ColorPalette::whiteSmoke());
    m_banner->setCornerRadius(4);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 0, 6, 0);
    bannerRow->setSpacing(8);
    m_bannerLabel = new QLabel;
    m_bannerLabel->setTextFormat(Qt::PlainText);
    bannerRow->addWidget(m_bannerLabel);
    m_shareButton = new Button;
    m_shareButton->setTitleTextColor(ColorPalette::blue());
    m_shareButton->setFlat(true);
    m_shareButton->setCursor(Qt::PointingHandCursor);
    QObject::connect(m_shareButton, &QPushButton::clicked, this, [this] { shareTemplate(); });
    bannerRow->addWidget(m_shareButton);
    bannerRow->addStretch(1);
    m_dismissBannerButton = new Button(QStringLiteral("\u2715"));
    m_dismissBannerButton->setFlat(true);
    m_dismissBannerButton->setToolTip(QStringLiteral("Close"));
    QObject::connect(m_dismissBannerButton, &QPushButton::clicked, this, [this] { dismissBanner(); });
    bannerRow->addWidget(m_dismissBannerButton);
    areaLayout->addWidget(m_banner);
    layout->addWidget(m_bannerArea);

    // Both fields start read-only; loadTemplate() opens them once it knows that editing is wanted
    // and a store is there to save to.
    const auto field = [&](const QString &placeholder) {
        auto *made = new QLineEdit;
        made->setPlaceholderText(placeholder);
        made->setReadOnly(true);
        made->setFrame(false);
        // QLineEdit applies this limit to setText() as well, so a longer stored text is shown cut
        // to it.
        made->setMaxLength(maxFieldLength);
        // setText (a load) is no edit: only typing saves.
        QObject::connect(made, &QLineEdit::textEdited, this, [this] { fieldEdited(); });
        return made;
    };
    m_nameField = field(QStringLiteral("Template name"));
    // Beside the name: who shared it, and the status, where the eye is
    // while typing.
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(m_nameField, 1);
    m_avatarImageView = new ImageView;
    m_avatarImageView->setFixedSize(20, 20);
    m_avatarImageView->setIsCircle(true);
    nameRow->addWidget(m_avatarImageView);
    m_teamLabel = new QLabel;
    // Person and team names are shown literally: a "<" in one must not be read as markup.
    m_teamLabel->setTextFormat(Qt::PlainText);
    QPalette teamPalette = m_teamLabel->palette();
    teamPalette.setColor(QPalette::WindowText, ColorPalette::gray());
    m_teamLabel->setPalette(teamPalette);
    nameRow->addWidget(m_teamLabel);
    m_saveStatusLabel = new QLabel;
    m_saveStatusLabel->setTextFormat(Qt::PlainText);
    m_saveStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden explicitly, as Qt would otherwise show it together with its parent. The progress
    // indicator below is hidden for the same reason.
    m_saveStatusLabel->hide();
    nameRow->addWidget(m_saveStatusLabel);
    layout->addLayout(nameRow);
    QFont bold = m_nameField->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_nameField->setFont(bold);
    m_subjectField = field(QStringLiteral("Subject"));
    layout->addWidget(m_subjectField);
    m_bodyContainer = new QWidget;
    // The stretch gives the body all the height that the other rows leave.
    layout->addWidget(m_bodyContainer, 1);

    m_attachmentCollectionView = new AttachmentCollectionView;
    // A plain back reference to this controller, which cleanup() takes away again.
    m_attachmentCollectionView->setAttachmentCollectionViewItemDelegate(this);
    m_attachmentCollectionView->setFixedHeight(0);
    layout->addWidget(m_attachmentCollectionView);
    auto *footer = new QHBoxLayout;
    m_attachmentButton = new Button(QStringLiteral("Attach files"));
    m_attachmentButton->setFlat(true);
    m_attachmentButton->setTitleTextColor(ColorPalette::gray());
    m_attachmentButton->setCursor(Qt::PointingHandCursor);
    QObject::connect(m_attachmentButton, &QPushButton::clicked, this, [this] { attachmentButtonPressed(); });
    footer->addWidget(m_attachmentButton);
    m_progressIndicator = new ProgressIndicator;
    m_progressIndicator->hide();
    footer->addWidget(m_progressIndicator);
    footer->addStretch(1);
    layout->addLayout(footer);
    return root;
}

// Like the accessors after it, this calls view() first, because the widget members are set only in
// loadView().
QWidget *MessageTemplateViewController::bannerArea()
{
    view();
    return m_bannerArea;
}

DesignableView *MessageTemplateViewController::bannerView()
{
    view();
    return m_banner;
}

QLabel *MessageTemplateViewController::bannerLabel()
{
    view();
    return m_bannerLabel;
}

Button *MessageTemplateViewController::shareButton()
{
    view();
    return m_shareButton;
}

Button *MessageTemplateViewController::dismissBannerButton()
{
    view();
    return m_dismissBannerButton;
}

ImageView *MessageTemplateViewController::avatarImageView()
{
    view();
    return m_avatarImageView;
}

QLabel *MessageTemplateViewController::teamLabel()
{
    view();
    return m_teamLabel;
}

AttachmentCollectionView *MessageTemplateViewController::attachmentCollectionView()
{
    view();
    return m_attachmentCollectionView;
}

Button *MessageTemplateViewController::attachmentButton()
{
    view();
    return m_attachmentButton;
}

ProgressIndicator *MessageTemplateViewController::progressIndicator()
{
    view();
    return m_progressIndicator;
}

// Changes only the space kept for the banner. Whether the banner in it can be seen is left to the
// fades.
void MessageTemplateViewController::toggleBannerWithShow(bool show)
{
    bannerArea()->setFixedHeight(show ? bannerHeight : 0);
}

// Picks one of four states: no team or user store, area closed; no current team, the private
// sentence with a close button; a team but an unshared template, the sentence with the share
// button; already shared, the banner fades out and the team label tells who shared it. Runs on
// each load and after a share succeeds.
void MessageTemplateViewController::updateBanner()
{
    view();
    // The chooser's preview knows no team and tells nothing of sharing.
    if (!m_teams || !m_users) {
        toggleBannerWithShow(false);
        return;
    }
    toggleBannerWithShow(true);
    // dismissBanner() sets this flag and loadTemplate() does not clear it, so a closed banner
    // stays closed when another template is loaded.
    if (!m_bannerDismissed) {
        fadeIn(m_banner, bannerFadeSeconds);
        m_dismissBannerButton->show();
    }
    const std::optional<Team> team = m_teams->currentTeam();
    if (!team) {
        // Nothing to share with: the sentence alone, which may be closed.
        m_bannerLabel->setText(QStringLiteral("This Template is private to you."));
        m_shareButton->hide();
        m_avatarImageView->setImage(QPixmap());
        m_teamLabel->clear();
        return;
    }
    if (!m_template || !m_template->teamId) {
        m_bannerLabel->setText(QStringLiteral("This Template is private to you."));
        // A lone "&" would be a mnemonic.
        QString teamName = team->name;
        // A team called "R&D" is set as "Share with R&&D", which Qt draws as "Share with R&D". The
        // replace edits its string in place, hence the local copy of the name.
        m_shareButton->setText(
            QStringLiteral("Share with ") + teamName.replace(QLatin1Char('&'), QStringLiteral("&&")));
        m_shareButton->setTitleTextColor(ColorPalette::blue());
        m_shareButton->show();
        // The offer to share cannot be closed, unlike the sentence shown without a team.
        m_dismissBannerButton->hide();
        // Removes the sharer that an earlier, shared template left beside the name.
        m_avatarImageView->setImage(QPixmap());
        m_teamLabel->clear();
        return;
    }
    // There is nothing left to offer. Naming the sharer needs both a user id on the template and a
    // member of that id in the team store.
    fadeOut(m_banner, bannerFadeSeconds);
    if (!m_template->userId)
        return;
    const std::optional<TeamMember> member = m_teams->getTeamMember(team->id, *m_template->userId);
    if (!member)
        return;
    m_teamLabel->setText(QStringLiteral("Shared by ") + member->firstName + QLatin1Char(' ') + member->lastName
        + QStringLiteral(" to ") + team->name);
    if (m_avatarImageView->imageUrl() != std::optional<QString>(member->photoUrl))
        m_avatarImageView->setImageUrl(member->photoUrl);
}

void MessageTemplateViewController::dismissBanner()
{
    m_bannerDismissed = true;
    fadeOut(bannerView(), bannerFadeSeconds);
}

// Shares the template shown with the current user's team. The answer changes only the team id of
// m_template, so what was typed while the request ran is kept.
void MessageTemplateViewController::shareTemplate()
{
    // No id: nothing on the service to share yet.
    if (!m_store || !m_users || m_cleanedUp || !m_template || m_template->id.isEmpty())
        return;
    const std::shared_ptr<User> user = m_users->currentUser();
    const std::optional<QString> teamId = user ? user->team() : std::nullopt;
    if (!teamId || teamId->isEmpty())
        return;
    m_cancelable.dispose();
    // The answer counts only if no share or save began after this one, since saveTemplate() raises
    // the number too. A share sent as 4 is ignored once a save has made it 5.
    const quint64 generation = ++m_requestGeneration;
    // Copied, because another template may be on screen when the answer comes; that one must not
    // get this team id.
    const QString sharedId = m_template->id;
    std::weak_ptr<bool> alive = m_alive;
    // Subscribed to its end: a share cut off may still have been done.
    m_store->share(*m_template, *teamId)
        .observeOn(Scheduler::main())
        .subscribe(
            [this, alive, generation, sharedId](const MessageTemplate &shared) {
                if (!alive.lock() || m_cleanedUp || generation != m_requestGeneration || !m_template
                    || m_template->id != sharedId)
                    return;
                m_template->teamId = shared.teamId;
                updateBanner();
            },
            [this, alive, generation, sharedId](const Error &error) {
                if (!alive.lock() || m_cleanedUp || generation != m_requestGeneration)
                    return;
                // An error from the service brings its own words for the user; anything else gets
                // the general sentence.
                const APIError *cause = error.as<APIError>();
                qCInfo(systemLog) << "Sharing template" << sharedId << "failed:" << error.description();
                QPalette palette = m_saveStatusLabel->palette();
                palette.setColor(QPalette::WindowText, ColorPalette::red());
                m_saveStatusLabel->setPalette(palette);
                m_saveStatusLabel->setText(
                    cause ? cause->displayMessage() : QStringLiteral("Error sharing Template, please try again."));
                fadeIn(m_saveStatusLabel, statusFadeSeconds);
            });
}

// Height of the attachment strip for count tiles, by the rows they need at their least width, up
// to maxStripRows. If that least width were 100, 5 tiles in a width of 250 would give 500 / 250 =
// 2 rows.
int MessageTemplateViewController::stripHeight(int count, int width)
{
    const int most = maxStripRows * int(AttachmentCollectionViewItem::CellHeight);
    if (count <= 0)
        return 0;
    // The strip has no width before it is laid out. It then gets the full height, and the division
    // below never sees a zero.
    if (width <= 0)
        return most;
    const double rows = std::ceil(count * AttachmentCollectionViewItem::MinCellWidth / width);
    return std::min(int(rows) * int(AttachmentCollectionViewItem::CellHeight), most);
}

// Lists the files that are neither inline nor cloud files. The tiles get copies, so a change to
// m_template->attachments shows only after another call. Without a template the list is empty and
// the strip closes to height 0.
void MessageTemplateViewController::reloadAttachments()
{
    view();
    QList<std::shared_ptr<Attachment>> listed;
    if (m_template) {
        for (const Attachment &attachment : m_template->attachments) {
            if (!attachment.inline_ && !attachment.cloud)
                listed.append(std::make_shared<Attachment>(attachment));
        }
    }
    // Worked out from the width at this moment, and set before the tiles are filled in.
    m_attachmentCollectionView->setFixedHeight(stripHeight(int(listed.size()), m_attachmentCollectionView->width()));
    m_attachmentCollectionView->setContent(listed);
}

QLineEdit *MessageTemplateViewController::nameTextField()
{
    view();
    return m_nameField;
}

QLineEdit *MessageTemplateViewController::subjectField()
{
    view();
    return m_subjectField;
}

QLabel *MessageTemplateViewController::saveStatusLabel()
{
    view();
    return m_saveStatusLabel;
}

// The element with contentId() that holds the body; without a template, two line breaks stand in
// as an empty page. The body is appended after arg() has run, so a "%1" typed in a template stays
// as it is.
QString MessageTemplateViewController::contentHTML(bool editable, const std::optional<MessageTemplate> &messageTemplate)
{
    const QString attributes = editable ? QStringLiteral(" focus=\"none\" contenteditable=\"true\"") : QString();
    const QString body = messageTemplate ? messageTemplate->body : QStringLiteral("<br><br>");
    return QStringLiteral("<div id=\"%1\"%2>").arg(contentId(), attributes) + body + QStringLiteral("</div>");
}

QString MessageTemplateViewController::document(bool editable, const std::optional<MessageTemplate> &messageTemplate)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>")
        + contentHTML(editable, messageTemplate) + QStringLiteral("</body></html>");
}

// Shows a template, or an empty form for none. The order matters: a pending edit is first tied to
// the template and page it was made in, then the fields and flags are overwritten, and last the
// page is replaced, unless it already shows the same content.
void MessageTemplateViewController::loadTemplate(const std::optional<MessageTemplate> &messageTemplate, bool editable)
{
    view();
    // Decides whether the present page can stay: same mode, and either no template before and
    // after, or equal non-empty ids with equal bodies. Two templates without an id never count as
    // the same, since nothing tells them apart.
    const bool same = m_bodyView && m_editable == editable
        && ((!m_template && !messageTemplate)
            || (m_template && messageTemplate && !m_template->id.isEmpty() && m_template->id == messageTemplate->id
                && m_template->body == messageTemplate->body));
    // A change still in its pause belongs to the template it was made in.
    if (m_pending && !same && !m_cleanedUp) {
        m_pending = false;
        // Copied now, because the old page may answer only after m_template and the fields have
        // taken on the next template.
        const std::optional<MessageTemplate> target = m_template;
        const QString name = m_nameField->text();
        const QString subject = m_subjectField->text();
        std::weak_ptr<bool> alive = m_alive;
        retireBodyView([this, alive, target, name, subject](const std::optional<QString> &content) {
            if (alive.lock() && !m_cleanedUp)
                saveWith(target, name, subject, content);
        });
    }
    m_template = messageTemplate;
    m_editable = editable;
    m_pending = false;
    // A create's answer is ignored while this is clear. Left set, the last template's create could
    // hand its id to this one.
    m_creating = false;
    m_saveAfterCreate = false;
    m_nameField->setText(messageTemplate ? messageTemplate->name : QString());
    m_subjectField->setText(messageTemplate ? messageTemplate->subject.value_or(QString()) : QString());
    // Editing needs a store as well as the caller's wish: without one there would be nowhere to
    // save.
    const bool canEdit = editable && m_store;
    m_nameField->setReadOnly(!canEdit);
    m_subjectField->setReadOnly(!canEdit);
    // A preview offers no files.
    m_attachmentButton->setVisible(canEdit);
    fadeOut(m_saveStatusLabel, statusFadeSeconds);
    updateBanner();
    // Emptied first: no tile of the last template is reused.
    m_attachmentCollectionView->setContent({});
    reloadAttachments();
    // The same page stays as it is; the fields, the banner and the strip have been refreshed by
    // now.
    if (m_cleanedUp || same)
        return;
    // Does nothing if the pending edit above has already retired the page. The undo records are
    // dropped with the page they were made for.
    retireBodyView();
    m_undoRecords.clear();
    // Both pages show the files of the common attachment folder, and only
    // those directly in it.
    MessageWebView::Options options;
    options.html = document(canEdit, messageTemplate);
    options.baseFolder = attachmentFolder();
    options.flatFolder = true;
    options.width = m_bodyContainer->width();
    options.container = m_bodyContainer;
    options.padding = MessageWebView::defaultPadding;
    // Only an editable page gets JavaScript, text formatting and this controller as its delegate;
    // a preview is built without them.
    if (canEdit) {
        options.javascriptEnabled = true;
        options.textFormattingEnabled = true;
        options.editingDelegate = this;
        m_bodyView = new MessageWebView(options);
        installBodyHooks(m_bodyView);
        if (m_formatterMaker)
            m_formatterMaker(m_bodyView);
    } else {
        m_bodyView = new MessageWebView(options);
    }
    installLinkHooks(m_bodyView);
    // The strip and its toggle start hidden.
    if (MessageWebViewFormatter *formatter = m_bodyView->formatter()) {
        formatter->showFormattingButton(false);
        formatter->showFormattingOptions(false);
    }
    m_bodyView->show();
}

// Takes the body page off the form. Without contentTaken it is deleted at once. With it, the page
// lives on hidden until it has given its content or the wait in askContent() is over. contentTaken
// is called once on each path, with nullopt when there is no page.
void MessageTemplateViewController::retireBodyView(const std::function<void(std::optional<QString>)> &contentTaken)
{
    if (!m_bodyView) {
        if (contentTaken)
            contentTaken(std::nullopt);
        return;
    }
    MessageWebView *old = m_bodyView.data();
    // Cleared before the page is asked for anything, so that a late report from it fails the
    // comparison with m_bodyView in the delegate methods.
    m_bodyView.clear();
    old->setEditingDelegate(nullptr);
    old->hide();
    if (!contentTaken) {
        old->cleanup();
        delete old;
        return;
    }
    // Kept until it has given its content.
    QPointer<MessageWebView> kept(old);
    // The page may be destroyed before it answers, for instance along with its container. The
    // QPointer is then null, and contentTaken still runs so that the edit is not lost.
    askContent(old, [kept, contentTaken](const std::optional<QString> &content) {
        if (kept) {
            kept->cleanup();
            // Not a plain delete: this may run inside the page's own reply, which still needs the
            // object until control is back in the event loop.
            kept->deleteLater();
        }
        contentTaken(content);
    });
}

// Gives the page's HTML to taken exactly once. The command only makes the page report afresh; the
// content is then read from its last reported state. Whichever comes first, the answer or the
// timeout, sets the shared flag, and the other finds it set and does nothing.
void MessageTemplateViewController::askContent(MessageWebView *view, std::function<void(std::optional<QString>)> taken)
{
    auto done = std::make_shared<bool>(false);
    QPointer<MessageWebView> asked(view);
    const auto once = [done, asked, taken] {
        if (*done)
            return;
        *done = true;
        std::optional<QString> content;
        if (asked) {
            // Only a string counts as content. A missing value gives nullopt, on which saveWith()
            // keeps the stored body, while an empty string is a real, empty body.
            const QJsonValue shown
                = asked->lastStateJson().value(QLatin1String("composer")).toObject().value(QLatin1String("content"));
            if (shown.isString())
                content = shown.toString();
        }
        taken(content);
    };
    // A page that is gone, cleaned up or not editable is not asked. In this case taken runs before
    // askContent() returns, so callers must be ready for both orders.
    if (!view || view->isCleanedUp() || !view->isEditingForm()) {
        once();
        return;
    }
    view->sendCommand(
        QStringLiteral("composerState"), {}, [once](const std::optional<TextFormattingState> &) { once(); });
    // Without this limit, a page that never answers would keep its edit unsaved, and a retired one
    // would never be deleted.
    app::delay(contentAnswerSeconds, once);
}

// Connects the form to its stores and starts autosaving. The flag lets it through once only, as a
// second set of subscriptions would save each edit twice.
void MessageTemplateViewController::createSubscriptions()
{
    if (!m_store || m_subscribed || m_cleanedUp)
        return;
    m_subscribed = true;
    std::weak_ptr<bool> alive = m_alive;
    // Each edit starts the pause again, so a run of typing ends in one save. If autoSaveSeconds
    // were 2, edits at 0, 1 and 2.5 seconds would be saved once, at 4.5.
    m_forever.add(m_autoSaver.asObservable()
                      .debounce(durationFromSeconds(autoSaveSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribeNext([this, alive](bool) {
                          if (alive.lock())
                              autoSave();
                      }));
    // Only the last status of a quick series is shown: a save that is answered within the pause
    // goes straight to "Saved!".
    m_forever.add(m_saveStatusStream.asObservable()
                      .debounce(durationFromSeconds(statusDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribeNext([this, alive](const TemplateSaveStatus &status) {
                          if (alive.lock())
                              showSaveStatus(status);
                      }));
    subscribeToTemplateStore();
    subscribeToAttachmentCommits();
    addTabMonitor();
}

void MessageTemplateViewController::subscribeToAttachmentCommits()
{
    if (!m_attachments)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_forever.add(
        m_attachments->observeOn(Scheduler::main()).subscribeNext([this, alive](const AttachmentCommitAction &action) {
            if (alive.lock() && !m_cleanedUp)
                handleAttachmentCommitAction(action);
        }));
}

// Follows uploads for the template on screen. The store reports on other templates too, so each
// action is matched by id first.
void MessageTemplateViewController::handleAttachmentCommitAction(const AttachmentCommitAction &action)
{
    view();
    // An empty id (a template not yet created) matches nothing.
    const auto ours
        = [this](const QString &id) { return m_template && !m_template->id.isEmpty() && id == m_template->id; };
    switch (action.kind) {
    case AttachmentCommitAction::Case::templateAttachment:
        if (!ours(action.messageTemplate.id))
            return;
        // Only the attachments are taken over. The name, subject and body of the action may be
        // older than what has been typed here.
        m_template->attachments = action.messageTemplate.attachments;
        // A cloud file is a card in the body, never a tile of the strip.
        if (action.attachment.cloud)
            insertAttachmentCard(action.attachment);
        else
            reloadAttachments();
        // The save before the upload landed kept the local image: the one
        // after it points the body at the cloud copy.
        if (action.attachment.inline_ && m_editable)
            templateDidChange();
        return;
    case AttachmentCommitAction::Case::templateAttachmentProgress:
        if (!m_progressIndicator)
            return;
        if (!ours(action.templateId)) {
            fadeIn(m_attachmentButton, uploadFadeSeconds);
            return;
        }
        // The button and the progress bar trade places while the upload runs.
        fadeOut(m_attachmentButton, uploadFadeSeconds);
        fadeIn(m_progressIndicator, uploadFadeSeconds);
        m_progressIndicator->setDoubleValue(action.fraction);
        // Exactly 1.0 marks the end; at 0.99 the bar stays up. Setting it back to 0 lets the next
        // upload begin with an empty bar.
        if (action.fraction == 1.0) {
            fadeIn(m_attachmentButton, uploadFadeSeconds);
            fadeOut(m_progressIndicator, uploadFadeSeconds);
            m_progressIndicator->setDoubleValue(0);
        }
        return;
    case AttachmentCommitAction::Case::attachmentPrepared:
    case AttachmentCommitAction::Case::templateAttachmentRemoved:
        return;
    }
}

// The common entry for edits of the fields, the page and inline images. It saves nothing itself:
// it marks the change, starts the pause again and announces "Saving...", which therefore covers
// the pause as well as the request.
void MessageTemplateViewController::templateDidChange()
{
    if (!m_subscribed || m_cleanedUp)
        return;
    m_pending = true;
    m_autoSaver.onNext(true);
    m_saveStatusStream.onNext(TemplateSaveStatus::saving());
}

// Without a template yet, the text stays in the fields only, and autoSave() reads it from there to
// create one.
void MessageTemplateViewController::fieldEdited()
{
    if (!m_editable || !m_store)
        return;
    // The fields go into the template as typed; a save reads the body only.
    if (m_template) {
        m_template->name = m_nameField->text();
        m_template->subject = m_subjectField->text();
    }
    templateDidChange();
}

// Runs when the pause after the last edit is over, and again when a create has been answered while
// a change was waiting.
void MessageTemplateViewController::autoSave()
{
    if (!m_pending || m_cleanedUp)
        return;
    // m_pending stays set on this path. If it were cleared, the autoSave() called from the
    // create's answer would return at its first test and the change would be lost.
    if (m_creating) {
        // The create's answer brings the id this save needs.
        m_saveAfterCreate = true;
        return;
    }
    // Cleared before the page is asked, so that an edit made while it answers marks the form again
    // and gets a save of its own.
    m_pending = false;
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> asked(m_bodyView);
    askContent(m_bodyView, [this, alive, asked](const std::optional<QString> &content) {
        // A page replaced meanwhile: its load saved what was pending.
        if (!alive.lock() || m_cleanedUp || asked != m_bodyView)
            return;
        // The fields are read when the page has answered, so typing done in the meantime goes
        // along.
        saveWith(m_template, m_nameField->text(), m_subjectField->text(), content);
    });
}

// Puts the name, subject and body into target and saves it. Called for the template on screen by
// autoSave(), and for one just left by loadTemplate(), which is why target is passed in and not
// taken from m_template.
void MessageTemplateViewController::saveWith(std::optional<MessageTemplate> target, const QString &name,
    const QString &subject, const std::optional<QString> &content)
{
    // No id means that the service does not know the template yet, so this save creates it.
    const bool creating = !target || target->id.isEmpty();
    if (!target)
        target = MessageTemplate(name, QString(), QString(), subject, std::nullopt);
    target->name = name;
    target->subject = subject;
    // A page that gave nothing keeps the stored body: "" would wipe it.
    if (content)
        target->body = MessageTemplate::replaceWithPlaceholders(*content);
    // Whether target is what the form shows. Saving "a" while "a" is shown updates m_template;
    // saving "a" after a switch to "b" only sends the request and leaves the form alone. A target
    // without an id matches a form whose template is missing or has no id either.
    const bool current = (!m_template && creating)
        || (m_template && m_template->id == target->id && (creating || !target->id.isEmpty()));
    if (current)
        m_template = target;
    const bool wait = m_inlineImageUploading;
    std::weak_ptr<bool> alive = m_alive;
    // target is captured by value, so a save that has to wait for an inline image still sends the
    // text as it was here.
    const auto save = [this, alive, target, creating, current] {
        if (!alive.lock() || m_cleanedUp)
            return;
        m_inlineImageUploading = false;
        // Set just before the create goes out. Until it is answered, autoSave() holds back, as
        // another save without an id would create a second template.
        if (current && creating)
            m_creating = true;
        saveTemplate(*target, creating && current);
    };
    if (wait)
        app::delay(inlineImageWaitSeconds, save);
    else
        save();
}

// Sends the request. Only the answer to a create is used here, for its id; an update is taken over
// in subscribeToTemplateStore().
void MessageTemplateViewController::saveTemplate(MessageTemplate messageTemplate, bool creating)
{
    m_cancelable.dispose();
    ++m_requestGeneration;
    std::weak_ptr<bool> alive = m_alive;
    // Each request stays subscribed to its end: dropping it would abort a
    // save the service may already have done.
    m_store->save(messageTemplate)
        .observeOn(Scheduler::main())
        .subscribe(
            [this, alive, creating](const MessageTemplate &saved) {
                if (!alive.lock() || m_cleanedUp || !creating || !m_creating)
                    return;
                // Cleared before the autoSave() below, which would otherwise only put the waiting
                // change off again.
                m_creating = false;
                // Nothing to adopt if the template has been deleted meanwhile or already has an
                // id.
                if (!m_template || !m_template->id.isEmpty())
                    return;
                // Ours: the id and what the service keeps, with what was
                // typed since.
                MessageTemplate adopted = saved;
                adopted.name = m_template->name;
                adopted.subject = m_template->subject;
                adopted.body = m_template->body;
                m_template = adopted;
                // The change held back during the create can go out now. If the answer brought the
                // id "t7", this save updates "t7" and does not create another template.
                if (m_saveAfterCreate) {
                    m_saveAfterCreate = false;
                    autoSave();
                }
            },
            [this, alive, creating](const Error &) {
                if (!alive.lock() || m_cleanedUp || !creating || !m_creating)
                    return;
                m_creating = false;
                // After a failed create there is still no id, so a change that was waiting is sent
                // as a new create. With none waiting, nothing is sent again from here.
                if (m_saveAfterCreate) {
                    m_saveAfterCreate = false;
                    autoSave();
                }
            });
}

void MessageTemplateViewController::showSaveStatus(const TemplateSaveStatus &status)
{
    view();
    QPalette palette = m_saveStatusLabel->palette();
    // Set back to gray for each status, or the red of an earlier error or failed share would stay
    // on the next one.
    palette.setColor(QPalette::WindowText, ColorPalette::gray());
    switch (status.kind) {
    case TemplateSaveStatus::Case::saving:
        m_saveStatusLabel->setText(QStringLiteral("Saving..."));
        break;
    case TemplateSaveStatus::Case::saved: {
        m_saveStatusLabel->setText(savedText());
        std::weak_ptr<bool> alive = m_alive;
        // This timer is not cancelled when another status follows; hideSavedStatus() checks the
        // label for that.
        app::delay(savedShownSeconds, [this, alive] {
            if (alive.lock())
                hideSavedStatus();
        });
        break;
    }
    case TemplateSaveStatus::Case::error:
        m_saveStatusLabel->setText(status.message);
        palette.setColor(QPalette::WindowText, ColorPalette::red());
        break;
    }
    m_saveStatusLabel->setPalette(palette);
    fadeIn(m_saveStatusLabel, statusFadeSeconds);
}

// Fades the label only while it still says "Saved!", so a "Saving..." or an error that has
// replaced it stays visible.
void MessageTemplateViewController::hideSavedStatus()
{
    if (m_saveStatusLabel && m_saveStatusLabel->text() == savedText())
        fadeOut(m_saveStatusLabel, statusFadeSeconds);
}

// Keeps the form in step with the store, whose actions concern other templates too. Updates and
// deletions are therefore acted on only if the id is that of the template shown.
void MessageTemplateViewController::subscribeToTemplateStore()
{
    using Case = MessageTemplateStore::StoreAction::Case;
    std::weak_ptr<bool> alive = m_alive;
    m_forever.add(m_store->observeOn(Scheduler::main())
                      .subscribeNext([this, alive](const MessageTemplateStore::StoreAction &action) {
                          if (!alive.lock() || m_cleanedUp)
                              return;
                          const std::optional<MessageTemplate> model = action.model();
                          // An empty id (a template not yet created) matches nothing.
                          const bool ours
                              = model && m_template && !m_template->id.isEmpty() && model->id == m_template->id;
                          switch (action.kind()) {
                          case Case::created:
                              // Only our own create's answer is adopted, never a
                              // colleague's arriving meanwhile.
                              break;
                          case Case::updated:
                              // The page is not loaded again: its text may be ahead of the saved
                              // body, and the next save reads it from the page anyway.
                              if (ours) {
                                  MessageTemplate updated = *model;
                                  // What was typed since the save stays.
                                  updated.name = m_nameField->text();
                                  updated.subject = m_subjectField->text();
                                  m_template = updated;
                                  reloadAttachments();
                              }
                              break;
                          case Case::deleted:
                              if (ours) {
                                  m_template.reset();
                                  // An edit still in its pause must not be saved now: with
                                  // m_template gone, saveWith() would take it for a new template
                                  // and bring the deleted one back under another id.
                                  m_pending = false;
                                  m_saveAfterCreate = false;
                                  fadeOut(view(), deletedFadeSeconds);
                                  fadeOut(m_banner, deletedFadeSeconds);
                                  fadeOut(m_teamLabel, deletedFadeSeconds);
                              }
                              break;
                          case Case::completed:
                              if (const MessageTemplateStoreAction *own = action.action())
                                  m_saveStatusStream.onNext(own->status);
                              break;
                          case Case::cleared:
                              break;
                          }
                      }));
}

// Any page may begin editing, but only the current one is marked as first responder.
bool MessageTemplateViewController::webViewShouldBeginEditing(MessageWebView *view)
{
    if (view == m_bodyView)
        view->setIsFirstResponder(true);
    return true;
}

// Only the current page in an editable form counts. The last content of a page being retired is
// fetched by retireBodyView() instead.
void MessageTemplateViewController::webViewDidChange(MessageWebView *view)
{
    if (view != m_bodyView || !m_editable)
        return;
    takeLinkPreviewRequests(view);
    templateDidChange();
}

void MessageTemplateViewController::webViewDidChangeSelection(MessageWebView *view)
{
    // The report carries the state after the change: no second round trip.
    if (view != m_bodyView || !view->lastState())
        return;
    if (MessageWebViewFormatter *formatter = view->formatter())
        formatter->updateSelections(*view->lastState());
}

void MessageTemplateViewController::webViewDidEndEditing(MessageWebView *view)
{
    if (view == m_bodyView)
        view->setIsFirstResponder(false);
}

// Ends the controller's work; an edit still in its pause is dropped, not saved. The flag comes
// first, so that whatever the later steps set off returns early. Requests already sent run on,
// with their answers ignored. The destructor calls this again, so each step has to bear being
// repeated.
void MessageTemplateViewController::cleanup()
{
    m_cleanedUp = true;
    removeTabMonitor();
    m_forever.dispose();
    m_cancelable.dispose();
    m_pending = false;
    m_template.reset();
    m_undoRecords.clear();
    if (m_panel)
        m_panel->close();
    // Null if the view was never loaded, as cleanup() does not load it.
    if (m_attachmentCollectionView)
        m_attachmentCollectionView->setAttachmentCollectionViewItemDelegate(nullptr);
    // Without a callback the page is deleted here and now, and not asked for its content.
    retireBodyView();
}

} // namespace orvanta
