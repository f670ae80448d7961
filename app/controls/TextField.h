#pragma once

#include <QColor>
#include <QSize>
#include <QTextEdit>

#include <optional>
#include <utility>

namespace orvanta {

// The application's text input. It knows whether the user is editing it
// (from the first change the user makes until focus leaves, Return or Tab),
// and a wrapping field asks layout for a height that follows its text: never
// below minHeight, with bottomSpace under the text, and no taller once the
// text passes heightLimit (it grows again only after shrinking below it).
// A field that does not wrap, or wraps in single-line mode, has the height of
// one line.
class TextField : public QTextEdit {
    Q_OBJECT
    Q_PROPERTY(QColor insertionPointColor READ insertionPointColor WRITE setInsertionPointColor)
    Q_PROPERTY(QColor placeholderTextColor READ placeholderTextColor WRITE setPlaceholderTextColor)
    Q_PROPERTY(double bottomSpace READ bottomSpace)
    Q_PROPERTY(bool isEditing READ isEditing)

public:
    explicit TextField(QWidget *parent = nullptr);

    QColor insertionPointColor() const { return m_insertionPointColor; }
    void setInsertionPointColor(const QColor &color) { m_insertionPointColor = color; }
    // Kept, but the placeholder shows in white at half opacity unless the
    // field paints its placeholder in this colour.
    QColor placeholderTextColor() const { return m_placeholderTextColor; }
    void setPlaceholderTextColor(const QColor &color);
    bool paintsPlaceholderTextColor() const { return m_paintsPlaceholderColor; }
    void setPaintsPlaceholderTextColor(bool paints);

    std::optional<double> minHeight() const { return m_minHeight; }
    void setMinHeight(std::optional<double> height) { m_minHeight = height; }
    double bottomSpace() const { return m_bottomSpace; }
    std::optional<double> heightLimit() const { return m_heightLimit; }
    void setHeightLimit(std::optional<double> limit) { m_heightLimit = limit; }
    std::optional<QSize> lastSize() const { return m_lastSize; }
    bool isEditing() const { return m_editing; }

    bool wraps() const { return m_wraps; }
    void setWraps(bool wraps);
    bool usesSingleLineMode() const { return m_singleLine; }
    void setUsesSingleLineMode(bool singleLine);
    bool isMultiline() const { return m_wraps && !m_singleLine; }

    // As a field loaded from a layout file: its current height becomes the
    // minimum.
    void awakeFromNib() { m_minHeight = height(); }

    // A wrapping field measures its laid-out text only on screen, once per
    // text revision and width.
    QSize sizeHint() const override;
    // The height the whole text takes laid out at width w (the field's own
    // width included its frame): never below minHeight, never above
    // heightLimit; one line for a field that does not wrap. Layouts do not
    // ask it (the field has no height-for-width policy).
    int heightForWidth(int w) const override;

Q_SIGNALS:
    void editingBegan();
    void editingEnded();
    // The user changed the text: typing, a paste or drop, the input method,
    // the context menu. Text set by code emits nothing.
    void textEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void userChanged();
    void endEditing();
    QSize platformSize() const;
    void applyWrapping();

    QColor m_insertionPointColor;
    QColor m_placeholderTextColor;
    std::optional<double> m_minHeight = 18;
    double m_bottomSpace = 0;
    std::optional<double> m_heightLimit;
    mutable std::optional<QSize> m_lastSize;
    mutable std::pair<int, int> m_measured { -1, -1 }; // text revision and width of m_lastSize
    bool m_userInput = false;
    bool m_editing = false;
    bool m_wraps = false;
    bool m_singleLine = false;
    bool m_paintsPlaceholderColor = false;
};

} // namespace orvanta
