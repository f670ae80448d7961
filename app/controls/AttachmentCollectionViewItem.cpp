#include "controls/AttachmentCollectionViewItem.h"

#include "controls/AttachmentCollectionViewItemDelegate.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "kit/ClickModifiers.h"
#include "kit/FileTypeIcon.h"
#include "kit/NamedImage.h"

#include "Mail/Records/Attachment.h"
#include "SupportingFiles/NumberHelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvanta {

namespace {

constexpr int iconSide = 28;
constexpr int buttonSide = 28;

// The tile's root: it reports its layouts to the tile, as a view controller
// hears of its view's.
class TileRootView final : public DesignableView {
public:
    explicit TileRootView(AttachmentCollectionViewItem *item)
        : m_item(item)
    {
    }
    QSize sizeHint() const override
    {
        return QSize(int(AttachmentCollectionViewItem::MinCellWidth), int(AttachmentCollectionViewItem::CellHeight));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        DesignableView::resizeEvent(event);
        m_item->viewWillLayout();
        m_item->viewDidLayout();
    }

private:
    AttachmentCollectionViewItem *m_item;
};

// Keeps the bar as tall as the card it lies on.
class CardWatcher final : public QObject {
public:
    CardWatcher(QWidget *card, std::function<void()> resized)
        : QObject(card)
        , m_resized(std::move(resized))
    {
        card->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

QLabel *passThroughLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Clicks on the texts reach the card's preview button below them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

AttachmentCollectionViewItem::AttachmentCollectionViewItem() = default;

AttachmentCollectionViewItem::~AttachmentCollectionViewItem()
{
    if (kit::PreviewPanel::sharedPreviewPanelExists()) {
        kit::PreviewPanel *panel = kit::PreviewPanel::shared();
        panel->controllerGone(this);
        if (panel->dataSource() == this)
            panel->setDataSource(nullptr);
    }
    m_forever.dispose();
}

QWidget *AttachmentCollectionViewItem::loadView()
{
    return new TileRootView(this);
}

void AttachmentCollectionViewItem::viewDidLoad()
{
    QWidget *root = view();
    root->setFixedHeight(int(CellHeight));
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);

    m_backgroundView = new DesignableView(root);
    m_backgroundView->setObjectName(QStringLiteral("attachmentCard"));
    m_backgroundView->setBackgroundColor(ColorPalette::attachmentWhite());
    m_backgroundView->setBorderColor(ColorPalette::faintGray());
    m_backgroundView->setHoverColor(ColorPalette::translucentMist());
    m_backgroundView->setBorderWidth(1.0);
    m_backgroundView->setCornerRadius(5.0);
    rootLayout->addWidget(m_backgroundView);

    // Lowest first: the bar, the card-wide preview button, the texts, the
    // action button.
    m_progressView = new DesignableView(m_backgroundView);
    m_progressView->setObjectName(QStringLiteral("attachmentProgress"));
    m_progressView->setBackgroundColor(colorWithRgba(u"#ECF3FA"));
    m_progressView->setCornerRadius(5.0);
    m_progressView->setAttribute(Qt::WA_TransparentForMouseEvents);
    new CardWatcher(m_backgroundView, [this] { setBarWidth(m_barWidth); });

    m_previewButton = new QPushButton(m_backgroundView);
    m_previewButton->setObjectName(QStringLiteral("attachmentPreview"));
    m_previewButton->setFlat(true);
    m_previewButton->setFocusPolicy(Qt::NoFocus);
    m_previewButton->setCursor(Qt::PointingHandCursor);
    m_previewButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    QObject::connect(m_previewButton, &QPushButton::clicked, this, [this] { previewButtonPressed(); });
    new CardWatcher(m_backgroundView, [this] { m_previewButton->setGeometry(m_backgroundView->rect()); });

    auto *row = new QHBoxLayout(m_backgroundView);
    row->setContentsMargins(10, 5, 8, 5);
    row->setSpacing(8);
    m_iconImageView = passThroughLabel(m_backgroundView);
    m_iconImageView->setFixedSize(iconSide, iconSide);
    m_iconImageView->setAlignment(Qt::AlignCenter);
    row->addWidget(m_iconImageView);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_nameTextField = new ElidedLabel(m_backgroundView);
    m_nameTextField->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont nameFont = m_nameTextField->font();
    nameFont.setPixelSize(12);
    nameFont.setWeight(QFont::DemiBold);
    m_nameTextField->setFont(nameFont);
    texts->addWidget(m_nameTextField);
    auto *details = new QHBoxLayout;
    details->setSpacing(8);
    m_fileSizeTextField = passThroughLabel(m_backgroundView);
    m_clickToPreviewLabel = passThroughLabel(m_backgroundView);
    for (QLabel *small : { m_fileSizeTextField, m_clickToPreviewLabel }) {
        QFont font = small->font();
        font.setPixelSize(11);
        small->setFont(font);
        QPalette colors = small->palette();
        colors.setColor(QPalette::WindowText, ColorPalette::gray());
        small->setPalette(colors);
    }
    m_clickToPreviewLabel->setText(previewHint);
    m_clickToPreviewLabel->setVisible(false);
    details->addWidget(m_fileSizeTextField);
    details->addWidget(m_clickToPreviewLabel, 1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    m_downloadButton = new Button(m_backgroundView);
    m_downloadButton->setObjectName(QStringLiteral("attachmentAction"));
    m_downloadButton->setFixedSize(buttonSide, buttonSide);
    m_downloadButton->setIconSize(QSize(16, 16));
    m_downloadButton->setShowHover(true);
    QObject::connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadButtonPressed(); });
    row->addWidget(m_downloadButton);

