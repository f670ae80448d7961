#pragma once

#include <QLayout>
#include <QMargins>
#include <QRect>

#include <vector>

namespace orvanta {

// A flow layout whose rows are packed against their left edge: items fill
// rows as a flow layout does, then each row's items sit one after another from
// the left inset, exactly minimumInteritemSpacing apart.
class CollectionViewFlowLayout : public QLayout {
public:
    explicit CollectionViewFlowLayout(QWidget *parent = nullptr);
    ~CollectionViewFlowLayout() override;

    QMargins sectionInset() const { return m_sectionInset; }
    void setSectionInset(const QMargins &inset);
    int minimumInteritemSpacing() const { return m_interitem; }
    void setMinimumInteritemSpacing(int spacing);
    int minimumLineSpacing() const { return m_line; }
    void setMinimumLineSpacing(int spacing);

    // The packing: frames in the order laid out; a frame whose top differs
    // from the one before starts a new row at leftInset.
    static std::vector<QRect> packRowsLeft(std::vector<QRect> frames, int leftInset, int interitemSpacing);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // The frames a spreading flow layout gives the items within rect: full
    // rows spread across the width, the last row as it falls.
    std::vector<QRect> flow(const QRect &rect) const;

    std::vector<QLayoutItem *> m_items;
    QMargins m_sectionInset;
    int m_interitem = 10;
    int m_line = 10;
};

} // namespace orvanta
