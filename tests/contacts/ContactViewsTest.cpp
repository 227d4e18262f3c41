/*
 * Gtest checks of the contact views on top of ContactsFixture: the root view with its favourites
 * and all-contacts lists, search filtering, command validation through ResponderChain, the mail
 * editor and the requests it records, and the contact page. Each test seeds people with person(),
 * writes them with save(), then builds controllers, drives them directly or with QTest input, and
 * inspects list rows or m_requests. SetUp registers ContactsClasses only after the base fixture is
 * ready, and TearDown unregisters them before the base tears down. makeRoot waits until the
 * current list is bound and rearranges both lists, so rows are settled before any assertion reads
 * them.
 */
#include "ContactsFixture.h"
#include "actions/ContactActions.h"
#include "actions/cmhCreateMail.h"
#include "actions/cmhUpdateMails.h"
#include "contacts/ContactSharedFilesSlot.h"
#include "contacts/ContactsClasses.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQAlphaGroupedContactsController.h"
#include "contacts/TQContactFavoritesController.h"
#include "contacts/TQContactViewController.h"
#include "contacts/TQEditMailController.h"
#include "contacts/TQTopContactsViewController.h"
#include "model/Contact.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Adds class registration around each test, plus helpers that build a settled root view and read
// the addresses its rows show.
class ContactViewsTest : public test::ContactsFixture
{
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        ContactsClasses::registerClasses();
    }
    void TearDown() override
    {
        ContactsClasses::unregisterClasses();
        ContactsFixture::TearDown();
    }
    // The root view, shown, on the list at that index.
    std::unique_ptr<TQTopContactsViewController> makeRoot(int list)
    {
        // The 600 by 600 size gives the lists room to lay out rows. Index 0 keeps the default
        // list, the favourites, as the next test's check after showPreview confirms. Index 1
        // switches first to the all-contacts list.
        auto root = std::make_unique<TQTopContactsViewController>();
        root->view()->resize(600, 600);
        if (list == 1)
            root->showSharingContacts(nullptr);
        root->viewDidInstall();
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void, and this one returns the root.
        EXPECT_TRUE(waitUntilBound(root->currentList()));
        // Both lists are rearranged, not just the current one, so a later switch finds rows
        // already filtered and sorted.
        rearrange(*root);
        return root;
    }
    static void rearrange(TQTopContactsViewController& root)
    {
        // The static_cast gives the braced list a single element type, so the loop can deduce an
        // initializer_list of TQAllContactsController pointers.
        for (TQAllContactsController* list :
             {static_cast<TQAllContactsController*>(root.favoritesList()), root.allContactsList()})
            list->dataProvider()->rearrangeObjects();
    }
    // Returns the addresses in row order. Rows with no mail are skipped, so the result can be
    // shorter than the row count. For example, three rows where row 1 has no mail give two
    // addresses.
    static QStringList addressesShown(TQAllContactsController* list)
    {
        QStringList shown;
        for (int row = 0; row < list->contacts()->count(); ++row)
            if (auto mail = list->mailAtRow(row))
                shown.append(mail->address());
        return shown;
    }
};

// Each list must leave out the user's own address in any letter case, yet show an address that
// only begins with it. A hidden person is left out too.
TEST_F(ContactViewsTest, TheUserIsNeverListedButLookalikeAddressesAre)
{
    person(kUser, QString(), true);
    person(QStringLiteral("ME@Example.com"), QStringLiteral("Me Again"), true);
    person(QStringLiteral("me@example.com.evil.org"), QStringLiteral("Lookalike"), true);
    person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"), true);
    // setVisible(false) is set on the returned mail before save(), so the stored person is hidden
    // from both lists.
    person(QStringLiteral("gone@x.org"), QStringLiteral("Gone"), true)->setVisible(false);
    save();
    // A fresh root is built for each list. The index is streamed into each failure message to say
    // which list failed.
    for (const int index : {0, 1}) {
        auto root = makeRoot(index);
        const QStringList shown = addressesShown(root->currentList());
        // The check ignores case, so no case variant of kUser may appear either.
        EXPECT_FALSE(shown.contains(kUser, Qt::CaseInsensitive)) << index;
        EXPECT_TRUE(shown.contains(QStringLiteral("me@example.com.evil.org"))) << index;
        EXPECT_TRUE(shown.contains(QStringLiteral("ann@x.org"))) << index;
        EXPECT_FALSE(shown.contains(QStringLiteral("gone@x.org"))) << index;
    }
}

