#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QVBoxLayout;

namespace orvanta::kit {

class PreviewPanel;

// What the panel shows: its items, each a local file's URL (an empty URL for
// none).
class PreviewPanelDataSource {
public:
    virtual ~PreviewPanelDataSource() = default;
    virtual int numberOfPreviewItems(PreviewPanel *panel) = 0;
    virtual QUrl previewItemAt(PreviewPanel *panel, int index) = 0;
};

// Who brings the panel up: asked whether it takes control, told when its
// control begins (it sets the data source) and ends (it clears it).
class PreviewPanelController {
public:
    virtual ~PreviewPanelController() = default;
    virtual bool acceptsPreviewPanelControl(PreviewPanel *panel) = 0;
    virtual void beginPreviewPanelControl(PreviewPanel *panel) = 0;
    virtual void endPreviewPanelControl(PreviewPanel *panel) = 0;
};

// The one preview window of the program, shared by every screen that
// previews files. It shows the current item of its data source: an image
// (nothing larger than 8192 x 8192 pixels is decoded), a PDF, a text file of
// up to 1 MB as plain text, else the file's icon, name and size; "No Preview"
// when there is no regular file at the item (a missing file, a folder, a
// symbolic link). It renders no markup and runs nothing. Main thread.
class PreviewPanel : public QWidget {
    Q_OBJECT

public:
    enum class Content { none, image, pdf, text, file, noPreview };

    // Made on first use, kept for the process.
    static PreviewPanel *shared();
    static bool sharedPreviewPanelExists();

    static constexpr int maximumImageSide = 8192;
    static constexpr qint64 maximumTextBytes = 1024 * 1024;

    PreviewPanelDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(PreviewPanelDataSource *dataSource);
    PreviewPanelController *controller() const { return m_controller; }

    // Hands control to controller (ending the previous one's), shows the
    // first item and brings the panel to the front as the active window.
    void makeKeyAndOrderFront(PreviewPanelController *controller);
    // Shows the data source's item at the current index again.
    void reloadData();
    // A controller that goes away while in control: its control ends.
    void controllerGone(PreviewPanelController *controller);

    Content content() const { return m_content; }
    QUrl currentItem() const { return m_item; }
    // What shows, for the content kinds: the image, the PDF view and its
    // document, the text, and the placeholder's name, size and icon labels.
    QLabel *imageLabel() const { return m_image; }
    QPdfView *pdfView() const { return m_pdfView; }
    QPdfDocument *pdfDocument() const { return m_pdf; }
    QPlainTextEdit *textView() const { return m_text; }
    QLabel *placeholderTitle() const { return m_placeholderTitle; }
    QLabel *placeholderDetail() const { return m_placeholderDetail; }
    QLabel *placeholderIcon() const { return m_placeholderIcon; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    PreviewPanel();
    void showItem(const QUrl &item);
    void clearContent();
    bool showImage(const QString &path);
    bool showPdf(const QString &path);
    bool showText(const QString &path, qint64 size);
    void showFile(const QString &path, qint64 size);
    void showNoPreview();
    void endControl();

    PreviewPanelDataSource *m_dataSource = nullptr;
    PreviewPanelController *m_controller = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_shown;
    Content m_content = Content::none;
    QUrl m_item;
    QLabel *m_image = nullptr;
    QPdfView *m_pdfView = nullptr;
    QPdfDocument *m_pdf = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_placeholderTitle = nullptr;
    QLabel *m_placeholderDetail = nullptr;
    QLabel *m_placeholderIcon = nullptr;
};

} // namespace orvanta::kit
