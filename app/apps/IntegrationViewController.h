#pragma once

#include "Contacts/Contact.h"
#include "Integrations/Integration.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <optional>

namespace orvanta {

// The panel of an outside system's records for one contact, laid over the
// contact sidebar's profile. For now the panel is empty: it keeps the
// contact it was given (none after configureEmpty()) for the web content
// still to come. Main thread only.
class IntegrationViewController : public ViewController {
public:
    explicit IntegrationViewController(IntegrationType type, QObject *parent = nullptr);

    IntegrationType integrationType() const { return m_type; }
    const std::optional<Contact> &contact() const { return m_contact; }
    bool isCleanedUp() const { return m_cleanedUp; }

    // Puts the view into container, at the container's full width from
    // topView's top to the container's bottom, following both.
    void constrainWithContainerView(QWidget *container, QWidget *topView);
    void configure(const Contact &contact);
    void configureEmpty();
    // Ends the panel's work before its owner lets it go.
    void cleanup();

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    IntegrationType m_type;
    std::optional<Contact> m_contact;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_topView;
    bool m_cleanedUp = false;
};

} // namespace orvanta