    m_actionMenu = new QMenu(m_downloadButton);
    QAction *saveAs = m_actionMenu->addAction(QStringLiteral("Save As…"));
    QObject::connect(saveAs, &QAction::triggered, this,
        [this] { kit::withClickModifiers({ KeyModifier::alt }, [this] { downloadButtonPressed(); }); });

    m_previewButton->lower();
    m_progressView->lower();
    setBarWidth(0);
}

DesignableView *AttachmentCollectionViewItem::progressView()
{
    view();
    return m_progressView;
}

DesignableView *AttachmentCollectionViewItem::backgroundView()
{
    view();
    return m_backgroundView;
}

QLabel *AttachmentCollectionViewItem::iconImageView()
{
    view();
    return m_iconImageView;
}

ElidedLabel *AttachmentCollectionViewItem::nameTextField()
{
    view();
    return m_nameTextField;
}

QLabel *AttachmentCollectionViewItem::fileSizeTextField()
{
    view();
    return m_fileSizeTextField;
}

QLabel *AttachmentCollectionViewItem::clickToPreviewLabel()
{
    view();
    return m_clickToPreviewLabel;
}

QPushButton *AttachmentCollectionViewItem::previewButton()
{
    view();
    return m_previewButton;
}

Button *AttachmentCollectionViewItem::downloadButton()
{
    view();
    return m_downloadButton;
}

QMenu *AttachmentCollectionViewItem::actionMenu()
{
    view();
    return m_actionMenu;
}

bool AttachmentCollectionViewItem::isAnimatingProgress() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void AttachmentCollectionViewItem::configure(
    std::shared_ptr<Attachment> attachment, AttachmentCollectionViewItemDelegate *delegate)
{
    view();
    m_attachment = std::move(attachment);
    m_delegate = delegate;
    const QString name = m_attachment ? m_attachment->name : QString();
    m_nameTextField->setFullText(displayedFileName(name));
    m_nameTextField->setToolTip(displayedFileName(name).toHtmlEscaped());
    m_fileSizeTextField->setText(toByteSizeString(m_attachment ? std::max<qint64>(0, m_attachment->fileSize) : 0));

    m_editable = m_delegate && m_delegate->attachmentCollectionViewItemIsEditable();
    if (m_editable) {
        m_downloadButton->setIcon(QIcon(kit::namedImage(QStringLiteral("XIcon"))));
        m_backgroundView->setHoverColor(QColor());
        m_previewButton->setEnabled(false);
        m_downloadButton->setContextMenuPolicy(Qt::NoContextMenu);
    } else {
        m_downloadButton->setIcon(QIcon(kit::namedImage(QStringLiteral("DownloadIcon"))));
        // The hint shows and hides at once with the pointer.
        m_backgroundView->onHover([this](bool inside) { m_clickToPreviewLabel->setVisible(inside); });
        m_downloadButton->onHover([this](bool inside) {
            if (!inside)
                m_clickToPreviewLabel->setText(previewHint);
            else
                m_clickToPreviewLabel->setText(m_downloadProgress == 1.0 ? openHint : chooseLocationHint);
        });
        m_downloadButton->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(m_downloadButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_actionMenu->popup(m_downloadButton->mapToGlobal(at)); });
    }
    m_iconImageView->setPixmap(kit::fileTypePixmap(kit::fileTypeOfName(name), iconSide));
}

