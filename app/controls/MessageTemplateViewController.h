#pragma once

#include "controls/MessageWebView.h"
#include "kit/ViewController.h"

#include "Templates/MessageTemplate.h"

#include <QPointer>

#include <optional>

class QLineEdit;

namespace orvanta {

// The template editor's view: the sharing banner, a template's name and
// subject in fields and its body in the locked-down body view (a body's
// scripts never run). For now it only shows: nothing typed could be saved
// yet, so every part stays read-only whatever editable says. Main thread
// only.
class MessageTemplateViewController : public ViewController {
public:
    explicit MessageTemplateViewController(QObject *parent = nullptr);
    ~MessageTemplateViewController() override;

    static constexpr int bannerHeight = 38;

    // Fills the editor from the template, or makes it a blank form for none.
    // The body view is made again only for another template or a changed
    // body.
    void loadTemplate(const std::optional<MessageTemplate> &messageTemplate, bool editable = true);
    // The template shown; none for a blank form.
    const std::optional<MessageTemplate> &template_() const { return m_template; }
    // The editor's own subscriptions, started once by its host; none yet.
    void createSubscriptions() { }
    // The sharing banner bannerHeight high (true) or collapsed (false), at
    // once; what it shows stays.
    void toggleBannerWithShow(bool show);
    QWidget *bannerView();
    // Lets go of the body view; the editor shows nothing more. Twice is
    // harmless.
    void cleanup();

    QLineEdit *nameTextField();
    QLineEdit *subjectField();
    // Null while no template shows.
    MessageWebView *bodyView() const { return m_bodyView; }

    // The document the body view loads for a template's body.
    static QString document(const QString &body);

protected:
    QWidget *loadView() override;

private:
    void dropBodyView();

    std::optional<MessageTemplate> m_template;
    QPointer<QWidget> m_banner;
    QPointer<QLineEdit> m_nameField;
    QPointer<QLineEdit> m_subjectField;
    QPointer<QWidget> m_bodyContainer;
    QPointer<MessageWebView> m_bodyView;
    bool m_cleanedUp = false;
};

} // namespace orvanta
