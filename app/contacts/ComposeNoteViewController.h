#pragma once

#include "controls/MessageWebViewEditingDelegate.h"
#include "kit/ViewController.h"

#include "Contacts/Contact.h"
#include "Observables/CompositeDisposable.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class Button;
class GemView;
class MessageWebView;
struct LibraryStores;

namespace kit {
class LayoutConstant;
} // namespace kit

// The contact sidebar's note editor: a strip reading "Click here to add a
// note..." that grows while the user writes, with "Save" and, for a user with
// a current team, a "Share with team" toggle below it. A save makes sure the
// contact exists at the chosen level (ContactStore::upsert) and saves the
// body as a new note on the contact it yields.
//
// The editor is an editing MessageWebView of the note kind in a GemView
// (which can carry the contact notes' onboarding marker). Its heights are
// layout constants: the editor collapsed (58), editing (the larger of 120
// and the body's height + 70, then growing with the body up to 312, never
// shrinking while typing) and hidden (0); the save row 25 or 0. The body's
// height is the last the page reported.
//
// The note is the body's inner HTML at the press, the template's styled
// outer div with what was written; the level is the toggle's at the press.
// A save runs to its end whatever the editor shows meanwhile. A failed save
// alerts, and the body that failed goes back into the editor only while, or
// when next, the editor shows that contact's address: a note never comes
// back as a draft about someone else. A clicked link goes to the desktop's
// opener (http, https and mailto only); the page follows nothing itself.
//
// The keyboard bus's send saves while the editor has the focus. Main thread.
class ComposeNoteViewController : public ViewController, private MessageWebViewEditingDelegate {
public:
    static constexpr int defaultFontSize = 12;
    static constexpr double defaultHeight = 58;
    static constexpr double expandedHeight = 120;
    static constexpr double maxHeight = 300;
    static constexpr double saveRowHeight = 25;
    static constexpr double heightSeconds = 0.25;

    explicit ComposeNoteViewController(const LibraryStores &stores, QObject *parent = nullptr);
    ~ComposeNoteViewController() override;

    // Shows the collapsed editor for the contact, discarding unsaved text.
    void configure(const Contact &contact);
    // Hides the editor (height 0); its text stays.
    void configureEmpty();

    // The document every reset shows: the styled outer div and the grey
    // placeholder.
    static QString noteTemplate();

    const std::optional<Contact> &contact() const { return m_contact; }
    MessageWebView *webView() const;
    GemView *webViewContainer();
    Button *shareWithTeamButton();
    Button *saveButton();
    kit::LayoutConstant *heightConstraint();
    kit::LayoutConstant *saveButtonHeightConstraint();
    // The body's height as last reported; 0 before any.
    int reportedBodyHeight() const;

    void saveButtonPressed();

protected:
    void viewDidLoad() override;

private:
    void subscribeHotkeys();
    void resignEditor();
    void animate(bool expand);
    void loadBody(const QString &html);
    void saveFailed(const QString &email, const QString &body, const QString &description);
    void updateShareTitle();
    void showOnboardingMarker();

    // MessageWebViewEditingDelegate
    bool webViewShouldBeginEditing(MessageWebView *view) override;
    void webViewDidBeginEditing(MessageWebView *view) override;
    void webViewDidChange(MessageWebView *view) override;
    void webViewDidEndEditing(MessageWebView *view) override;
    void webViewDidClickLink(MessageWebView *view, const QUrl &url) override;

    const LibraryStores &m_stores;
    std::optional<Contact> m_contact;
    QPointer<MessageWebView> m_webView;
    QPointer<GemView> m_webViewContainer;
    QPointer<Button> m_shareWithTeamButton;
    QPointer<Button> m_saveButton;
    QPointer<QWidget> m_saveRow;
    kit::LayoutConstant *m_heightConstraint = nullptr;
    kit::LayoutConstant *m_saveButtonHeightConstraint = nullptr;
    // The begin-editing of the report whose focus was refused.
    bool m_refusedBegin = false;
    // Bodies whose save failed, by the lower-cased address of their contact.
    QHash<QString, QString> m_failedBodies;
    CompositeDisposable m_forever;
};

} // namespace orvanta
