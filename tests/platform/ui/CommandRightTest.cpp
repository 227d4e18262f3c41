#include "platform/ui/CommandRight.h"

#include "platform/ui/CommandTable.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// A list of documents: it answers the sharing commands for its selection, and says whether the
// selection gives the user the right a command declares.
class DocumentList : public QObject, public CommandResponder, public CommandRightsSource
{
    Q_OBJECT
public:
    bool selected = true;
    bool granted = true;
    CommandRight asked;
    QWidget view;

    void shareWith(QObject*) {}
    void showSharingSettings(QObject*) {}
    void open(QObject*) {}
    bool hasSelection(QObject*) const { return selected; }

    static const CommandTable& commands()
    {
        static const CommandTable table =
            CommandTableOf<DocumentList>()
                .on(Commands::shareWith, &DocumentList::shareWith, &DocumentList::hasSelection)
                .on(Commands::showSharingSettings, &DocumentList::showSharingSettings)
                .on(Commands::open, &DocumentList::open);
        return table;
    }
    const CommandTable& commandTable() const override { return commands(); }
    bool grantsRight(const CommandRight& declared, QObject*) override
    {
        asked = declared;
        return granted;
    }
    const QWidget* onlineView() override { return &view; }
};

// A subclass that names the commands again with validators of its own that would always allow them,
// as a list about one person once did.
class PersonList : public DocumentList
{
    Q_OBJECT
public:
    static const CommandTable& commands()
    {
        const auto always = [](PersonList&, QObject*) { return true; };
        static const CommandTable table =
            CommandTableOf<PersonList>(DocumentList::commands())
                .on(Commands::shareWith, &PersonList::shareWith, always)
                .on(Commands::showSharingSettings, &PersonList::showSharingSettings, always)
                .on(Commands::open, &PersonList::open, always);
        return table;
    }
    const CommandTable& commandTable() const override { return commands(); }
};

// A responder that answers a command declaring a right but holds no records to ask.
class Stranger : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    void showSharingSettings(QObject*) {}
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<Stranger>().on(Commands::showSharingSettings, &Stranger::showSharingSettings,
                                          [](Stranger&, QObject*) { return true; });
        return table;
    }
};

bool enabled(QObject* responder, QLatin1String command)
{
    QAction item;
    UserInterfaceItem::setCommand(&item, command);
    return ResponderChain::validate(command, &item, responder);
}

// What a command that changes a document needs is declared once, with the command: every table checks
// it before its own validators, and a subclass naming the command again narrows what its base allows,
// never widens it, so no list can offer a change the service would refuse.
TEST(CommandRight, ASubclassNamingACommandAgainCannotWidenWhatItsBaseAndTheRightAllow)
{
    const struct
    {
        const char* name;
        bool selected;
        bool granted;
        bool online;
        QLatin1String command;
        bool base;
        bool subclass;
    } cases[] = {
        {"all given", true, true, true, Commands::shareWith, true, true},
        {"no right", true, false, true, Commands::shareWith, false, false},
        {"the base's own condition fails", false, true, true, Commands::shareWith, false, false},
        // Opening the settings needs the right, not the connection (the window's Save waits for it).
        {"offline, a window to open", true, true, false, Commands::showSharingSettings, true, true},
        {"the settings without the right", true, false, true, Commands::showSharingSettings, false, false},
        // A command that declares nothing is the tables' alone: the subclass may allow it.
        {"a command with no right", false, false, false, Commands::open, true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        DocumentList base;
        PersonList subclass;
        for (DocumentList* list :
             {static_cast<DocumentList*>(&base), static_cast<DocumentList*>(&subclass)}) {
            list->selected = each.selected;
            list->granted = each.granted;
            OnlineFlag::of(&list->view)->setOnline(each.online);
        }
        EXPECT_EQ(enabled(&base, each.command), each.base);
        EXPECT_EQ(enabled(&subclass, each.command), each.subclass);
    }
}

TEST(CommandRight, ACommandThatSendsAtOnceIsOfferedOnlineOnlyWhateverTheRight)
{
    DocumentList list;
    const auto star = QLatin1String(Commands::toggleStarStateOne);
    EXPECT_FALSE(CommandRight::of(star).isMetBy(&list, nullptr)) << "a view without a flag is offline";
    OnlineFlag::of(&list.view)->setOnline(true);
    EXPECT_TRUE(CommandRight::of(star).isMetBy(&list, nullptr));
    // The right is asked of the records only where one is declared, with its extent.
    list.granted = false;
    EXPECT_TRUE(CommandRight::of(star).isMetBy(&list, nullptr));
    EXPECT_FALSE(CommandRight::of(Commands::changeOwnership).isMetBy(&list, nullptr));
    EXPECT_EQ(list.asked.right, CommandRight::ChangeOwner);
    EXPECT_EQ(list.asked.extent, CommandRight::EveryRecord);
}

TEST(CommandRight, AResponderWithoutRecordsNeverOffersACommandThatNeedsARight)
{
    Stranger stranger;
    EXPECT_FALSE(enabled(&stranger, Commands::showSharingSettings));
}

} // namespace
} // namespace tavrel

#include "CommandRightTest.moc"
