#include "controls/MessageTemplateViewController.h"

#include "controls/ColorPalette.h"
#include "controls/MessageWebView.h"
#include "controls/ViewFades.h"
#include "state/AppGlobals.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "Templates/Store/MessageTemplateStore.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QString savedText()
{
    return QStringLiteral("Saved!");
}

} // namespace

MessageTemplateViewController::MessageTemplateViewController(QObject *parent)
    : ViewController(parent)
{
}

MessageTemplateViewController::MessageTemplateViewController(MessageTemplateStore &store, QObject *parent)
    : ViewController(parent)
    , m_store(&store)
{
}

MessageTemplateViewController::~MessageTemplateViewController()
{
    *m_alive = false;
    cleanup();
}

QWidget *MessageTemplateViewController::loadView()
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    m_banner = new QWidget;
    m_banner->setFixedHeight(0);
    layout->addWidget(m_banner);
    const auto field = [&](const QString &placeholder) {
        auto *made = new QLineEdit;
        made->setPlaceholderText(placeholder);
        made->setReadOnly(true);
        made->setFrame(false);
        made->setMaxLength(maxFieldLength);
        // setText (a load) is no edit: only typing saves.
        QObject::connect(made, &QLineEdit::textEdited, this, [this] { fieldEdited(); });
        layout->addWidget(made);
        return made;
    };
    m_nameField = field(QStringLiteral("Template name"));
    // The status beside the name, where the eye is while typing.
    auto *nameRow = new QHBoxLayout;
    layout->removeWidget(m_nameField);
    nameRow->addWidget(m_nameField, 1);
    m_saveStatusLabel = new QLabel;
    m_saveStatusLabel->setTextFormat(Qt::PlainText);
    m_saveStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_saveStatusLabel->hide();
    nameRow->addWidget(m_saveStatusLabel);
    layout->addLayout(nameRow);
    QFont bold = m_nameField->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_nameField->setFont(bold);
    m_subjectField = field(QStringLiteral("Subject"));
    m_bodyContainer = new QWidget;
    layout->addWidget(m_bodyContainer, 1);
    return root;
}

QWidget *MessageTemplateViewController::bannerView()
{
    view();
    return m_banner;
}

void MessageTemplateViewController::toggleBannerWithShow(bool show)
{
    bannerView()->setFixedHeight(show ? bannerHeight : 0);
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

void MessageTemplateViewController::loadTemplate(const std::optional<MessageTemplate> &messageTemplate, bool editable)
{
    view();
    const bool same = m_bodyView && m_editable == editable
        && ((!m_template && !messageTemplate)
            || (m_template && messageTemplate && !m_template->id.isEmpty() && m_template->id == messageTemplate->id
                && m_template->body == messageTemplate->body));
    // A change still in its pause belongs to the template it was made in.
    if (m_pending && !same && !m_cleanedUp) {
        m_pending = false;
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
    m_creating = false;
    m_saveAfterCreate = false;
    m_nameField->setText(messageTemplate ? messageTemplate->name : QString());
    m_subjectField->setText(messageTemplate ? messageTemplate->subject.value_or(QString()) : QString());
    const bool canEdit = editable && m_store;
    m_nameField->setReadOnly(!canEdit);
    m_subjectField->setReadOnly(!canEdit);
    fadeOut(m_saveStatusLabel, statusFadeSeconds);
    if (m_cleanedUp || same)
        return;
    retireBodyView();
    if (canEdit) {
        MessageWebView::Options options;
        options.html = document(true, messageTemplate);
        options.width = m_bodyContainer->width();
        options.container = m_bodyContainer;
        options.padding = MessageWebView::defaultPadding;
        options.javascriptEnabled = true;
        options.textFormattingEnabled = true;
        options.editingDelegate = this;
        m_bodyView = new MessageWebView(options);
    } else {
        m_bodyView = new MessageWebView(document(false, messageTemplate), QString(), m_bodyContainer->width(), true,
            m_bodyContainer, MessageWebView::defaultPadding);
    }
    m_bodyView->show();
}

void MessageTemplateViewController::retireBodyView(const std::function<void(std::optional<QString>)> &contentTaken)
{
    if (!m_bodyView) {
        if (contentTaken)
            contentTaken(std::nullopt);
        return;
    }
    MessageWebView *old = m_bodyView.data();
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
    askContent(old, [kept, contentTaken](const std::optional<QString> &content) {
        if (kept) {
            kept->cleanup();
            kept->deleteLater();
        }
        contentTaken(content);
    });
}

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
            const QJsonValue shown
                = asked->lastStateJson().value(QLatin1String("composer")).toObject().value(QLatin1String("content"));
            if (shown.isString())
                content = shown.toString();
        }
        taken(content);
    };
    if (!view || view->isCleanedUp() || !view->isEditingForm()) {
        once();
        return;
    }
    view->sendCommand(
        QStringLiteral("composerState"), {}, [once](const std::optional<TextFormattingState> &) { once(); });
    app::delay(contentAnswerSeconds, once);
}