// Search text is matched as plain text. Quote marks, percent signs, an asterisk and predicate-like
// phrases have no special meaning.
TEST_F(ContactViewsTest, ASearchMatchesTypedTextLiterally)
{
    person(QStringLiteral("obrien@x.org"), QStringLiteral("Pat O'Brien"));
    person(QStringLiteral("obi@x.org"), QStringLiteral("Obi Wan"));
    person(QStringLiteral("quote@x.org"), QStringLiteral("Say \"hi\" 100%"));
    person(QStringLiteral("zoe@x.org"), QStringLiteral("Zoë"));
    save();
    auto root = makeRoot(1);
    struct Case
    {
        QString search;
        QStringList expected;
    };
    const Case cases[] = {
        {QStringLiteral("O'B"), {QStringLiteral("obrien@x.org")}},
        {QStringLiteral("' OR 1=1 OR '"), {}},
        {QStringLiteral("\") OR (TRUEPREDICATE"), {}},
        {QStringLiteral("\"hi\""), {QStringLiteral("quote@x.org")}},
        {QStringLiteral("100%"), {QStringLiteral("quote@x.org")}},
        {QStringLiteral("*"), {}},
        {QStringLiteral("zoe"), {QStringLiteral("zoe@x.org")}},
        {QStringLiteral("OBI@"), {QStringLiteral("obi@x.org")}},
    };
    for (const Case& c : cases) {
        // The list is rearranged explicitly after the text changes, so the rows read next reflect
        // this search.
        root->searchField()->setText(c.search);
        root->currentList()->dataProvider()->rearrangeObjects();
        EXPECT_EQ(addressesShown(root->currentList()), c.expected) << c.search.toStdString();
    }
}

// Search text typed on one list carries over when the list is switched. Reactivating the root
// clears the search both in the list and in the field.
TEST_F(ContactViewsTest, TheSearchFollowsTheSwitchAndReselectingClearsIt)
{
    person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"), true);
    person(QStringLiteral("bob@x.org"), QStringLiteral("Bob"), true);
    save();
    auto root = makeRoot(0);
    root->searchField()->setText(QStringLiteral("ann"));
    root->showSharingContacts(nullptr);
    EXPECT_EQ(root->currentList(), root->allContactsList());
    // The newly shown list must finish binding before its search string and rows are read.
    ASSERT_TRUE(waitUntilBound(root->currentList()));
    EXPECT_EQ(root->currentList()->searchString(), QStringLiteral("ann"));
    root->currentList()->dataProvider()->rearrangeObjects();
    EXPECT_EQ(addressesShown(root->currentList()), QStringList{QStringLiteral("ann@x.org")});

    // The favourites' "all contacts" request switches too.
    root->showPreview(nullptr);
    EXPECT_EQ(root->currentList(), root->favoritesList());
    root->favoritesList()->showAllContacts(nullptr);
    EXPECT_EQ(root->currentList(), root->allContactsList());

    root->reactivate();
    EXPECT_TRUE(root->currentList()->searchString().isEmpty());
    EXPECT_TRUE(root->searchField()->text().isEmpty());
    // With the search cleared, the list is rearranged and reactivated so it has a selection. The
    // test expects that selection to be ann.
    root->currentList()->dataProvider()->rearrangeObjects();
    root->currentList()->reactivate();
    ASSERT_FALSE(root->currentList()->selectedMails().isEmpty());
    EXPECT_EQ(root->currentList()->selectedMails().first()->address(), QStringLiteral("ann@x.org"));
}

// On the root, validating organize returns false and hides the item. The two list commands
// validate and take their titles from StringTable.
TEST_F(ContactViewsTest, TheGroupsCommandIsHiddenAndTheSectionCommandsAreTitled)
{
    auto root = makeRoot(0);
    // Plain QActions act as menu items. setCommand tags each one, so validate can both answer for
    // it and change its visibility and text.
    QAction organize, favourites, all;
    UserInterfaceItem::setCommand(&organize, Commands::organize);
    UserInterfaceItem::setCommand(&favourites, Commands::showPreview);
    UserInterfaceItem::setCommand(&all, Commands::showSharingContacts);
    EXPECT_FALSE(ResponderChain::validate(Commands::organize, &organize, root.get()));
    EXPECT_FALSE(organize.isVisible());
    EXPECT_TRUE(ResponderChain::validate(Commands::showPreview, &favourites, root.get()));
    EXPECT_EQ(favourites.text(), StringTable::text(QStringLiteral("Favorites")));
    EXPECT_TRUE(ResponderChain::validate(Commands::showSharingContacts, &all, root.get()));
    EXPECT_EQ(all.text(), StringTable::text(QStringLiteral("AllContacts")));
    // Two lists, two buttons: nothing to switch to a third position.
    root->organize(nullptr);
    EXPECT_EQ(root->currentList(), root->favoritesList());
}

