/*
 * Shows one local file at a time in a single window, picking the widget by MIME type.
 * makeKeyAndOrderFront() ends the old controller's turn, starts the new one's and then reloads,
 * which asks the data source for its item. showItem() first clears the last content, then tries
 * image, PDF and text; a helper that returns false has left nothing behind, so the next can try,
 * down to a card with icon, name and size. The panel owns neither controller nor data source, so
 * both must be withdrawn before they are destroyed.
 */
#include "kit/PreviewPanel.h"

#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "SupportingFiles/OwnFolderFiles.h"
#include "kit/FileTypeIcon.h"

#include "SupportingFiles/NumberHelpers.h"
#include "SupportingFiles/SystemLog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvanta::kit {

namespace {

QPointer<PreviewPanel> &sharedPanel()
{
    static QPointer<PreviewPanel> panel;
    return panel;
}

constexpr QSize defaultSize(640, 720);

} // namespace

PreviewPanel *PreviewPanel::shared()
{
    QPointer<PreviewPanel> &panel = sharedPanel();
    if (!panel)
        panel = new PreviewPanel; // a window of its own, kept for the process
    return panel;
}

bool PreviewPanel::sharedPreviewPanelExists()
{
    return !sharedPanel().isNull();
}

PreviewPanel::PreviewPanel()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("previewPanel"));
    setWindowTitle(tr("Preview"));
    resize(defaultSize);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void PreviewPanel::setDataSource(PreviewPanelDataSource *dataSource)
{
    // A new source shows nothing until reloadData() is called; null drops the content at once.
    m_dataSource = dataSource;
    if (!dataSource)
        clearContent();
}

void PreviewPanel::makeKeyAndOrderFront(PreviewPanelController *controller)
{
    if (controller != m_controller) {
        // The previous control ends even if the new controller then refuses; m_controller stays
        // null in that case and the panel comes up all the same. It is set before
        // beginPreviewPanelControl(), so the callback already finds itself in controller().
        endControl();
        if (controller && controller->acceptsPreviewPanelControl(this)) {
            m_controller = controller;
            controller->beginPreviewPanelControl(this);
        }
    }
    reloadData();
    QWidget::show();
    raise();
    activateWindow();
}

void PreviewPanel::reloadData()
{
    if (!m_dataSource || m_dataSource->numberOfPreviewItems(this) < 1) {
        showItem(QUrl());
        return;
    }
    showItem(m_dataSource->previewItemAt(this, 0));
}

void PreviewPanel::controllerGone(PreviewPanelController *controller)
{
    // A call for a controller not in control is ignored. The one in control still gets
    // endPreviewPanelControl(), so the call has to come while it can answer.
    if (controller && controller == m_controller)
        endControl();
}

void PreviewPanel::closeEvent(QCloseEvent *event)
{
    endControl();
    QWidget::closeEvent(event);
}

void PreviewPanel::endControl()
{
    PreviewPanelController *ending = m_controller;
    // Cleared before the callback, so that a call back into the panel from there cannot end the
    // same control twice.
    m_controller = nullptr;
    if (ending)
        ending->endPreviewPanelControl(this);
}

void PreviewPanel::clearContent()
{
    // The view first: a document closing under its view would call into it.
    delete m_shown.data();
    // The document is a child of the panel, not of the view, so it needs its own delete; the
    // labels inside a file card go with m_shown.
    delete m_pdf;
    m_image = nullptr;
    m_pdfView = nullptr;
    m_pdf = nullptr;
    m_text = nullptr;
    m_placeholderTitle = nullptr;
    m_placeholderDetail = nullptr;
    m_placeholderIcon = nullptr;
    m_content = Content::none;
    m_item = QUrl();
}

namespace {

bool reachedWithoutLink(const QString &path)
{
    if (!CoreManager::configured())
        return true;
    const QString messages = CoreManager::sharedConfiguration()->messagesDirectory();
    // The added slash keeps a sibling such as /data/messages-old from matching /data/messages.
    // Paths outside the folder pass without the link check.
    return !QFileInfo(path).absoluteFilePath().startsWith(QDir(messages).absolutePath() + QLatin1Char('/'))
        || reachableWithoutLink(messages, path);
}

} // namespace

