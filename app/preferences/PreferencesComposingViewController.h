#pragma once

#include "kit/ViewController.h"

#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <optional>

class QCheckBox;
class QColorDialog;
class QComboBox;

namespace orvanta {

class Button;
class UserStore;

// The Composing pane: the font family, size and colour of new messages and
// whether link previews are made. Each time it appears it shows the signed-in
// user's settings (nobody signed in, or no settings: the controls keep what
// they show); a family, size or checkbox choice is stored at once, a colour
// once the colour panel has reported none newer for a second. Filling writes
// nothing. Main thread only.
//
// The colour well is a swatch that opens a colour panel (a non-modal dialog);
// the panel's every change is the well's report. A report still waiting when
// the pane goes is not stored.
class PreferencesComposingViewController : public ViewController {
public:
    explicit PreferencesComposingViewController(UserStore &users);
    ~PreferencesComposingViewController() override;

    static constexpr double colorDebounceSeconds = 1.0;
    static constexpr double fontMenuPointSize = 14.0;

    QComboBox *fontPopUpButton();
    QComboBox *fontSizePopUpButton();
    Button *fontColorWell();
    QCheckBox *linkPreviewsCheckbox();

    // The well's colour, as shown on its swatch.
    QColor fontColor() const { return m_fontColor; }
    // Shows the colour on the swatch (and the open panel) without a report.
    void setFontColor(const QColor &color);
    // Opens the colour panel on the well's colour; null while closed.
    void activateColorWell();
    void deactivateColorWell();
    QColorDialog *colorPanel() const;

    void viewDidAppear() override;

    // The controls' actions.
    void fontPopUpButtonPressed(QComboBox *sender);
    void fontSizePopUpButtonPressed(QComboBox *sender);
    void linkPreviewsCheckboxValueChanged(QCheckBox *sender);
    // The well's report: acts only when the sender is the well's panel.
    void changeColor(QObject *sender);

    // The title the menu shows for a stored CSS family list: its first
    // family without quotes.
    static QString familyTitle(const QString &family);
    // A size title as a whole number: an optional sign, then digits.
    static std::optional<qint64> sizeFromTitle(const QString &title);

protected:
    void viewDidLoad() override;

private:
    void buildFontMenu();
    void subscribeColorWriter();

    UserStore &m_users;
    PublishSubject<QString> m_colorWellStream;
    CompositeDisposable m_forever;
    QComboBox *m_font = nullptr;
    QComboBox *m_size = nullptr;
    Button *m_colorWell = nullptr;
    QCheckBox *m_linkPreviews = nullptr;
    QPointer<QColorDialog> m_colorPanel;
    QColor m_fontColor = Qt::black;
};

} // namespace orvanta