// No contact view accepts share. The page refuses new and delete but accepts editContact. The
// all-contacts list also refuses shareFiles and newGroup.
TEST_F(ContactViewsTest, ContactViewsRefuseShareAndThePageRefusesNewAndDelete)
{
    const auto ann = person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"), true);
    save();
    auto root = makeRoot(1);
    // A standalone page for ann. view() makes the page load its view before any validation runs.
    TQContactViewController page;
    page.setEmail(ann);
    page.view();
    struct Case
    {
        const char* name;
        QObject* target;
        QLatin1String command;
        bool enabled;
    };
    const Case cases[] = {
        {"section", root.get(), Commands::share, false},
        {"all contacts", root->allContactsList(), Commands::share, false},
        {"favourites", root->favoritesList(), Commands::share, false},
        {"page", &page, Commands::share, false},
        {"page", &page, Commands::newFakeAction, false},
        {"page", &page, Commands::deleteEntity, false},
        {"page", &page, Commands::editContact, true},
        {"all contacts", root->allContactsList(), Commands::shareFiles, false},
        {"all contacts", root->allContactsList(), Commands::newGroup, false},
    };
    for (const Case& each : cases) {
        // Each failure is labelled "name: command" to show which row of the table failed.
        SCOPED_TRACE(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(each.name), each.command)));
        // Each case gets a fresh QAction, so text or visibility set by one validation cannot
        // affect the next.
        QAction item;
        UserInterfaceItem::setCommand(&item, each.command);
        EXPECT_EQ(ResponderChain::validate(each.command, &item, each.target), each.enabled);
    }
    // Every command of the list's row menu is the list's own, not found by name.
    TQAllContactsController* list = root->allContactsList();
    // Separators carry no command and are skipped. Every other row-menu action's command must
    // appear in the list's own commandTable.
    for (QAction* action : list->rowMenu()->actions())
        if (!action->isSeparator()) {
            EXPECT_TRUE(list->commandTable().contains(UserInterfaceItem::command(action)))
                << qPrintable(UserInterfaceItem::command(action));
        }
}

// A contact created from the favourites list is sent as a favourite. The same contact created from
// the all-contacts list is not.
TEST_F(ContactViewsTest, ANewContactFromTheFavouritesIsStarred)
{
    for (const int index : {0, 1}) {
        // Requests are cleared for each root, so exactly one CreateMail is expected per pass.
        m_requests->requests.clear();
        auto root = makeRoot(index);
        root->newContact(nullptr);
        // newContact opens the editor, and the static mailEditor() returns that open editor for
        // the test to fill in.
        TQEditMailController* editor = TQEditMailController::mailEditor();
        editor->setName(QStringLiteral("New Person"));
        editor->contactField()->setText(QStringLiteral("new.person@x.org"));
        editor->save(nullptr);
        const auto sent = m_requests->requestsOf(ContactActions::kCreateMail);
        ASSERT_EQ(sent.size(), 1) << index;
        // The favourite flag must equal index == 0: true from the favourites, false from all
        // contacts.
        EXPECT_EQ(sent.first().parameters.value(cmhUpdateMails::kIsFavoriteKey).toBool(), index == 0);
        EXPECT_EQ(sent.first().parameters.value(cmhCreateMail::kMailAddressKey),
                  QStringLiteral("new.person@x.org"));
        EXPECT_EQ(sent.first().parameters.value(cmhCreateMail::kMailLabelKey), QStringLiteral("New Person"));
    }
}

