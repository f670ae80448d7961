/*
 * Builds the row of network buttons, shows those a contact has profiles for and opens the chosen
 * profile. create() assembles the panes in table order and then calls awakeFromNib(), which maps
 * each network to its pane by position. configure() runs once per contact: it sets the row's
 * height, the visible panes and the addresses in m_socialURLs. A click goes through the network's
 * own slot to press(), which looks the address up at that moment, so the connections can stay
 * while contacts change.
 */
#include "contacts/SocialButtonView.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "kit/OpenURL.h"

#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"

#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace orvanta {

namespace {

// The networks with a pane, in pane order from 1, and their "network" value
// in the usage event.
struct SocialNetworkPane {
    SocialMediaNetwork network;
    const char *eventName;
};
// The order ties two places together: create() adds panes in it and awakeFromNib() reads pane
// index + 1. LinkedIn, at index 2, is therefore pane 3; a spacer takes pane 0.
constexpr std::array<SocialNetworkPane, 4> socialNetworkPanes { {
    { SocialMediaNetwork::facebook, "facebook" },
    { SocialMediaNetwork::twitter, "twitter" },
    { SocialMediaNetwork::linkedIn, "linkedIn" },
    { SocialMediaNetwork::angelList, "angelList" },
} };

constexpr float socialSpacerPriority = SplitView::defaultHoldingPriority;
constexpr float socialButtonPriority = 500;

QWidget *makeSocialSpacer(QWidget *parent)
{
    auto *spacer = new QWidget(parent);
    spacer->setMinimumWidth(0);
    return spacer;
}

// A pane holding one button titled with the network's name, as small as its
// title allows so that all four fit the card.
QWidget *makeSocialButtonPane(QWidget *parent, SocialMediaNetwork network)
{
    auto *pane = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(1, 0, 1, 0);
    auto *button = new Button(name(network), pane);
    button->setAccessibleName(name(network));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    button->setFlat(true);
    button->setShowHover(true);
    button->setCornerRadius(3);
    button->setBorderWidth(1);
    button->setBorderColor(ColorPalette::blue());
    button->setTitleTextColor(ColorPalette::blue());
    button->setFixedSize(QFontMetrics(font).horizontalAdvance(name(network)) + 10, 22);
    layout->addWidget(button, 0, Qt::AlignCenter);
    // The 2 makes room for the layout's side margins of 1 each: a title 40 wide gives a button of
    // 50 and a pane of 52.
    pane->setFixedWidth(button->width() + 2);
    return pane;
}

Button *firstSocialButton(const QWidget *pane)
{
    for (QObject *child : pane->children()) {
        // Only direct children are looked at, and the pane's layout, also a child, is passed over
        // as it is no widget. The first button found decides: if it is not a Button the result is
        // null.
        if (auto *widget = qobject_cast<QWidget *>(child); widget && qobject_cast<QAbstractButton *>(widget))
            return dynamic_cast<Button *>(widget);
    }
    return nullptr;
}

} // namespace

SocialButtonView::SocialButtonView(Analytics &analytics, QWidget *parent)
    : SplitView(Qt::Horizontal, parent)
    , m_analytics(analytics)
{
}

SocialButtonView *SocialButtonView::create(Analytics &analytics, int height, QWidget *parent)
{
    auto *view = new SocialButtonView(analytics, parent);
    view->setDividerWidth(0);
    view->addWidget(makeSocialSpacer(view));
    for (const SocialNetworkPane &shown : socialNetworkPanes)
        view->addWidget(makeSocialButtonPane(view, shown.network));
    view->addWidget(makeSocialSpacer(view));
    // The spacers take the width the buttons leave, half each.
    for (int pane = 0; pane < view->count(); ++pane) {
        const bool spacer = pane == 0 || pane == view->count() - 1;
        view->setHoldingPriority(pane, spacer ? socialSpacerPriority : socialButtonPriority);
    }
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Must come before awakeFromNib(), which takes the current height as the expanded one.
    view->resize(view->width(), height);
    view->awakeFromNib();
    return view;
}

void SocialButtonView::awakeFromNib()
{
    setDelegate(this);
    // create() gives six panes, the networks at 1 to 4. With four panes or fewer the map stays
    // empty, so button() returns null and configure() has no pane to show.
    if (count() > 4) {
        for (std::size_t index = 0; index < socialNetworkPanes.size(); ++index)
            m_socialViews[socialNetworkPanes[index].network] = widget(int(index) + 1);
    }
    // Read before collapsing, since setExpanded(false) resizes the view to height 0.
    m_defaultHeight = height();
    setExpanded(false);
}

Button *SocialButtonView::button(SocialMediaNetwork network) const
{
    const auto found = m_socialViews.find(network);
    if (found == m_socialViews.end() || !found->second)
        return nullptr;
    return firstSocialButton(found->second);
}

