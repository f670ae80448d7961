#pragma once

#include "kit/PreviewPanel.h"
#include "kit/ViewController.h"

#include "Observables/CompositeDisposable.h"

#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QVariantAnimation;

namespace orvanta {

struct Attachment;
class AttachmentCollectionViewItemDelegate;
class Button;
class DesignableView;
class ElidedLabel;

// One tile of an attachment strip: the file's icon, name and size on a card,
// a bar whose width follows a download, a hint while the pointer is over the
// card, a preview that opens the file in the preview panel (a click on the
// card), and one action button reported to the delegate. The tile downloads,
// opens and removes nothing itself.
//
// A read-only tile goes idle -> downloading -> done by
// showDownloadProgress(): a fraction moves the bar over 0.1 s; exactly 1 turns
// the action button into "Open" once the bar is there; no value (a failed
// download) empties the bar at once and keeps the last fraction. An editable
// tile shows "XIcon", no highlight, no hints and no preview.
class AttachmentCollectionViewItem : public ViewController,
                                     public kit::PreviewPanelDataSource,
                                     public kit::PreviewPanelController {
public:
    static constexpr double CellHeight = 50.0;
    static constexpr double MinCellWidth = 220.0;
    static constexpr double progressSeconds = 0.1;

    static inline const QString previewHint = QStringLiteral("Click to Preview");
    static inline const QString openHint = QStringLiteral("Click to Open");
    static inline const QString downloadHint = QStringLiteral("Click to Download");
    static inline const QString chooseLocationHint = QStringLiteral("Alt + Click to Choose Download Location");

    AttachmentCollectionViewItem();
    ~AttachmentCollectionViewItem() override;

    AttachmentCollectionViewItemDelegate *delegate() const { return m_delegate; }
    const std::shared_ptr<Attachment> &attachment() const { return m_attachment; }
    // Where a finished download of the file lies; kept for the delegate, the
    // tile never reads it.
    const std::optional<QUrl> &url() const { return m_url; }
    void setUrl(const std::optional<QUrl> &url) { m_url = url; }
    double downloadProgress() const { return m_downloadProgress; }
    // Subscriptions tied to the tile's life, for its owner.
    const CompositeDisposable &forever() const { return m_forever; }

    DesignableView *progressView();
    DesignableView *backgroundView();
    QLabel *iconImageView();
    ElidedLabel *nameTextField();
    QLabel *fileSizeTextField();
    QLabel *clickToPreviewLabel();
    QPushButton *previewButton();
    Button *downloadButton();
    // The action button's context menu on a read-only tile: "Save As…", a
    // press with Alt counted as held.
    QMenu *actionMenu();

    // The bar's width now (what its width rule holds).
    double progressWidth() const { return m_barWidth; }
    bool isAnimatingProgress() const;

    // Binds the tile to its file and delegate, once, and styles it editable
    // or read-only by what the delegate says.
    void configure(std::shared_ptr<Attachment> attachment, AttachmentCollectionViewItemDelegate *delegate);
    // A fraction from 0 to 1 moves the bar (values outside are taken to the
    // nearer end; not-a-number and infinities are ignored); none empties it.
    void showDownloadProgress(std::optional<double> fraction);

    void previewButtonPressed();
    void downloadButtonPressed();

    int numberOfPreviewItems(kit::PreviewPanel *panel) override;
    QUrl previewItemAt(kit::PreviewPanel *panel, int index) override;
    bool acceptsPreviewPanelControl(kit::PreviewPanel *panel) override;
    void beginPreviewPanelControl(kit::PreviewPanel *panel) override;
    void endPreviewPanelControl(kit::PreviewPanel *panel) override;

    // Around each layout of the tile's root view.
    void viewWillLayout();
    void viewDidLayout();
    void prepareForReuse();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    void setBarWidth(double width);
    void finishProgress(double fraction);
    void becomeDone();

    AttachmentCollectionViewItemDelegate *m_delegate = nullptr;
    std::shared_ptr<Attachment> m_attachment;
    std::optional<QUrl> m_url;
    double m_downloadProgress = 0;
    CompositeDisposable m_forever;
    bool m_editable = false;
    double m_barWidth = 0;
    QPointer<QVariantAnimation> m_animation;
    double m_animatingTo = 0;

    DesignableView *m_progressView = nullptr;
    DesignableView *m_backgroundView = nullptr;
    QLabel *m_iconImageView = nullptr;
    ElidedLabel *m_nameTextField = nullptr;
    QLabel *m_fileSizeTextField = nullptr;
    QLabel *m_clickToPreviewLabel = nullptr;
    QPushButton *m_previewButton = nullptr;
    Button *m_downloadButton = nullptr;
    QMenu *m_actionMenu = nullptr;
};

} // namespace orvanta
