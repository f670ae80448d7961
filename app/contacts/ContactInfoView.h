#pragma once

#include "controls/SplitView.h"

#include <QPointer>

class QLabel;

namespace orvanta {

struct Contact;

// The contact card's lines under the name and the social links: the position
// (the title, " at ", the organization), the location and the biography, each
// a row of a vertical split view whose first label shows it as plain text,
// wrapped. A row shows only while the contact has its data (an empty text
// counts as data); the biography shows at most biographyLines lines, the
// rest cut off. The dividers are 0 thick and none can be dragged. The view is
// as tall as its shown rows at its width, nothing with none shown.
//
// The rows are the split view's first three panes, the labels the first
// QLabel directly inside each; a missing one is skipped. Main thread only.
class ContactInfoView : public SplitView, public SplitViewDelegate {
public:
    static constexpr int biographyLines = 6;

    // Builds the three rows, then finds them and hides them.
    static ContactInfoView *create(QWidget *parent = nullptr);

    QWidget *positionView() const { return m_positionView; }
    QWidget *locationView() const { return m_locationView; }
    QWidget *bioView() const { return m_bioView; }
    QLabel *positionLabel() const { return m_positionLabel; }
    QLabel *locationLabel() const { return m_locationLabel; }
    QLabel *bioLabel() const { return m_bioLabel; }

    // Hides every row, then shows those the contact has data for.
    void configure(const Contact &contact);
    // Hides every pane; the labels keep their texts. (QWidget::hide would
    // hide the view itself.)
    void hideRows();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Never draggable.
    void splitViewDidFinishDraggingDivider(SplitView *) override { }
    bool canDragDivider(SplitView *, int) override { return false; }

protected:
    explicit ContactInfoView(QWidget *parent);
    // The delegate, the rows and their labels found, every row hidden.
    void awakeFromNib();
    void resizeEvent(QResizeEvent *event) override;

private:
    // Gives each shown row its height at the current width.
    void layOutRows();

    QPointer<QWidget> m_positionView;
    QPointer<QWidget> m_locationView;
    QPointer<QWidget> m_bioView;
    QPointer<QLabel> m_positionLabel;
    QPointer<QLabel> m_locationLabel;
    QPointer<QLabel> m_bioLabel;
};

} // namespace orvanta