void SocialButtonView::configure(const QList<SocialMedia> &socialMedia)
{
    m_socialURLs.clear();
    if (socialMedia.isEmpty()) {
        setExpanded(false);
        return;
    }
    setExpanded(true);
    // Every pane is hidden first, so a network only the previous contact had does not stay
    // visible.
    for (const auto &[network, view] : m_socialViews) {
        if (view)
            view->setHidden(true);
    }
    for (const SocialMedia &profile : socialMedia) {
        const auto found = m_socialViews.find(profile.network);
        if (found == m_socialViews.end() || !found->second)
            continue;
        // Shown before the address is checked: a profile without a usable address keeps its
        // button, and press() then finds no entry and returns.
        found->second->setHidden(false);
        Button *shownButton = firstSocialButton(found->second);
        if (!shownButton || !profile.url)
            continue;
        const QUrl url(*profile.url, QUrl::StrictMode);
        // Text such as "name/page" parses as a valid relative URL with an empty scheme, so
        // validity alone is not enough.
        if (!url.isValid() || url.scheme().isEmpty())
            continue;
        // With two profiles of one network the later usable address wins; a later unusable one
        // leaves the earlier in place.
        m_socialURLs[profile.network] = url;
        connectAction(profile.network, shownButton);
    }
}

void SocialButtonView::connectAction(SocialMediaNetwork network, Button *button)
{
    // configure() comes here again for each contact. A second connection would make one click run
    // the action twice.
    if (m_actions.count(network))
        return;
    void (SocialButtonView::*action)() = nullptr;
    switch (network) {
    case SocialMediaNetwork::facebook:
        action = &SocialButtonView::facebookButtonPressed;
        break;
    case SocialMediaNetwork::twitter:
        action = &SocialButtonView::twitterButtonPressed;
        break;
    case SocialMediaNetwork::linkedIn:
        action = &SocialButtonView::linkedInButtonPressed;
        break;
    case SocialMediaNetwork::angelList:
        action = &SocialButtonView::angelListButtonPressed;
        break;
    // These networks have no entry in the pane table, so they get no action and leave no record in
    // m_actions.
    case SocialMediaNetwork::instagram:
    case SocialMediaNetwork::crunchbase:
    case SocialMediaNetwork::unknown:
        return;
    }
    m_actions[network] = QObject::connect(button, &QPushButton::clicked, this, action);
}

void SocialButtonView::setExpanded(bool expanded)
{
    // The cast drops any fraction, so a default height of 40.5 expands to 40. With a default below
    // 1 the view counts as collapsed even when expanded.
    m_heightConstant = expanded ? int(m_defaultHeight) : 0;
    updateGeometry();
    // Outside a layout too.
    resize(width(), m_heightConstant);
}

QSize SocialButtonView::sizeHint() const
{
    // The constant is -1 until setExpanded() first runs, and a negative height would mean no hint
    // at all to Qt, so it is raised to 0.
    return QSize(SplitView::sizeHint().width(), std::max(0, m_heightConstant));
}

QSize SocialButtonView::minimumSizeHint() const
{
    // The minimum height equals the hinted one, so a layout respecting it does not squeeze an
    // expanded row, while the width may shrink to 0.
    return QSize(0, std::max(0, m_heightConstant));
}

void SocialButtonView::facebookButtonPressed()
{
    press(SocialMediaNetwork::facebook);
}

void SocialButtonView::twitterButtonPressed()
{
    press(SocialMediaNetwork::twitter);
}

void SocialButtonView::linkedInButtonPressed()
{
    press(SocialMediaNetwork::linkedIn);
}

void SocialButtonView::angelListButtonPressed()
{
    press(SocialMediaNetwork::angelList);
}

void SocialButtonView::press(SocialMediaNetwork network)
{
    const auto found = m_socialURLs.find(network);
    if (found == m_socialURLs.end())
        return;
    const auto shown = std::find_if(socialNetworkPanes.begin(), socialNetworkPanes.end(),
        [network](const SocialNetworkPane &each) { return each.network == network; });
    if (shown == socialNetworkPanes.end())
        return;
    // A copy, so the address holds through the calls below even if m_socialURLs changes meanwhile.
    const QUrl url = found->second;
    // Recorded before the opening is tried, so a press whose address is then refused counts as
    // well.
    m_analytics.track(AnalyticsEvent::ContactSocial,
        QVariantMap { { QStringLiteral("network"), QString::fromLatin1(shown->eventName) } });
    // Only the scheme is logged, which tells why the address was refused without writing the
    // contact's profile to the log.
    if (!openURLWithBackgroundOption(url))
        qCInfo(systemLog).noquote() << "contact card: a social profile not of the web or mail was not opened, scheme"
                                    << url.scheme();
}

} // namespace orvanta
