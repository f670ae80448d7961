#pragma once

#include "kit/KitTableView.h"

class QLabel;

namespace orvanta {

class Spinner;

// The last row of a paged list: "Load More", and once the next page was asked
// for, a spinner in its place. The list decides when it goes back.
class LoadMoreTableCellView : public KitCellView {
public:
    explicit LoadMoreTableCellView(QWidget *parent = nullptr);

    QLabel *loadMoreLabel() const { return m_label; }
    // A label set here is coloured gray as well.
    void setLoadMoreLabel(QLabel *label);
    Spinner *activityIndicator() const { return m_spinner; }

    // Idle: the label fades in (0.2 s), the spinner hides.
    void configure();
    // Loading: the label fades out (0.2 s), the spinner shows and turns.
    void execute();
    // Shows the label at once and hides the spinner.
    void prepareForReuse() override;

private:
    QLabel *m_label = nullptr;
    Spinner *m_spinner = nullptr;
};

} // namespace orvanta
