/*
 * Drives the filtering view controllers with a recording list wrapped inside them. It checks the
 * sort pull-down and its mirror in a window menu, the sort kept in settings from one controller to
 * the next, and that search text, navigation and install hooks reach the wrapped list. It also
 * covers the folder variant's reactivate, share, delete and find handling. RecordingList logs each
 * hook and command it receives into heard, and answers share and delete validation from allows.
 * ThreeSorts supplies three sort entries, two of them with equal sorts. The checks helper
 * validates each entry that carries a descriptor and turns its checked state into a string of x
 * and - marks.
 */
#include "chrome/TQFilteringViewController.h"
#include "chrome/TQFolderFilteringViewController.h"
#include "controls/BasicPopUpButton.h"
#include "platform/system/Settings.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/TempHome.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Adds nothing to test::TempHomeTest; it exists so the tests here can use TEST_F with that base's
// setup.
class FilteringViewTest : public test::TempHomeTest
{
};

// The wrapped list: notes what reaches it.
class RecordingList : public TQViewController
{
public:
    // Hook and command names in arrival order; tests compare it to exact lists, so each override
    // appends one name per call.
    QStringList heard;
    // The verdict for both share and deleteEntity validation; the folder test flips it to see that
    // the list's answer decides.
    bool allows = true;
    void viewDidInstall() override
    {
        // Keeps the base class's install behaviour and then records, so the list still acts as a
        // controller while logging.
        TQViewController::viewDidInstall();
        heard << "install";
    }
    void viewWillUninstall() override { heard << "willUninstall"; }
    void viewDidUninstall() override
    {
        TQViewController::viewDidUninstall();
        heard << "didUninstall";
    }
    void reactivate() override { heard << "reactivate"; }
    void share(QObject*) override { heard << "share"; }
    void deleteEntity(QObject*) override { heard << "delete"; }
    static const CommandTable& commands()
    {
        // Both commands are enabled exactly when allows is true, read at validation time from the
        // list passed in rather than from a capture.
        const auto allowed = [](RecordingList& list, QObject*) { return list.allows; };
        // Built once from the base table plus the two commands; being static, it is shared by
        // every RecordingList, which is why the predicate reads the list it is handed.
        static const CommandTable table = CommandTableOf<RecordingList>(TQViewController::commands())
                                              .also(Commands::share, allowed)
                                              .also(Commands::deleteEntity, allowed);
        return table;
    }
    // Returns the extended table to command lookup, so ResponderChain validation sees share and
    // deleteEntity for this list.
    const CommandTable& commandTable() const override { return commands(); }
};

// Two entries that sort alike ("Name" and "Title"), and one that does not.
class ThreeSorts : public TQFilteringViewController
{
public:
    // Fills orderedKeys with the menu order and returns the descriptors by key; Name and Title are
    // separate objects holding equal title sorts, which lets the test tell matching by identity
    // from matching by equality.
    QMap<QString, SortDescriptorRef> searchDescriptorsWithOrderedKeys(QStringList* orderedKeys) override
    {
        *orderedKeys = {"Name", "Title", "Date"};
        return {{"Name", std::make_shared<const SortDescriptor>("title")},
                {"Title", std::make_shared<const SortDescriptor>("title")},
                {"Date", std::make_shared<const SortDescriptor>("updatedDate", false)}};
    }
};

// The check marks of the entries that carry a sort, in order, after validating each.
QString checks(TQFilteringViewController& view, const QList<QAction*>& entries)
{
    QString marks;
    for (QAction* entry : entries) {
        // Skips entries without a descriptor, such as the pull-down's face, so the string has one
        // mark per sort entry: three for ThreeSorts.
        if (!TQFilteringViewController::representedDescriptor(entry))
            continue;
        // Validation sets each entry's checked state, so the mark read just after it reflects the
        // sort in force now.
        view.validateSortItem(entry);
        marks += UserInterfaceItem::state(entry) ? 'x' : '-';
    }
    return marks;
}

