#include "controls/MessageTemplateViewController.h"

#include "controls/MessageWebView.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

MessageTemplateViewController::MessageTemplateViewController(QObject *parent)
    : ViewController(parent)
{
}

MessageTemplateViewController::~MessageTemplateViewController()
{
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
        layout->addWidget(made);
        return made;
    };
    m_nameField = field(QStringLiteral("Template name"));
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

QString MessageTemplateViewController::document(const QString &body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                          "<div id=\"ov-content\">%1</div></body></html>")
        .arg(body);
}

void MessageTemplateViewController::loadTemplate(const std::optional<MessageTemplate> &messageTemplate, bool)
{
    view();
    if (m_cleanedUp)
        return;
    const bool sameBody = m_template && messageTemplate && m_bodyView && m_template->id == messageTemplate->id
        && m_template->body == messageTemplate->body;
    m_template = messageTemplate;
    m_nameField->setText(messageTemplate ? messageTemplate->name : QString());
    m_subjectField->setText(messageTemplate ? messageTemplate->subject.value_or(QString()) : QString());
    if (sameBody)
        return;
    dropBodyView();
    if (!messageTemplate)
        return;
    m_bodyView = new MessageWebView(document(messageTemplate->body), QString(), m_bodyContainer->width(), true,
        m_bodyContainer, MessageWebView::defaultPadding);
    m_bodyView->show();
}

void MessageTemplateViewController::dropBodyView()
{
    if (!m_bodyView)
        return;
    m_bodyView->cleanup();
    delete m_bodyView.data();
}

void MessageTemplateViewController::cleanup()
{
    m_cleanedUp = true;
    m_template.reset();
    dropBodyView();
}

} // namespace orvanta
