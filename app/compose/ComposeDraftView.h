#pragma once

#include "compose/DraftRecipientsView.h"
#include "controls/DesignableView.h"

#include <memory>

class QPlainTextEdit;

namespace orvanta {

struct Draft;

// The composer of one draft, inline in the reading pane or in the compose
// window: the recipients header above the body. For now the body is a
// read-only view of the draft's text (markup stripped, plain text); the
// editor comes with the composer.
//
// The view holds the shared draft it was given. Main thread.
class ComposeDraftView : public DesignableView, public DraftRecipientsViewDelegate {
    Q_OBJECT

public:
    // A new view as its interface file lays it out.
    static ComposeDraftView *create();

    // Shows the draft and holds it; the header is filled from it, with the
    // view as its delegate. newWindow: the view is the compose window's
    // rather than the reading pane's; showHistory: the quoted history shows
    // with the body.
    void load(const std::shared_ptr<Draft> &draft, bool newWindow, bool showHistory = false);
    // The draft the view holds, or none. Setting it only stores it: what is
    // shown stays until the next load.
    const std::shared_ptr<Draft> &draft() const { return m_draft; }
    void setDraft(std::shared_ptr<Draft> draft) { m_draft = std::move(draft); }
    bool newWindow() const { return m_newWindow; }
    // Forgets what can be undone in the view.
    void clearUndoHistory();

    DraftRecipientsView *recipientsView() const { return m_recipientsView; }
    // The view holding the body; the body view is its first child.
    QWidget *webViewContainer() const { return m_webViewContainer; }
    QPlainTextEdit *bodyView() const { return m_body; }

    // DraftRecipientsViewDelegate: what a new sender or an edit means for
    // the draft comes with the composer's editing.
    void fromEmailSelected(const QString &email) override;
    void recipientsOrSubjectChanged() override;

private:
    ComposeDraftView();

    std::shared_ptr<Draft> m_draft;
    bool m_newWindow = false;
    DraftRecipientsView *m_recipientsView;
    QWidget *m_webViewContainer;
    QPlainTextEdit *m_body;
};

} // namespace orvanta