void AttachmentCollectionViewItem::showDownloadProgress(std::optional<double> fraction)
{
    view();
    if (!fraction) {
        if (m_animation)
            m_animation->stop();
        setBarWidth(0);
        return;
    }
    if (!std::isfinite(*fraction))
        return;
    const double value = std::clamp(*fraction, 0.0, 1.0);
    m_downloadProgress = value;
    if (m_animation && m_animation->state() == QAbstractAnimation::Running) {
        // A step cut short still completes, so a finished download is not
        // lost to the step after it.
        const double replaced = m_animatingTo;
        m_animation->stop();
        finishProgress(replaced);
    }
    auto *animation = new QVariantAnimation(m_backgroundView);
    animation->setStartValue(m_barWidth);
    animation->setEndValue(value * m_backgroundView->width());
    animation->setDuration(int(progressSeconds * 1000));
    QObject::connect(animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &width) { setBarWidth(width.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, this, [this, value] { finishProgress(value); });
    m_animation = animation;
    m_animatingTo = value;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AttachmentCollectionViewItem::finishProgress(double fraction)
{
    if (fraction == 1.0)
        becomeDone();
}

void AttachmentCollectionViewItem::becomeDone()
{
    m_downloadButton->setIcon(QIcon());
    m_downloadButton->setText(QStringLiteral("Open"));
    m_downloadButton->setTitleTextColor(ColorPalette::gray());
    m_downloadButton->setFixedSize(
        std::max(buttonSide, m_downloadButton->fontMetrics().horizontalAdvance(QStringLiteral("Open")) + 14),
        buttonSide);
    if (m_clickToPreviewLabel->text() == downloadHint)
        m_clickToPreviewLabel->setText(openHint);
}

void AttachmentCollectionViewItem::setBarWidth(double width)
{
    m_barWidth = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    if (m_progressView)
        m_progressView->setGeometry(0, 0, int(std::lround(m_barWidth)), m_backgroundView->height());
}

void AttachmentCollectionViewItem::previewButtonPressed()
{
    if (m_editable)
        return;
    kit::PreviewPanel::shared()->makeKeyAndOrderFront(this);
}

void AttachmentCollectionViewItem::downloadButtonPressed()
{
    if (m_delegate)
        m_delegate->attachmentCollectionViewItemButtonPressed(this, m_downloadButton);
}

int AttachmentCollectionViewItem::numberOfPreviewItems(kit::PreviewPanel *)
{
    return 1;
}

QUrl AttachmentCollectionViewItem::previewItemAt(kit::PreviewPanel *, int)
{
    // Whatever lies there shows; the tile fetches nothing first.
    return m_attachment ? QUrl::fromLocalFile(m_attachment->expectedFilePath()) : QUrl();
}

bool AttachmentCollectionViewItem::acceptsPreviewPanelControl(kit::PreviewPanel *)
{
    return true;
}

void AttachmentCollectionViewItem::beginPreviewPanelControl(kit::PreviewPanel *panel)
{
    panel->setDataSource(this);
}

void AttachmentCollectionViewItem::endPreviewPanelControl(kit::PreviewPanel *panel)
{
    if (panel->dataSource() == this)
        panel->setDataSource(nullptr);
}

void AttachmentCollectionViewItem::viewWillLayout()
{
    auto *root = static_cast<DesignableView *>(view());
    if (root->backgroundColor() != QColor(Qt::transparent))
        root->setBackgroundColor(Qt::transparent);
    if (root->height() != int(CellHeight) || root->minimumHeight() != int(CellHeight)) {
        root->setFixedHeight(int(CellHeight));
        root->resize(root->width(), int(CellHeight));
    }
}

void AttachmentCollectionViewItem::viewDidLayout()
{
    if (!isAnimatingProgress())
        setBarWidth(m_downloadProgress * m_backgroundView->width());
}

void AttachmentCollectionViewItem::prepareForReuse()
{
    setBarWidth(0);
}

} // namespace orvanta