TEST_F(FilteringViewTest, SortEntriesAreCheckedByIdentityInThePullDownAndTheMirroredSubmenu)
{
    ThreeSorts view;
    auto* list = new RecordingList;
    // The pull-down is read only after the controller has its list.
    view.setController(list);
    QMenu* pullDown = view.sortControl()->menu();
    ASSERT_EQ(pullDown->actions().size(), 4); // the face, then the entries
    EXPECT_EQ(pullDown->actions().first()->text(), QString());
    EXPECT_FALSE(TQFilteringViewController::representedDescriptor(pullDown->actions().first()));

    // The window's "Sort By" entry mirrors the pull-down on every validation.
    QMenu windowMenu;
    // A plain Sort By action carrying the change-sort command and the sort tag; validating it is
    // what gives it a submenu.
    QAction* sortBy =
        UserInterfaceItem::makeAction("Sort By", TQFilteringViewController::kChangeSortDescriptorCommand,
                                      &windowMenu, TQFilteringViewController::kSortMenuItemTag);
    // Validates sortBy before each read, so the returned copies match the current state; with no
    // submenu the result is an empty list.
    auto mirrored = [&] {
        EXPECT_TRUE(view.validateSortItem(sortBy));
        return sortBy->menu() ? sortBy->menu()->actions() : QList<QAction*>();
    };

    // One scripted action, with the marks and the list's sort expected after it.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QString marks;
        std::optional<SortDescriptor> listSort;
    };
    // The steps run in order and each starts from the state the previous one left. After Date
    // (index 3) the marks are --x; mirrored index 1, the first entry after the face, is Name,
    // which brings back x--. Index 2 is Title: its sort equals Name's, yet only Title is checked.
    const QList<Step> steps = {
        {"the first entry is in force from the start", [] {}, "x--", SortDescriptor("title")},
        {"an entry equal to the one in force", [&] { view.changeSortDescriptor(pullDown->actions().at(2)); },
         "-x-", SortDescriptor("title")},
        {"another entry", [&] { view.changeSortDescriptor(pullDown->actions().at(3)); }, "--x",
         SortDescriptor("updatedDate", false)},
        {"chosen from the mirrored submenu", [&] { view.changeSortDescriptor(mirrored().at(1)); }, "x--",
         SortDescriptor("title")},
        {"an equal sort set by the owner matches no entry",
         [&] { view.setSortDescriptor(SortDescriptor("title")); }, "---", SortDescriptor("title")},
        {"the face carries no sort and changes nothing",
         [&] { view.changeSortDescriptor(pullDown->actions().first()); }, "---", SortDescriptor("title")},
    };
    // For each step, checks the pull-down, then the mirrored submenu, which must also hold four
    // actions (the face plus three), then the sort the wrapped list received.
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(checks(view, pullDown->actions()), step.marks) << step.what;
        const QList<QAction*> copies = mirrored();
        EXPECT_EQ(copies.size(), 4) << step.what;
        EXPECT_EQ(checks(view, copies), step.marks) << step.what << " (mirrored)";
        EXPECT_EQ(list->sortDescriptor(), step.listSort) << step.what;
    }

    // Opened, the pull-down lists its entries alone: its face is the button itself.
    view.sortControl()->popUpMenu();
    // Visibility is captured while the menu is open, before hide().
    QList<bool> listed;
    for (const QAction* entry : pullDown->actions())
        listed.append(entry->isVisible());
    pullDown->hide();
    EXPECT_EQ(listed, (QList<bool>{false, true, true, true}));
}

TEST_F(FilteringViewTest, TheChosenSortIsInForceInTheNextRun)
{
    {
        // The first controller is destroyed at the end of this block, so the next one can only see
        // what was stored.
        ThreeSorts view;
        view.setController(new RecordingList);
        // Index 3 is Date, the last of the three sort entries after the face.
        view.changeSortDescriptor(view.sortControl()->menu()->actions().at(3));
    }
    ThreeSorts next;
    auto* list = new RecordingList;
    next.setController(list);
    EXPECT_EQ(checks(next, next.sortControl()->menu()->actions()), "--x");
    EXPECT_EQ(list->sortDescriptor(), SortDescriptor("updatedDate", false));

    // A kept sort that no entry offers any more leaves the first one in force.
    Settings::setValue(next.sortSettingKey(), QStringList{"removedKey", "ascending"});
    // A fresh controller reads the overwritten setting; removedKey names no entry, so the first
    // one, Name, is checked.
    ThreeSorts later;
    later.setController(new RecordingList);
    EXPECT_EQ(checks(later, later.sortControl()->menu()->actions()), "x--");
}