void MessageTemplateViewController::createSubscriptions()
{
    if (!m_store || m_subscribed || m_cleanedUp)
        return;
    m_subscribed = true;
    std::weak_ptr<bool> alive = m_alive;
    m_forever.add(m_autoSaver.asObservable()
                      .debounce(durationFromSeconds(autoSaveSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribeNext([this, alive](bool) {
                          if (alive.lock())
                              autoSave();
                      }));
    m_forever.add(m_saveStatusStream.asObservable()
                      .debounce(durationFromSeconds(statusDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribeNext([this, alive](const TemplateSaveStatus &status) {
                          if (alive.lock())
                              showSaveStatus(status);
                      }));
    subscribeToTemplateStore();
}

void MessageTemplateViewController::templateDidChange()
{
    if (!m_subscribed || m_cleanedUp)
        return;
    m_pending = true;
    m_autoSaver.onNext(true);
    m_saveStatusStream.onNext(TemplateSaveStatus::saving());
}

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

void MessageTemplateViewController::autoSave()
{
    if (!m_pending || m_cleanedUp)
        return;
    if (m_creating) {
        // The create's answer brings the id this save needs.
        m_saveAfterCreate = true;
        return;
    }
    m_pending = false;
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> asked(m_bodyView);
    askContent(m_bodyView, [this, alive, asked](const std::optional<QString> &content) {
        // A page replaced meanwhile: its load saved what was pending.
        if (!alive.lock() || m_cleanedUp || asked != m_bodyView)
            return;
        saveWith(m_template, m_nameField->text(), m_subjectField->text(), content);
    });
}

void MessageTemplateViewController::saveWith(std::optional<MessageTemplate> target, const QString &name,
    const QString &subject, const std::optional<QString> &content)
{
    const bool creating = !target || target->id.isEmpty();
    if (!target)
        target = MessageTemplate(name, QString(), QString(), subject, std::nullopt);
    target->name = name;
    target->subject = subject;
    // A page that gave nothing keeps the stored body: "" would wipe it.
    if (content)
        target->body = MessageTemplate::replaceWithPlaceholders(*content);
    const bool current = (!m_template && creating)
        || (m_template && m_template->id == target->id && (creating || !target->id.isEmpty()));
    if (current)
        m_template = target;
    const bool wait = m_inlineImageUploading;
    std::weak_ptr<bool> alive = m_alive;
    const auto save = [this, alive, target, creating, current] {
        if (!alive.lock() || m_cleanedUp)
            return;
        m_inlineImageUploading = false;
        if (current && creating)
            m_creating = true;
        saveTemplate(*target, creating && current);
    };
    if (wait)
        app::delay(inlineImageWaitSeconds, save);
    else
        save();
}

void MessageTemplateViewController::saveTemplate(MessageTemplate messageTemplate, bool creating)
{
    m_cancelable.dispose();
    std::weak_ptr<bool> alive = m_alive;
    // Each request stays subscribed to its end: dropping it would abort a
    // save the service may already have done.
    m_store->save(messageTemplate)
        .observeOn(Scheduler::main())
        .subscribe(
            [this, alive, creating](const MessageTemplate &saved) {
                if (!alive.lock() || m_cleanedUp || !creating || !m_creating)
                    return;
                m_creating = false;
                if (!m_template || !m_template->id.isEmpty())
                    return;
                // Ours: the id and what the service keeps, with what was
                // typed since.
                MessageTemplate adopted = saved;
                adopted.name = m_template->name;
                adopted.subject = m_template->subject;
                adopted.body = m_template->body;
                m_template = adopted;
                if (m_saveAfterCreate) {
                    m_saveAfterCreate = false;
                    autoSave();
                }
            },
            [this, alive, creating](const Error &) {
                if (!alive.lock() || m_cleanedUp || !creating || !m_creating)
                    return;
                m_creating = false;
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
    palette.setColor(QPalette::WindowText, ColorPalette::gray());
    switch (status.kind) {
    case TemplateSaveStatus::Case::saving:
        m_saveStatusLabel->setText(QStringLiteral("Saving..."));
        break;
    case TemplateSaveStatus::Case::saved: {
        m_saveStatusLabel->setText(savedText());
        std::weak_ptr<bool> alive = m_alive;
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

void MessageTemplateViewController::hideSavedStatus()
{
    if (m_saveStatusLabel && m_saveStatusLabel->text() == savedText())
        fadeOut(m_saveStatusLabel, statusFadeSeconds);
}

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
                              if (ours) {
                                  MessageTemplate updated = *model;
                                  // What was typed since the save stays.
                                  updated.name = m_nameField->text();
                                  updated.subject = m_subjectField->text();
                                  m_template = updated;
                              }
                              break;
                          case Case::deleted:
                              if (ours) {
                                  m_template.reset();
                                  m_pending = false;
                                  m_saveAfterCreate = false;
                                  fadeOut(view(), deletedFadeSeconds);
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

bool MessageTemplateViewController::webViewShouldBeginEditing(MessageWebView *view)
{
    if (view == m_bodyView)
        view->setIsFirstResponder(true);
    return true;
}

void MessageTemplateViewController::webViewDidChange(MessageWebView *view)
{
    if (view != m_bodyView || !m_editable)
        return;
    templateDidChange();
}

void MessageTemplateViewController::webViewDidEndEditing(MessageWebView *view)
{
    if (view == m_bodyView)
        view->setIsFirstResponder(false);
}

void MessageTemplateViewController::cleanup()
{
    m_cleanedUp = true;
    m_forever.dispose();
    m_cancelable.dispose();
    m_pending = false;
    m_template.reset();
    retireBodyView();
}

} // namespace orvanta
