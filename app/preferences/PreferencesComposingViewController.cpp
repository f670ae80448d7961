/*
 * Builds the Composing pane and moves its settings both ways. viewDidLoad creates the controls
 * with default selections and connects them; viewDidAppear then shows the signed-in user's stored
 * values. Font, size and link previews are stored directly by their handlers. A colour takes a
 * longer path: the panel's change updates the swatch at once, then goes through changeColor into a
 * debounced stream that stores it. Code that sets the panel's colour must block its signals, or
 * the colour would enter that stream.
 */
#include "preferences/PreferencesComposingViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/HexColor.h"
#include "preferences/PreferencesForm.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/WebSafeFonts.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The one-backslash text of a setting left at the default.
const QString unsetMarker = QStringLiteral("\\");
// Has to equal a title in WebSafeFonts, since viewDidLoad finds the initial entry by this text.
const QString defaultFontTitle = QStringLiteral("Default");

} // namespace

PreferencesComposingViewController::PreferencesComposingViewController(UserStore &users)
    : m_users(users)
{
}

// The panel is a child of the pane's window, not of this controller, so it has to be deleted here.
// If the window went first and took the panel along, the pointer is already null.
PreferencesComposingViewController::~PreferencesComposingViewController()
{
    m_forever.dispose();
    if (m_colorPanel)
        delete m_colorPanel.data();
}

// view() loads the pane if needed, which creates the control; the accessors below do the same.
QComboBox *PreferencesComposingViewController::fontPopUpButton()
{
    view();
    return m_font;
}

QComboBox *PreferencesComposingViewController::fontSizePopUpButton()
{
    view();
    return m_size;
}

Button *PreferencesComposingViewController::fontColorWell()
{
    view();
    return m_colorWell;
}

QCheckBox *PreferencesComposingViewController::linkPreviewsCheckbox()
{
    view();
    return m_linkPreviews;
}

void PreferencesComposingViewController::viewDidLoad()
{
    QWidget *root = view();
    QVBoxLayout *layout = preferencesPaneColumn(root, QStringLiteral("Composing"), 32, 32, 10);

    QGridLayout *grid = preferencesFormGrid(10, 1);
    const auto label = [](const QString &text) {
        auto *made = new QLabel(text);
        made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return made;
    };
    m_font = new QComboBox;
    m_font->setMaxVisibleItems(16);
    grid->addWidget(label(QStringLiteral("Font:")), 0, 0);
    grid->addWidget(m_font, 0, 1, Qt::AlignLeft);
    m_size = new QComboBox;
    // The blank entry means no chosen size: sizeFromTitle finds no number in it, so picking it
    // stores 0.
    m_size->addItem(QString());
    for (const int size : { 9, 10, 11, 12, 13, 14, 16, 18, 20, 24 })
        m_size->addItem(QString::number(size));
    m_size->setMinimumWidth(80);
    grid->addWidget(label(QStringLiteral("Size:")), 1, 0);
    grid->addWidget(m_size, 1, 1, Qt::AlignLeft);
    m_colorWell = new Button;
    m_colorWell->setFixedSize(44, 24);
    m_colorWell->setCornerRadius(3);
    m_colorWell->setBorderWidth(1);
    m_colorWell->setBorderColor(ColorPalette::paleGray());
    m_colorWell->setBackgroundColor(m_fontColor);
    m_colorWell->setAccessibleName(QStringLiteral("Font colour"));
    grid->addWidget(label(QStringLiteral("Colour:")), 2, 0);
    grid->addWidget(m_colorWell, 2, 1, Qt::AlignLeft);
    m_linkPreviews = new QCheckBox(QStringLiteral("Show previews of links in messages"));
    m_linkPreviews->setChecked(true);
    grid->addWidget(m_linkPreviews, 3, 1, Qt::AlignLeft);
    layout->addLayout(grid);
    layout->addStretch();

    // The menu must be filled before the default title can be found in it.
    buildFontMenu();
    m_font->setCurrentIndex(m_font->findText(defaultFontTitle));
    m_size->setCurrentIndex(m_size->findText(QString()));

    // Activations and clicks only: filling the controls stores nothing.
    QObject::connect(m_font, &QComboBox::activated, this, [this] { fontPopUpButtonPressed(m_font); });
    QObject::connect(m_size, &QComboBox::activated, this, [this] { fontSizePopUpButtonPressed(m_size); });
    QObject::connect(
        m_linkPreviews, &QCheckBox::clicked, this, [this] { linkPreviewsCheckboxValueChanged(m_linkPreviews); });
    QObject::connect(m_colorWell, &Button::clicked, this, [this] { activateColorWell(); });
    subscribeColorWriter();
}

// The map's keys become the titles, in the map's sorted order. The values are what gets stored,
// and fontPopUpButtonPressed looks them up by title.
void PreferencesComposingViewController::buildFontMenu()
{
    m_font->clear();
    const QMap<QString, QString> &fonts = WebSafeFonts();
    for (auto font = fonts.keyBegin(); font != fonts.keyEnd(); ++font) {
        m_font->addItem(*font);
        // Each family in its own face where this computer has it.
        if (*font != defaultFontTitle && QFontDatabase::hasFamily(*font)) {
            QFont face(*font);
            face.setPointSizeF(fontMenuPointSize);
            // The last index is the entry just added.
            m_font->setItemData(m_font->count() - 1, face, Qt::FontRole);
        }
    }
}