void PreviewPanel::showItem(const QUrl &item)
{
    clearContent();
    m_item = item;
    const QString path = item.isLocalFile() ? item.toLocalFile() : QString();
    // isFile() follows a link to its target, so isSymLink() has to be asked as well.
    const QFileInfo info(path);
    setWindowTitle(path.isEmpty() ? tr("Preview") : info.fileName());
    // A link could point anywhere the user can read; only the file itself,
    // and in the program's own folders no link on the way to it either.
    if (path.isEmpty() || info.isSymLink() || !info.isFile() || !reachedWithoutLink(path)) {
        showNoPreview();
        return;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith(QLatin1String("image/")) && showImage(path))
        return;
    if (type.inherits(QStringLiteral("application/pdf")) && showPdf(path))
        return;
    // Types derived from plain text, such as HTML or source code, come here too and show as their
    // source.
    if (type.inherits(QStringLiteral("text/plain")) && showText(path, info.size()))
        return;
    showFile(path, info.size());
}

bool PreviewPanel::showImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A header claiming a huge canvas is never decoded.
    if (!size.isValid() || size.width() > maximumImageSide || size.height() > maximumImageSide)
        return false;
    // A 4000 x 3000 image in a 640 x 720 panel is decoded at 640 x 480; one that already fits
    // keeps its size.
    const QSize room = this->size().isEmpty() ? defaultSize : this->size();
    if (size.width() > room.width() || size.height() > room.height())
        reader.setScaledSize(size.scaled(room, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(systemLog) << "Preview could not read the image" << path << reader.errorString();
        return false;
    }
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap::fromImage(image));
    m_layout->addWidget(label);
    m_shown = label;
    m_image = label;
    m_content = Content::image;
    return true;
}

bool PreviewPanel::showPdf(const QString &path)
{
    auto *document = new QPdfDocument(this);
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1) {
        qCInfo(systemLog) << "Preview could not read the PDF" << path;
        // m_pdf does not point to it yet, so clearContent() would never free it.
        delete document;
        return false;
    }
    auto *view = new QPdfView(this);
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_layout->addWidget(view);
    m_shown = view;
    m_pdfView = view;
    m_pdf = document;
    m_content = Content::pdf;
    return true;
}

bool PreviewPanel::showText(const QString &path, qint64 size)
{
    if (size > maximumTextBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size was taken before the file was opened; should it have grown since, the read still
    // stops at the limit.
    const QByteArray bytes = file.read(maximumTextBytes);
    auto *text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(bytes));
    m_layout->addWidget(text);
    m_shown = text;
    m_text = text;
    m_content = Content::text;
    return true;
}

void PreviewPanel::showFile(const QString &path, qint64 size)
{
    const QFileInfo info(path);
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    m_placeholderIcon = new QLabel(box);
    m_placeholderIcon->setAlignment(Qt::AlignCenter);
    m_placeholderIcon->setPixmap(fileTypeIcon(fileTypeOfName(info.fileName())).pixmap(96, 96));
    column->addWidget(m_placeholderIcon);
    m_placeholderTitle = new QLabel(box);
    // By default a label guesses the format, and a file name that looks like markup would be
    // rendered as such.
    m_placeholderTitle->setTextFormat(Qt::PlainText);
    m_placeholderTitle->setAlignment(Qt::AlignCenter);
    m_placeholderTitle->setWordWrap(true);
    m_placeholderTitle->setText(info.fileName());
    column->addWidget(m_placeholderTitle);
    m_placeholderDetail = new QLabel(box);
    m_placeholderDetail->setTextFormat(Qt::PlainText);
    m_placeholderDetail->setAlignment(Qt::AlignCenter);
    m_placeholderDetail->setText(toByteSizeString(size));
    column->addWidget(m_placeholderDetail);
    column->addStretch();
    m_layout->addWidget(box);
    m_shown = box;
    m_content = Content::file;
}

void PreviewPanel::showNoPreview()
{
    auto *label = new QLabel(tr("No Preview"), this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(label);
    m_shown = label;
    // placeholderTitle() gives this label too; the size and icon labels stay null here.
    m_placeholderTitle = label;
    m_content = Content::noPreview;
}

} // namespace orvanta::kit
