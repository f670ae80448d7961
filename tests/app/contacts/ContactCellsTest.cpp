// The contacts table's cells alone, offscreen: the group buttons' widths and
// places measured in their font, a press naming its group on the state bus,
// and what reuse leaves behind.
#include "contacts/ContactTableCells.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/Spinner.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"

#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>

namespace orvanta::test {
namespace {

ContactGroup namedGroup(const QString &id, const QString &name)
{
    ContactGroup group(name);
    group.id = id;
    return group;
}

class ToggleRecorder : public QObject, public CheckboxTableCellViewDelegate {
public:
    void checkBoxWasToggled(const std::optional<QString> &email, bool state) override
    {
        toggles.emplace_back(email, state);
    }
    std::vector<std::pair<std::optional<QString>, bool>> toggles;
};

} // namespace

TEST(ContactCellsTest, GroupButtonsAreTheirNamesWidthPlus36InOneLineAndAPressNamesItsGroup)
{
    StateStore &states = StateStore::sharedInstance();
    ContactFieldTableCellView cell(states);
    cell.resize(600, 60);
    cell.show();
    const std::vector<ContactGroup> groups { namedGroup("g1", "Customers"), namedGroup("g2", "Board of Porthaven"),
        namedGroup("g3", "Ivy") };
    cell.textField()->setFullText("left over");
    cell.showGroups(groups);
    EXPECT_TRUE(cell.textField()->fullText().isEmpty()) << "the buttons take the text's place";

    const QFontMetrics metrics(ContactFieldTableCellView::groupFont());
    const int t1 = metrics.horizontalAdvance("Customers");
    const int t2 = metrics.horizontalAdvance("Board of Porthaven");
    const int t3 = metrics.horizontalAdvance("Ivy");
    struct Expected {
        int x;
        int width;
    };
    const std::vector<Expected> expected { { 0, t1 + 36 }, { t1 + 39, t2 + 36 }, { t1 + t2 + 78, t3 + 36 } };
    ASSERT_EQ(cell.buttons().size(), 3u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        Button *button = cell.buttons()[i];
        EXPECT_EQ(button->geometry(), QRect(expected[i].x, 16, expected[i].width, 28));
        EXPECT_EQ(button->text(), groups[i].name);
        EXPECT_EQ(button->cornerRadius(), 14);
        EXPECT_EQ(button->font().weight(), QFont::DemiBold);
        EXPECT_EQ(button->font().pixelSize(), 12);
    }
    cell.resize(600, 80);
    EXPECT_EQ(cell.buttons()[1]->geometry().topLeft(), QPoint(t1 + 39, 26)) << "centred in the row it is given";

    std::vector<QString> named;
    const Disposable watching
        = Observable<StateStoreAction>(states)
              .observeOn(Scheduler::main())
              .subscribeNext([&](const StateStoreAction &action) {
                  if (const auto *selected = action.payload<StateStoreAction::ContactMenuItemSelected>();
                      selected && selected->group)
                      named.push_back(selected->group->id);
              });
    click(cell.buttons()[1]);
    EXPECT_EQ(named, std::vector<QString> { "g2" });

    // Reused for a row of other groups: only those.
    cell.prepareForReuse();
    EXPECT_TRUE(cell.buttons().empty());
    EXPECT_TRUE(cell.groups().empty());
    for (const Button *button : cell.findChildren<Button *>())
        EXPECT_FALSE(button->isVisible()) << "no button stays behind";
    cell.showGroups({ namedGroup("g9", "Suppliers") });
    ASSERT_EQ(cell.buttons().size(), 1u);
    EXPECT_EQ(cell.buttons()[0]->x(), 0);
    click(cell.buttons()[0]);
    watching.dispose();
    EXPECT_EQ(named, (std::vector<QString> { "g2", "g9" }));
    cell.groupButtonSelected(&cell);
    EXPECT_EQ(named.size(), 2u) << "a sender that is no button of the cell does nothing";

    cell.prepareForReuse();
    cell.showGroups({});
    EXPECT_TRUE(cell.buttons().empty());
    EXPECT_TRUE(cell.textField()->fullText().isEmpty());
}

TEST(ContactCellsTest, HundredsOfGroupsMakeOneClippedLine)
{
    ContactFieldTableCellView cell(StateStore::sharedInstance());
    cell.resize(400, 60);
    std::vector<ContactGroup> groups;
    for (int i = 0; i < 300; ++i)
        groups.push_back(namedGroup(QString::number(i), QStringLiteral("Group %1").arg(i)));
    cell.showGroups(groups);
    ASSERT_FALSE(cell.buttons().empty());
    EXPECT_LT(cell.buttons().size(), groups.size());
    EXPECT_EQ(cell.groups().size(), cell.buttons().size());
    for (Button *button : cell.buttons()) {
        EXPECT_EQ(button->y(), 16) << "never wrapped";
        EXPECT_LE(button->x(), ContactFieldTableCellView::longestLine);
    }
}

TEST(ContactCellsTest, TheCheckBoxTellsItsDelegateEveryToggleWithTheRowsAddress)
{
    CheckboxTableCellView cell;
    cell.resize(48, 60);
    cell.show();
    ToggleRecorder delegate;
    struct Row {
        const char *name;
        QString email;
    };
    for (const Row &row : { Row { "an address", "kim@x.io" }, Row { "an empty address", "" } }) {
        SCOPED_TRACE(row.name);
        delegate.toggles.clear();
        Contact contact = Contact::withEmail("kim@x.io");
        contact.email = row.email;
        cell.checkbox()->setChecked(false);
        cell.configure(contact, &delegate);
        click(cell.checkbox());
        click(cell.checkbox());
        ASSERT_EQ(delegate.toggles.size(), 2u);
        EXPECT_EQ(delegate.toggles[0], std::make_pair(std::optional<QString>(row.email), true));
        EXPECT_EQ(delegate.toggles[1], std::make_pair(std::optional<QString>(row.email), false));
    }
    auto gone = std::make_unique<ToggleRecorder>();
    cell.configure(Contact::withEmail("kim@x.io"), gone.get());
    gone.reset();
    click(cell.checkbox());
    EXPECT_EQ(delegate.toggles.size(), 2u) << "a delegate gone hears nothing and nothing breaks";
}

TEST(ContactCellsTest, AReusedAvatarForgetsItsPictureAndAReusedButtonCellIsIdle)
{
    ContactAvatarTableCellView avatar;
    Contact pictured = Contact::withEmail("kim@x.io");
    pictured.photoUrl = "http://127.0.0.1:1/img/avatar/1.png";
    avatar.configure(pictured);
    EXPECT_EQ(avatar.avatarView()->imageUrl(), pictured.photoUrl);
    avatar.avatarView()->setImage(QPixmap(36, 36));
    avatar.prepareForReuse();
    EXPECT_FALSE(avatar.avatarView()->imageUrl());
    EXPECT_FALSE(avatar.avatarView()->placeholderImage().isNull());
    EXPECT_EQ(avatar.avatarView()->image().cacheKey(), avatar.avatarView()->placeholderImage().cacheKey())
        << "the placeholder, not the picture of the row before";
    Contact withoutPicture = Contact::withEmail("ana@x.io");
    withoutPicture.photoUrl.reset();
    avatar.configure(withoutPicture);
    EXPECT_FALSE(avatar.avatarView()->imageUrl());

    struct Row {
        const char *name;
        std::function<void(ContactButtonTableCellView &)> after;
    };
    const std::vector<Row> rows {
        { "loading then done", [](ContactButtonTableCellView &cell) { cell.showLoading(false); } },
        { "reused while loading", [](ContactButtonTableCellView &cell) { cell.prepareForReuse(); } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ContactButtonTableCellView cell;
        cell.resize(56, 60);
        cell.show();
        int pressed = 0;
        cell.button()->setText("x");
        cell.setAction([&] { ++pressed; });
        cell.showLoading(true);
        EXPECT_TRUE(cell.button()->isHidden());
        EXPECT_TRUE(cell.progressIndicator()->isAnimating());
        row.after(cell);
        EXPECT_FALSE(cell.button()->isHidden());
        EXPECT_FALSE(cell.progressIndicator()->isAnimating());
        click(cell.button());
        EXPECT_EQ(pressed, cell.hasAction() ? 1 : 0);
    }
    ContactButtonTableCellView reused;
    reused.button()->setText("\U0001F512");
    reused.button()->setHoverTip(QStringLiteral("tip"));
    reused.setContactEmail("kim@x.io");
    reused.setAction([] {});
    reused.prepareForReuse();
    EXPECT_TRUE(reused.button()->text().isEmpty());
    EXPECT_FALSE(reused.button()->hoverTip());
    EXPECT_FALSE(reused.hasAction());
    EXPECT_TRUE(reused.contactEmail().isEmpty());
    reused.buttonPressed(); // no action: nothing happens
}

} // namespace orvanta::test