// Dragging in the panel produces a run of colours; the debounce lets through the last one once
// they pause for colorDebounceSeconds. Call this once per pane, as a second subscription would
// store each colour twice.
void PreferencesComposingViewController::subscribeColorWriter()
{
    m_forever.add(m_colorWellStream.asObservable()
                      .debounce(durationFromSeconds(colorDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([](const QString &color) { Preferences::setComposeFontColor(color); }));
}

// Shows a colour without storing it: the swatch and an existing panel are updated with the panel's
// signals blocked. If there is no panel yet, activateColorWell gives it m_fontColor when it opens.
void PreferencesComposingViewController::setFontColor(const QColor &color)
{
    view();
    m_fontColor = color;
    m_colorWell->setBackgroundColor(color);
    if (m_colorPanel) {
        const QSignalBlocker quiet(m_colorPanel.data());
        m_colorPanel->setCurrentColor(color);
    }
}

void PreferencesComposingViewController::activateColorWell()
{
    view();
    if (!m_colorPanel) {
        // A window of its own over the pane's, going with it.
        m_colorPanel = new QColorDialog(view()->window());
        // With no OK or Cancel button, a colour applies as soon as it is selected.
        m_colorPanel->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        m_colorPanel->setWindowTitle(QStringLiteral("Colours"));
        // The pane stays usable while the panel is open.
        m_colorPanel->setModal(false);
        QObject::connect(m_colorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor &color) {
            m_fontColor = color;
            m_colorWell->setBackgroundColor(color);
            changeColor(m_colorPanel);
        });
    }
    {
        // Opening the panel must not count as choosing a colour, so its starting colour is set
        // silently.
        const QSignalBlocker quiet(m_colorPanel.data());
        m_colorPanel->setCurrentColor(m_fontColor);
    }
    m_colorPanel->show();
    m_colorPanel->raise();
}

QColorDialog *PreferencesComposingViewController::colorPanel() const
{
    return m_colorPanel.data();
}

// Closing only hides the panel, which is kept for the next activation.
void PreferencesComposingViewController::deactivateColorWell()
{
    if (m_colorPanel)
        m_colorPanel->close();
}

// Accepts the pane's own panel as sender and nothing else, which also rules out null before the
// panel is read.
void PreferencesComposingViewController::changeColor(QObject *sender)
{
    if (!sender || sender != m_colorPanel.data())
        return;
    // A grey or other colour without red, green and blue still has them.
    m_colorWellStream.onNext(hex(m_colorPanel->currentColor().toRgb()));
}

// Gets the menu title from a stored family list by taking the first name and removing single
// quotes: 'Courier New', Courier, monospace gives Courier New. Text without a comma is used whole.
QString PreferencesComposingViewController::familyTitle(const QString &family)
{
    QString first = family.section(QLatin1Char(','), 0, 0);
    first.remove(QLatin1Char('\''));
    return first;
}

// The pattern admits an optional sign and digits, and so refuses the surrounding spaces that
// toLongLong would accept. Digits too many for 64 bits match the pattern but fail the conversion,
// and also give none.
std::optional<qint64> PreferencesComposingViewController::sizeFromTitle(const QString &title)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(title).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 size = title.toLongLong(&ok);
    return ok ? std::optional<qint64>(size) : std::nullopt;
}

void PreferencesComposingViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    view();
    // A panel left open from an earlier visit is closed before the stored values are shown.
    deactivateColorWell();
    const std::shared_ptr<User> user = m_users.currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (!preferences)
        return;
    const Preferences::Settings settings = preferences->settings();
    if (settings.composeFontFamily != unsetMarker) {
        // A first name that is no title (another client's) leaves the
        // selection as it is.
        const int index = m_font->findText(familyTitle(settings.composeFontFamily), Qt::MatchExactly);
        if (index >= 0)
            m_font->setCurrentIndex(index);
    }
    if (settings.composeFontColor != unsetMarker) {
        setFontColor(colorWithRgba(settings.composeFontColor));
        deactivateColorWell();
    }
    // 0 stands for no chosen size. A stored size that is not in the menu, such as 15, leaves the
    // selection as it is.
    if (settings.composeFontSize != 0) {
        const int index = m_size->findText(QString::number(settings.composeFontSize), Qt::MatchExactly);
        if (index >= 0)
            m_size->setCurrentIndex(index);
    }
    // The setting is stored in the opposite sense to the box: disabled previews mean an unticked
    // box. setChecked does not emit clicked, so nothing is written back.
    m_linkPreviews->setChecked(!settings.disableLinkPreviews);
}

void PreferencesComposingViewController::fontPopUpButtonPressed(QComboBox *sender)
{
    if (!sender || sender->currentIndex() < 0)
        return;
    const QMap<QString, QString> &fonts = WebSafeFonts();
    // The box holds titles, but the setting needs the family list behind the title. A title that
    // is not in the map stores nothing.
    const auto found = fonts.constFind(sender->currentText());
    if (found != fonts.constEnd())
        Preferences::setComposeFontFamily(found.value());
}

// A null sender, a box without a selection and the blank entry all store 0, the value
// viewDidAppear reads as no chosen size.
void PreferencesComposingViewController::fontSizePopUpButtonPressed(QComboBox *sender)
{
    const std::optional<qint64> size
        = sender && sender->currentIndex() >= 0 ? sizeFromTitle(sender->currentText()) : std::nullopt;
    Preferences::setComposeFontSize(size.value_or(0));
}

void PreferencesComposingViewController::linkPreviewsCheckboxValueChanged(QCheckBox *sender)
{
    if (sender)
        Preferences::enableLinkPreviews(sender->checkState() == Qt::Checked);
}

} // namespace orvanta