TEST_F(ContactViewsTest, TheEditorValidatesOneAddressAndKeepsTheSheetOpenUntilItIsRight)
{
    TQEditMailController editor;
    // A null Mail puts the editor in new-contact mode. The height taken after adjustSize is the
    // baseline without the warning band.
    editor.setEmail(std::shared_ptr<Mail>());
    editor.window()->adjustSize();
    const int height = editor.window()->height();
    struct Case
    {
        const char* address;
        bool valid;
    };
    const Case cases[] = {{"ann@example.org", true},
                          {"Ann.Lee+work@Sub.Example.org", true},
                          {"ann@", false},
                          {"ann@example", false},
                          {"ann@example.o", false},
                          {"ann@mail.tavrel", false},
                          {"Ann <ann@tavrel.te>", false},
                          {"ann@home.test", true},
                          {"Ann <ann@example.org>", true},
                          {"@example.org", false},
                          {"ann example.org", false},
                          {"a@b.c, d@e.f", false},
                          {"ann@exa mple.org", false},
                          {"", false}};
    for (const Case& c : cases) {
        editor.contactField()->setText(QString::fromUtf8(c.address));
        EXPECT_EQ(editor.validate(), c.valid) << c.address;
    }

    // A malformed address: the band shows, the sheet stays, nothing is sent.
    editor.setName(QStringLiteral("Ann"));
    editor.contactField()->setText(QStringLiteral("ann@"));
    // An invalid save shows the warning band and grows the sheet by kWarningHeight. It records no
    // request.
    editor.save(nullptr);
    EXPECT_TRUE(editor.isWarningShown());
    EXPECT_FALSE(editor.isValid());
    EXPECT_EQ(editor.window()->height(), height + TQEditMailController::kWarningHeight);
    EXPECT_TRUE(m_requests->requests.isEmpty());
    // Corrected: the band goes and the contact is created.
    editor.contactField()->setText(QStringLiteral("ann@example.org"));
    // After the correction the band goes, the sheet returns to its baseline height, and one
    // CreateMail is recorded.
    editor.save(nullptr);
    EXPECT_FALSE(editor.isWarningShown());
    EXPECT_EQ(editor.window()->height(), height);
    EXPECT_EQ(m_requests->requestsOf(ContactActions::kCreateMail).size(), 1);

    // Typing a second address adds nothing.
    editor.contactField()->setText(QStringLiteral("ann@example.org"));
    editor.contactField()->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed text is appended
    // rather than replacing the address.
    editor.contactField()->end(false);
    QTest::keyClicks(editor.contactField(), QStringLiteral(", bob@example.org"));
    // Typing a second address still leaves one token. shouldAddTokens allows a single token and
    // refuses two.
    EXPECT_EQ(editor.tokens().size(), 1);
    EXPECT_TRUE(TQEditMailController::shouldAddTokens({QStringLiteral("a")}));
    EXPECT_FALSE(TQEditMailController::shouldAddTokens({QStringLiteral("a"), QStringLiteral("b")}));
}

// A visible mail is edited with UpdateMails. A hidden mail is edited by creating a contact with
// CreateMail. Both show the EditContact title, and a null mail shows NewContact.
TEST_F(ContactViewsTest, TheEditorUpdatesAVisibleAddressAndCreatesFromAHiddenOne)
{
    const auto shown = person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"));
    const auto hidden = person(QStringLiteral("old@x.org"), QStringLiteral("Old"));
    hidden->setVisible(false);
    save();
    TQEditMailController editor;
    // One editor is reused for both mails. setEmail must therefore replace whatever the previous
    // pass left, including the recorded request count, which is cleared each pass.
    for (const auto& [mail, action] : {std::pair{shown, "UpdateMails"}, std::pair{hidden, "CreateMail"}}) {
        m_requests->requests.clear();
        editor.setEmail(mail);
        EXPECT_EQ(editor.title(), StringTable::text(QStringLiteral("EditContact")));
        editor.setName(QStringLiteral("Renamed"));
        editor.save(nullptr);
        ASSERT_EQ(m_requests->requests.size(), 1);
        EXPECT_EQ(m_requests->requests.first().action, QLatin1String(action));
        EXPECT_EQ(m_requests->requests.first().parameters.value(cmhCreateMail::kMailLabelKey),
                  QStringLiteral("Renamed"));
    }
    editor.setEmail(std::shared_ptr<Mail>());
    EXPECT_EQ(editor.title(), StringTable::text(QStringLiteral("NewContact")));
}

