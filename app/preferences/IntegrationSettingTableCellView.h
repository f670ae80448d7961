#pragma once

#include <QWidget>

class QLabel;

namespace orvanta {

// A setting row of the pop-over (cell "settingCell"): its title, its
// description and the check image showing whether it is on.
class IntegrationSettingTableCellView : public QWidget {
public:
    explicit IntegrationSettingTableCellView(QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    QLabel *integrationImageView() const { return m_image; }
    // Shows the named image; imageName() tells which, for the toggle.
    void showImage(const QString &name);
    QString imageName() const;

private:
    QLabel *m_titleLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QLabel *m_image = nullptr;
};

} // namespace orvanta