TEST_F(FilteringViewTest, WithoutSortEntriesOnlyTheFaceIsOfferedAndTheOwnersSortHolds)
{
    // The base controller offers no sort entries of its own.
    TQFilteringViewController view;
    auto* list = new RecordingList;
    // Set before any list exists; the list must still receive it when installed.
    view.setSortDescriptor(SortDescriptor("updatedDate", false));
    view.setController(list);
    ASSERT_EQ(view.sortControl()->menu()->actions().size(), 1);
    EXPECT_EQ(list->sortDescriptor(), SortDescriptor("updatedDate", false));

    // The folder view asks its list after its own verdict.
    TQFolderFilteringViewController folder;
    folder.setController(new RecordingList);
    // Flipping allows after installation shows that the verdict is read at each validation, not
    // fixed when the list is installed.
    static_cast<RecordingList*>(folder.controller())->allows = false;
    QAction share("Share");
    UserInterfaceItem::setCommand(&share, "share:");
    EXPECT_FALSE(ResponderChain::validate(QStringLiteral("share:"), &share, &folder));
    static_cast<RecordingList*>(folder.controller())->allows = true;
    EXPECT_TRUE(ResponderChain::validate(QStringLiteral("share:"), &share, &folder));
}

TEST_F(FilteringViewTest, WrapsItsListForwardingSearchNavigationAndInstallHooks)
{
    TQFilteringViewController view;
    // QPointer becomes null when the list is deleted, which the check after the second
    // setController relies on.
    QPointer<RecordingList> first = new RecordingList;
    view.setController(first);
    QWidget* listView = first->view();
    EXPECT_EQ(listView->parentWidget(), view.hostView());
    view.setController(first); // the same list again: its view stays
    EXPECT_EQ(listView->parentWidget(), view.hostView());
    EXPECT_TRUE(listView->isVisibleTo(view.view()));

    // The text mixes an apostrophe, a percent sign and double quotes, so any quoting or formatting
    // on the way would show as a mismatch.
    QTest::keyClicks(view.searchField(), "it's 100% \"done\"");
    EXPECT_EQ(first->searchString(), "it's 100% \"done\"");
    EXPECT_EQ(view.searchString(), "it's 100% \"done\"");
    view.searchField()->clear();
    // Clearing the field must give the list a null string, not only an empty one.
    EXPECT_TRUE(first->searchString().isNull());

    auto* navigation = reinterpret_cast<TQNavigationController*>(&view);
    view.setNavigationController(navigation);
    EXPECT_EQ(first->navigationController(), navigation);
    // Calls the three hooks on the wrapper directly; each must reach the list once, in this order.
    view.viewDidInstall();
    view.viewWillUninstall();
    view.viewDidUninstall();
    EXPECT_EQ(first->heard, QStringList({"install", "willUninstall", "didUninstall"}));

    // A new list frees the old one and gets the sort and the navigation stack in force.
    view.setSortDescriptor(SortDescriptor("title"));
    // Installed after the sort was set, so it must take over the sort and navigation already in
    // force.
    auto* second = new RecordingList;
    view.setController(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second->view()->parentWidget(), view.hostView());
    EXPECT_EQ(second->sortDescriptor(), SortDescriptor("title"));
    EXPECT_EQ(second->navigationController(), navigation);
    view.setNavigationController(nullptr);
}

TEST_F(FilteringViewTest, FolderViewClearsItsSearchOnReactivateAndInstallsOnlyWhenHosted)
{
    TQFolderFilteringViewController folder;
    auto* list = new RecordingList;
    folder.setController(list);
    folder.viewDidInstall(); // in no window yet
    // Not hosted in any window yet, so the install is not passed on.
    EXPECT_TRUE(list->heard.isEmpty());

    QWidget window;
    window.resize(400, 300);
    // Parenting the view into a shown window is what makes the second install count as hosted.
    folder.view()->setParent(&window);
    folder.view()->setGeometry(window.rect());
    ASSERT_TRUE(test::showAndExpose(&window));
    folder.viewDidInstall();
    EXPECT_EQ(list->heard, QStringList({"install"}));

    QTest::keyClicks(folder.searchField(), "budget");
    ASSERT_EQ(list->searchString(), "budget");
    // Reactivating must empty both the field and the list's search, and also pass reactivate on to
    // the list.
    folder.reactivate();
    EXPECT_TRUE(list->searchString().isNull());
    EXPECT_TRUE(folder.searchField()->text().isEmpty());
    EXPECT_EQ(list->heard.last(), "reactivate");

    folder.share(nullptr);
    folder.deleteEntity(nullptr);
    // mid(2) skips install and reactivate, leaving what share and deleteEntity forwarded.
    EXPECT_EQ(list->heard.mid(2), QStringList({"share", "delete"}));

    // The find command puts the keyboard in the search field.
    list->view()->setFocusPolicy(Qt::StrongFocus);
    // Focus starts on the list, so the check after goFind shows that it moved.
    list->view()->setFocus();
    folder.goFind(nullptr);
    EXPECT_TRUE(folder.searchField()->hasFocus());
}

} // namespace
} // namespace tavrel