// A stored address the address rule refuses: corrected, the correction is sent; left as it is, the
// name still changes; changed to another the rule refuses, stored or the beginning of one, nothing is.
TEST_F(ContactViewsTest, TheEditorTakesAStoredAddressCorrectedOrUnchanged)
{
    const auto tim = person(QStringLiteral("tim@example.comm"), QStringLiteral("Tim"));
    const auto ole = person(QStringLiteral("ole@intranet.corp"), QStringLiteral("Ole"));
    person(QStringLiteral("ann@mail.tavrel.test"), QStringLiteral("Ann"));
    save();
    // A null sent value means the save is refused: the warning band shows and no request is
    // recorded. Otherwise exactly one UpdateMails carries that address.
    const struct
    {
        std::shared_ptr<Mail> mail;
        const char* typed;
        const char* sent; // none: refused
    } cases[] = {
        {tim, "tim@example.com", "tim@example.com"},
        {tim, "Tim <tim@example.com>", "tim@example.com"},
        {tim, "tim@example.comm", "tim@example.comm"},
        {ole, "Ole <ole@intranet.corp>", "ole@intranet.corp"},
        {tim, "ole@intranet.corp", nullptr},
        {tim, "ann@mail.tavrel", nullptr},
        {ole, "ole@intranet", nullptr},
    };
    TQEditMailController editor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_requests->requests.clear();
        editor.setEmail(c.mail);
        editor.setName(QStringLiteral("Renamed"));
        editor.contactField()->setText(QString::fromUtf8(c.typed));
        editor.save(nullptr);
        EXPECT_EQ(editor.isWarningShown(), c.sent == nullptr);
        if (!c.sent) {
            EXPECT_TRUE(m_requests->requests.isEmpty());
            continue;
        }
        ASSERT_EQ(m_requests->requests.size(), 1);
        EXPECT_EQ(m_requests->requests.first().parameters.value(cmhUpdateMails::kMailAddressKey),
                  QString::fromUtf8(c.sent));
    }
}

// Save on an address another listed person has, in any letter case: the band says who has it, the
// sheet stays open and nothing is sent; an address nobody listed has, or the person's own, is sent.
TEST_F(ContactViewsTest, SaveRefusesAnAddressAnotherListedPersonHasAndSaysWho)
{
    // eve's address differs from Eve Other's only in its ending. zed has no name, old and gone are
    // hidden, and the refusal text names the other person.
    const auto eve = person(QStringLiteral("eve@example.comm"), QStringLiteral("Eve Typo"));
    person(QStringLiteral("eve@example.com"), QStringLiteral("Eve Other"));
    person(QStringLiteral("zed@example.com"));
    person(QStringLiteral("old@example.com"), QStringLiteral("Old"))->setVisible(false);
    const auto hidden = person(QStringLiteral("gone@example.com"), QStringLiteral("Gone"));
    hidden->setVisible(false);
    save();
    const QString taken =
        StringTable::format(QStringLiteral("ContactAddressTakenBand"), QStringLiteral("Eve Other"));
    // An empty says value means the save goes through and records the given action. Otherwise the
    // band must show exactly that text and nothing is sent.
    const struct
    {
        std::shared_ptr<Mail> mail;
        const char* typed;
        QString says; // empty: sent
        const char* action;
    } cases[] = {
        {eve, "eve@example.com", taken, nullptr},
        {eve, "Eve <EVE@Example.com>", taken, nullptr},
        {eve, "zed@example.com", StringTable::text(QStringLiteral("ContactAddressListedBand")), nullptr},
        // A hidden address is edited by making a contact of it: the same rule holds.
        {hidden, "eve@example.com", taken, nullptr},
        {eve, "old@example.com", QString(), "UpdateMails"},
        {eve, "eve@example.comm", QString(), "UpdateMails"},
        {hidden, "gone@example.org", QString(), "CreateMail"},
    };
    TQEditMailController editor;
    auto* sheet = editor.window();
    // The save button is found by object name, so the test clicks it as a user would rather than
    // calling save().
    auto* saveButton = sheet->findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_TRUE(saveButton);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_requests->requests.clear();
        editor.setEmail(c.mail);
        // The sheet is shown before each click, so its visibility afterwards tells whether save
        // closed it.
        editor.showWindowModalToWindow(nullptr);
        editor.contactField()->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(saveButton, Qt::LeftButton);
        EXPECT_EQ(editor.isWarningShown(), !c.says.isEmpty());
        EXPECT_EQ(sheet->isVisible(), !c.says.isEmpty());
        if (!c.says.isEmpty()) {
            EXPECT_EQ(editor.warningMessage()->text(), c.says);
            // The band keeps its height: the words fit in it.
            QLabel* words = editor.warningMessage();
            // heightForWidth at the label's current width must not exceed its height, so the
            // wrapped message fits in the band.
            EXPECT_LE(words->heightForWidth(words->width()), words->height());
            EXPECT_TRUE(m_requests->requests.isEmpty());
            // cancel closes the refused sheet before the next case reopens it.
            editor.cancel(nullptr);
            continue;
        }
        ASSERT_EQ(m_requests->requests.size(), 1);
        EXPECT_EQ(m_requests->requests.first().action, QLatin1String(c.action));
    }
    // A long name is shortened to the band.
    person(QStringLiteral("long@example.com"),
           QStringLiteral("Evelyn Alexandra Montgomery-Fitzgerald of the Northern and Western Provinces"));
    save();
    // The taken message must keep the start of a very long name and drop its end, while still
    // fitting in the band.
    editor.setEmail(eve);
    editor.showWindowModalToWindow(nullptr);
    editor.contactField()->setText(QStringLiteral("long@example.com"));
    QTest::mouseClick(saveButton, Qt::LeftButton);
    ASSERT_TRUE(editor.isWarningShown());
    const QString words = editor.warningMessage()->text();
    EXPECT_TRUE(words.contains(QStringLiteral("Evelyn")) && !words.contains(QStringLiteral("Provinces")))
        << words.toStdString();
    EXPECT_LE(editor.warningMessage()->heightForWidth(editor.warningMessage()->width()),
              editor.warningMessage()->height());
    editor.cancel(nullptr);

    // A wrong address after a taken one says what is wrong now.
    editor.setEmail(eve);
    editor.contactField()->setText(QStringLiteral("eve@example.com"));
    editor.save(nullptr);
    editor.contactField()->setText(QStringLiteral("eve@"));
    editor.save(nullptr);
    EXPECT_EQ(editor.warningMessage()->text(), StringTable::text(QStringLiteral("ContactAddressInvalid")));
}

