#pragma once

#include "controls/MessageWebView.h"
#include "kit/ViewController.h"

#include "Templates/MessageTemplate.h"

#include <QPointer>

#include <optional>

class QLineEdit;

namespace orvanta {

// The template editor's view: a template's name and subject in fields and its
// body in the locked-down body view (a body's scripts never run). For now it
// only shows: the body is read-only whatever editable says, which opens only
// the name and subject fields. Main thread only.
class MessageTemplateViewController : public ViewController {
public:
    explicit MessageTemplateViewController(QObject *parent = nullptr);
    ~MessageTemplateViewController() override;

    // Fills the editor from the template, or clears it for none. The body
    // view is made again only for another template or a changed body.
    void show(const std::optional<MessageTemplate> &messageTemplate, bool editable);
    // The template shown; none after a clear.
    const std::optional<MessageTemplate> &messageTemplate() const { return m_template; }
    // Lets go of the body view; the editor shows nothing more. Twice is
    // harmless.
    void cleanup();

    QLineEdit *nameField();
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
    QPointer<QLineEdit> m_nameField;
    QPointer<QLineEdit> m_subjectField;
    QPointer<QWidget> m_bodyContainer;
    QPointer<MessageWebView> m_bodyView;
    bool m_cleanedUp = false;
};

} // namespace orvanta
