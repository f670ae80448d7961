#pragma once

#include "Contacts/ContactNote.h"
#include "kit/KitTableView.h"

#include <QPointer>

#include <optional>

class QUrl;

namespace orvanta {

class Button;
class DesignableView;
class ElidedLabel;
class MessageWebView;
class NoteTableCellView;
struct LibraryStores;

namespace kit {
class LayoutConstant;
}

// What an expanded note's row asks of its list.
class NoteTableCellViewDelegate {
public:
    virtual ~NoteTableCellViewDelegate() = default;
    // The row's collapse button was pressed.
    virtual void noteTableCellViewShouldCollapse(NoteTableCellView *cell) = 0;
};

// The row of one note shown in full ("expandedNoteCell"): who wrote it (see
// NoteAuthor), when, the body as HTML in a read-only MessageWebView (no
// script of the body runs, only its own document loads, transparent over the
// row, the system font at 13), and the buttons "Collapse" and "Delete"
// (shown for the user's own notes and, for an administrator of the current
// team, for every note).
//
// Each finished load of the body is measured once: document.body's
// offsetHeight, read in the application world, plus heightMargin is told on
// the state bus (contactNoteHeight) and then given to the container. A
// clicked link, or one asked for in a new window, goes to the desktop
// (http, https and mailto only); every other navigation is refused.
//
// Configured again without reuse, the row keeps its view for the same note
// (id and body); another note gets a fresh view, since the body's page
// follows only its first load. Reuse cleans the view up and lets it go.
//
// Delete asks first; on "Ok" the deletion is held until it ends, whatever
// becomes of the row, and a failure shows one alert (the list drops the row
// only when the store reports the note gone). The delegate is not owned.
// Main thread only.
class NoteTableCellView : public KitCellView {
public:
    static constexpr int defaultFontSize = 13;
    static constexpr double heightMargin = 50;
    // Before the body is measured: a body read without a doctype is at least
    // as tall as its view, so it is measured in a view of no height.
    static constexpr double initialContainerHeight = 0;
    static constexpr const char *highlightColor = "#4EB6D2";

    explicit NoteTableCellView(const LibraryStores &stores, QWidget *parent = nullptr);
    ~NoteTableCellView() override;

    void configure(const ContactNote &note, NoteTableCellViewDelegate *delegate);
    void prepareForReuse() override;

    const std::optional<ContactNote> &note() const { return m_note; }
    NoteTableCellViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(NoteTableCellViewDelegate *delegate) { m_delegate = delegate; }

    ElidedLabel *nameLabel() const { return m_nameLabel; }
    ElidedLabel *timestampLabel() const { return m_timestampLabel; }
    DesignableView *highlightView() const { return m_highlightView; }
    DesignableView *webViewContainer() const { return m_webViewContainer; }
    kit::LayoutConstant *webViewContainerHeightConstraint() const { return m_containerHeight; }
    Button *collapseButton() const { return m_collapseButton; }
    Button *deleteButton() const { return m_deleteButton; }
    // Null before the first configure and after reuse.
    MessageWebView *webView() const;

    void collapseButtonPressed();
    void deleteNoteButtonPressed();

private:
    void makeWebView(const ContactNote &note);
    void removeWebView();
    void bodyLoadFinished(MessageWebView *view, bool ok);
    void bodyMeasured(MessageWebView *view, const QString &noteId, double offsetHeight);
    void openLink(const QUrl &url);

    const LibraryStores &m_stores;
    std::optional<ContactNote> m_note;
    NoteTableCellViewDelegate *m_delegate = nullptr;
    QPointer<MessageWebView> m_webView;
    ElidedLabel *m_nameLabel = nullptr;
    ElidedLabel *m_timestampLabel = nullptr;
    DesignableView *m_highlightView = nullptr;
    DesignableView *m_webViewContainer = nullptr;
    kit::LayoutConstant *m_containerHeight = nullptr;
    Button *m_collapseButton = nullptr;
    Button *m_deleteButton = nullptr;
};

} // namespace orvanta