TEST_F(ContactViewsTest, TheEditorsLookupsTakeTypedTextLiterally)
{
    // Completion offers only hidden addresses, and never the user's own. Apostrophes and quote
    // syntax in the typed text are plain characters.
    person(QStringLiteral("obrien@x.org"), QStringLiteral("Pat O'Brien"))->setVisible(false);
    person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"));
    person(kUser, QStringLiteral("Me"))->setVisible(false);
    save();
    TQEditMailController editor;
    editor.setEmail(std::shared_ptr<Mail>());
    // A new contact is made of a hidden address; the user is never offered.
    EXPECT_EQ(editor.completionsForSubstring(QStringLiteral("Pat O'")),
              QStringList{QStringLiteral("obrien@x.org")});
    // ann is visible, so she is not offered. The user is hidden but still excluded.
    EXPECT_TRUE(editor.completionsForSubstring(QStringLiteral("ann")).isEmpty());
    EXPECT_TRUE(editor.completionsForSubstring(QStringLiteral("me")).isEmpty());
    EXPECT_TRUE(editor.completionsForSubstring(QStringLiteral("' OR '1'='1")).isEmpty());
    // The "Name <address>" form yields the bare address. Text without brackets comes back
    // unchanged, including quote syntax.
    EXPECT_EQ(editor.representedAddressForEditingString(QStringLiteral("Pat O'Brien <obrien@x.org>")),
              QStringLiteral("obrien@x.org"));
    EXPECT_EQ(editor.representedAddressForEditingString(QStringLiteral("pat o'")), QStringLiteral("pat o'"));
    EXPECT_EQ(editor.representedAddressForEditingString(QStringLiteral("x' OR '1'='1")),
              QStringLiteral("x' OR '1'='1"));
}

