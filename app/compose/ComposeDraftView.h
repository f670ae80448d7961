#pragma once

#include "controls/DesignableView.h"

#include <memory>

class QLabel;
class QPlainTextEdit;

namespace orvanta {

struct Draft;

// The composer of one draft, inline in the reading pane or in the compose
// window. For now a read-only view of the draft it holds: its recipients,
// subject and body text (markup stripped), all as plain text; the editor
// comes with the composer.
//
// The view holds the shared draft it was given. Main thread.
class ComposeDraftView : public DesignableView {
public:
    // A new view as its interface file lays it out.
    static ComposeDraftView *create();

    // Shows the draft and holds it. newWindow: the view is the compose
    // window's rather than the reading pane's; showHistory: the quoted
    // history shows with the body.
    void load(const std::shared_ptr<Draft> &draft, bool newWindow, bool showHistory = false);
    // The draft the view holds, or none. Setting it only stores it: what is
    // shown stays until the next load.
    const std::shared_ptr<Draft> &draft() const { return m_draft; }
    void setDraft(std::shared_ptr<Draft> draft) { m_draft = std::move(draft); }
    bool newWindow() const { return m_newWindow; }
    // Forgets what can be undone in the view.
    void clearUndoHistory();

    QLabel *toLabel() const { return m_to; }
    QLabel *subjectLabel() const { return m_subject; }
    QPlainTextEdit *bodyView() const { return m_body; }

private:
    ComposeDraftView();

    std::shared_ptr<Draft> m_draft;
    bool m_newWindow = false;
    QLabel *m_to;
    QLabel *m_subject;
    QPlainTextEdit *m_body;
};

} // namespace orvanta
