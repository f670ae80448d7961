#pragma once

#include "controls/SplitView.h"

#include "User/SocialMedia.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <map>

namespace orvanta {

class Analytics;
class Button;

// The contact card's row of social buttons: Facebook, Twitter, LinkedIn and
// AngelList, each a Button titled with the network's name in a pane of a
// horizontal split view (pane 0 and the last pane are spacers). configure()
// shows the buttons of the networks in a contact's profiles and collapses
// the view to height 0 for an empty list; any other network shows nothing.
//
// A button opens the profile's address when it parsed (QUrl StrictMode,
// valid, with a scheme): "Contact Social Pressed" is recorded with its
// "network" ("facebook", "twitter", "linkedIn", "angelList"), then the address
// goes to openURLWithBackgroundOption, which opens only http, https and
// mailto. An address that did not parse shows its button and opens nothing;
// configure() first forgets every address, so a button never opens an
// earlier contact's.
//
// The height constraint is the view's size hint, defaultHeight expanded or 0,
// under a fixed vertical policy (a fixed height would not hold: the splitter
// sets its own maximum size from its panes'); defaultHeight is the height the
// view is built with. A new view is collapsed. Main thread only; the
// analytics worker must outlive the view.
class SocialButtonView : public SplitView, public SplitViewDelegate {
public:
    static constexpr int builtHeight = 40;

    static SocialButtonView *create(Analytics &analytics, int height = builtHeight, QWidget *parent = nullptr);

    // The pane holding each network's button.
    const std::map<SocialMediaNetwork, QPointer<QWidget>> &socialViews() const { return m_socialViews; }
    // The address each network's button opens.
    const std::map<SocialMediaNetwork, QUrl> &socialURLs() const { return m_socialURLs; }
    // The network's button; null for a network without a pane.
    Button *button(SocialMediaNetwork network) const;

    // True while the height constraint is 0.
    bool collapsed() const { return m_heightConstant == 0; }
    double defaultHeight() const { return m_defaultHeight; }
    void setDefaultHeight(double height) { m_defaultHeight = height; }

    void configure(const QList<SocialMedia> &socialMedia);
    // Sets the height constraint to defaultHeight (true) or 0.
    void setExpanded(bool expanded);

    // The buttons' actions: nothing without an address for the network.
    void facebookButtonPressed();
    void twitterButtonPressed();
    void linkedInButtonPressed();
    void angelListButtonPressed();

    // The height is the constraint's; the width the card's.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Never draggable.
    void splitViewDidFinishDraggingDivider(SplitView *) override { }
    bool canDragDivider(SplitView *, int) override { return false; }

protected:
    SocialButtonView(Analytics &analytics, QWidget *parent);
    // The networks' panes recorded (with more than four panes), defaultHeight
    // taken from the built height, collapsed.
    void awakeFromNib();

private:
    void press(SocialMediaNetwork network);
    // Points the network's button at its action, once.
    void connectAction(SocialMediaNetwork network, Button *button);

    Analytics &m_analytics;
    std::map<SocialMediaNetwork, QPointer<QWidget>> m_socialViews;
    std::map<SocialMediaNetwork, QUrl> m_socialURLs;
    std::map<SocialMediaNetwork, QMetaObject::Connection> m_actions;
    double m_defaultHeight = builtHeight;
    // The fixed height's constant; -1 before the first.
    int m_heightConstant = -1;
};

} // namespace orvanta