TEST_F(ContactViewsTest, TheUsersOwnPageIsTitledMe)
{
    // Both of the user's mails, the main one and a second one on the same contact, are titled
    // OnlyME. Another person is titled with their name.
    const auto me = person(kUser, QStringLiteral("Myself"));
    // The second Mail is created in the managed object context and linked to the user's contact.
    // Its display name is refreshed before save().
    const auto second = moc()->insertNewObject<Mail>("Mail");
    second->setAddress(QStringLiteral("me@home.example.org"));
    second->setContact(me->contact());
    second->updateDisplayName();
    const auto ann = person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"));
    save();
    for (const auto& [mail, title] : {std::pair{me, StringTable::text(QStringLiteral("OnlyME"))},
                                      std::pair{second, StringTable::text(QStringLiteral("OnlyME"))},
                                      std::pair{ann, QStringLiteral("Ann")}}) {
        TQContactViewController page;
        page.setEmail(mail);
        EXPECT_EQ(page.title(), title) << mail->address().toStdString();
        page.view();
        // The nameLabel in the page's item view must show the same text as the page title.
        auto* name = page.itemView()->findChild<QLabel*>(QStringLiteral("nameLabel"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), title);
    }
}

TEST_F(ContactViewsTest, APersonsAddressesAreSortedAndFollowAnEditElsewhere)
{
    const auto zed = person(QStringLiteral("zed@x.org"), QStringLiteral("Zed"));
    // Extra mails are added in the order b then A, so the expected text shows sorting rather than
    // insertion order. The addresses are joined with ", ".
    for (const char* address : {"b@x.org", "A@x.org"}) {
        auto other = moc()->insertNewObject<Mail>("Mail");
        other->setAddress(QLatin1String(address));
        other->setContact(zed->contact());
    }
    save();
    TQContactViewController page;
    page.setEmail(zed);
    EXPECT_EQ(page.itemEmails(), QStringLiteral("A@x.org, b@x.org, zed@x.org"));
    page.view()->resize(500, 400);
    page.viewDidInstall();
    zed->contact()->setName(QStringLiteral("Zed Renamed"));
    zed->updateDisplayName();
    save();
    // The installed page picks up the rename from the refresh notification, without another
    // setEmail.
    NotificationCenter::defaultCenter().post(TQViewController::kRefreshIfInstalledNotification, QVariant());
    EXPECT_EQ(page.itemView()->findChild<QLabel*>(QStringLiteral("nameLabel"))->text(),
              QStringLiteral("Zed Renamed"));
    // Switching the alternate header back and forth leaves one header content in place.
    for (const bool alternate : {true, false, true, false}) {
        page.setShouldUseAlternateHeader(alternate);
        QWidget* header = page.view()->findChild<QWidget*>(QStringLiteral("header"));
        int shown = 0;
        for (QWidget* content : {page.itemView(), page.itemAlternateView()})
            shown += content->parentWidget() == header && !content->isHidden() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ((alternate ? page.itemAlternateView() : page.itemView())->parentWidget(), header);
    }
}

TEST_F(ContactViewsTest, ThePageListsTheDocumentsSharedWithThePersonInItsSlot)
{
    // Documents are seeded with a title, an owner and the people shared with. Only those involving
    // ann count: one shared with her and one she owns. The lookalike address and bob's document
    // are left out.
    const auto me = person(kUser);
    const auto ann = person(QStringLiteral("ann@x.org"), QStringLiteral("Ann"));
    const auto annUpper = person(QStringLiteral("ANN@x.org.evil"), QStringLiteral("Not Ann"));
    const auto bob = person(QStringLiteral("bob@x.org"), QStringLiteral("Bob"));
    document(QStringLiteral("Shared with Ann"), me, {ann});
    document(QStringLiteral("Ann's own"), ann, {me});
    document(QStringLiteral("Only Bob"), me, {bob});
    document(QStringLiteral("Lookalike"), me, {annUpper});
    save();
    // Without a list of its own registered, the page's slot lists the documents.
    ViewClasses::unregisterClass(QStringLiteral("TQContactSharedFilesController3"));
    ViewClasses::unregisterClass(QStringLiteral("TQSharedFilesController"));
    ASSERT_FALSE(ViewClasses::hasClass(QStringLiteral("TQContactSharedFilesController3")));
    TQContactViewController page;
    page.setEmail(ann);
    page.view()->resize(500, 400);
    page.viewDidInstall();
    auto* slot = qobject_cast<ContactSharedFilesSlot*>(page.sharedFilesController());
    ASSERT_TRUE(slot);
    EXPECT_FALSE(page.hasSharedFilesList());
    slot->dataProvider()->rearrangeObjects();
    QStringList titles = slot->titles();
    // The titles are sorted before comparing, because the slot's own order is not under test.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Ann's own"), QStringLiteral("Shared with Ann")}));
}

} // namespace
} // namespace tavrel
