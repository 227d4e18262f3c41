#include "DocumentViewsFixture.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsRowMenus.h"
#include "documents/TQFileViewController.h"
#include "lists/DocumentRowRoles.h"
#include "platform/gdata/GTMHTTPFetcher.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

namespace tavrel {
namespace {

// What an answer may hold here: the real limit takes the same paths, a small one spares the machine
// a hundred thousand people.
constexpr qint64 kAnswerLimit = 1024 * 1024;

struct Case
{
    const char* name;
    int documents;     // each shared with `readers` people
    int readers;       // about 700 bytes each inline: 1,500 fill the limit
    bool readOnItsOwn; // the list passes the limit, so the document comes without it
};

// A list that fits a page; one that passes the limit by about a page of the list's own feed (500
// people); and ten documents of a thousand people each, which fit one by one but not together.
const Case kCases[] = {
    {"FitsAPage", 1, 300, false},
    {"PassesTheLimitByAPage", 1, 1800, true},
    {"TenDocumentsOfAThousand", 10, 1000, false},
};

QString resourceIdOf(int document)
{
    return QStringLiteral("document:crowded%1").arg(document);
}

QByteArray seedOf(const Case& shape)
{
    QJsonArray documents;
    for (int i = 0; i < 3; ++i)
        documents.append(
            QJsonObject{{QStringLiteral("resourceId"), QStringLiteral("document:small%1").arg(i)},
                        {QStringLiteral("kind"), QStringLiteral("document")},
                        {QStringLiteral("title"), QStringLiteral("Small %1").arg(i)}});
    for (int d = 0; d < shape.documents; ++d) {
        QJsonArray acl;
        for (int i = 0; i < shape.readers; ++i)
            acl.append(
                QJsonObject{{QStringLiteral("scope"), QStringLiteral("user")},
                            {QStringLiteral("value"), QStringLiteral("reader%1@crowd.example.org").arg(i)},
                            {QStringLiteral("role"), QStringLiteral("reader")}});
        documents.append(QJsonObject{{QStringLiteral("resourceId"), resourceIdOf(d)},
                                     {QStringLiteral("kind"), QStringLiteral("document")},
                                     {QStringLiteral("title"), QStringLiteral("Crowded %1").arg(d)},
                                     {QStringLiteral("acl"), acl}});
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("owner"),
                            QJsonObject{{QStringLiteral("email"), QStringLiteral("demo@tavrel.test")},
                                        {QStringLiteral("name"), QStringLiteral("Demo User")}}},
                           {QStringLiteral("documents"), documents}})
        .toJson(QJsonDocument::Compact);
}

class CrowdedAccessListTest : public test::DocumentViewsFixture, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(kAnswerLimit);
        ViewClasses::registerClass<TQSharingContactsController3>(TQFileViewController::kSharingTabClass);
        window.resize(800, 600);
        stack.view()->setParent(&window);
        stack.view()->setGeometry(window.rect());
    }
    void TearDown() override
    {
        m_account.service.clearFaults();
        ViewClasses::unregisterClass(TQFileViewController::kSharingTabClass);
        DocumentViewsFixture::TearDown();
        GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(GTMHTTPFetcher::kMaximumMemoryBodyBytes);
    }

    // As startWithSeed, with the reading of access lists on their own held until the faults are cleared.
    void startHoldingAccessLists(const QByteArray& seed, int rows)
    {
        startService(m_account, test::TestAccount::smallAccount());
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(seed, &error)) << error.toStdString();
        localservice::Fault hold;
        hold.kind = localservice::Fault::Hang;
        hold.method = QStringLiteral("GET");
        hold.pathPattern = QStringLiteral("/acl$");
        m_account.service.addFault(hold);
        m_account.useService();
        m_account.openSession();
        test::SyncRecorder recorder;
        // Ten thousand readers take a while under the sanitizers on a busy machine.
        ASSERT_TRUE(m_account.runFull(recorder, nullptr, 120000));
        ASSERT_TRUE(recorder.error.isNull()) << recorder.error.description().toStdString();
        TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
        ApplicationServices::instance()->connectionStatus()->setOnline(true);

        list = std::make_unique<TQAllItemsController>();
        auto* provider = new ListModel(m_account.master(), QStringLiteral("FileEntryAbstract"));
        provider->setSortDescriptors({SortDescriptor(QStringLiteral("title"))});
        list->setDataProvider(provider);
        QWidget* view = list->view();
        view->resize(640, 480);
        ASSERT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        ASSERT_TRUE(test::waitUntil([&] { return provider->count() == rows; }, 30000));
    }

    // The detail view of the document, on its people tab.
    TQFileViewController* show(const QString& resourceId)
    {
        window.show();
        auto* root = new TQViewController;
        root->setParent(&window);
        stack.installControllerFromBottom(root);
        auto* details = new TQFileViewController;
        details->setInitialFilter(1);
        details->setItem(entry(resourceId));
        stack.pushController(details);
        return details;
    }
    // The visibility the document's row shows, as the lists' providers answer its role.
    int accessIndexOf(const QString& resourceId) const
    {
        const auto record = entry(resourceId);
        return record
                   ? DocumentRowRoles::value(*record, ListModel::AccessIndexRole, nullptr, false, {}).toInt()
                   : -1;
    }
    // Whether the row's visibility menu offers a choice (its "anyone with the link").
    bool offersVisibility(const QString& resourceId)
    {
        QMenu* menu = list->rowMenus()->visibilityMenu(entry(resourceId));
        QAction* link = menu ? menu->actions().value(2) : nullptr;
        return link &&
               ResponderChain::validate(Commands::toggleGenericPermission, link, list->documentCommands());
    }
    qsizetype storedReaders(const QString& resourceId) const
    {
        const auto record = entry(resourceId);
        return record ? record->viewers().size() : -1;
    }
    QList<localservice::JournalEntry> accessListReads() const
    {
        QList<localservice::JournalEntry> reads;
        for (const auto& sent : m_account.service.journal())
            if (sent.method == QLatin1String("GET") && sent.path.endsWith(QLatin1String("/acl")))
                reads.append(sent);
        return reads;
    }

    QWidget window;
    TQNavigationController stack;
};

// What the store holds, and what the row and the detail view say, while a list is read on its own and
// once it is stored: never "Private" for a list nobody read, and every reader in the end.
TEST_P(CrowdedAccessListTest, AListThatPassesAnAnswerIsReadInPagesAndNeverShownAsPrivateMeanwhile)
{
    const Case shape = GetParam();
    // The list read on its own waits until the views were looked at.
    startHoldingAccessLists(seedOf(shape), 3 + shape.documents);
    ASSERT_FALSE(HasFatalFailure());

    const QString unknown = StringTable::text(QStringLiteral("SharingNotKnownYet"));
    const QString privately = StringTable::text(QStringLiteral("PrivateGroup"));
    for (int d = 0; d < shape.documents; ++d) {
        const QString rid = resourceIdOf(d);
        SCOPED_TRACE(rid.toStdString());
        const auto record = entry(rid);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->accessListUnavailable(), shape.readOnItsOwn);
        EXPECT_EQ(storedReaders(rid), shape.readOnItsOwn ? 0 : shape.readers);
        EXPECT_EQ(accessIndexOf(rid), shape.readOnItsOwn ? DocumentRowRoles::kAccessNotKnown : 1);
        EXPECT_EQ(offersVisibility(rid), !shape.readOnItsOwn);
        TQFileViewController* view = show(rid);
        EXPECT_EQ(view->privacyButton()->text(), shape.readOnItsOwn ? unknown : privately);
        auto* people = qobject_cast<TQSharingContactsController*>(view->tabController(1));
        ASSERT_TRUE(people);
        people->refresh();
        EXPECT_EQ(people->unavailableLabel()->isVisibleTo(people->view()), shape.readOnItsOwn);
        EXPECT_EQ(people->unavailableLabel()->text(),
                  StringTable::text(QStringLiteral("AccessListNotKnownYet")));
        EXPECT_EQ(people->privacySettings()->isEnabled(), !shape.readOnItsOwn);
    }
    if (shape.readOnItsOwn) {
        EXPECT_TRUE(test::waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 20000));
    }

    m_account.service.clearFaults();
    for (int d = 0; d < shape.documents; ++d) {
        const QString rid = resourceIdOf(d);
        SCOPED_TRACE(rid.toStdString());
        ASSERT_TRUE(test::waitUntil(
            [&] { return !entry(rid)->accessListUnavailable() && storedReaders(rid) == shape.readers; },
            60000))
            << storedReaders(rid);
        EXPECT_TRUE(test::waitUntil([&] { return accessIndexOf(rid) == 1; }, 10000));
        EXPECT_TRUE(offersVisibility(rid));
        TQFileViewController* view = show(rid);
        EXPECT_EQ(view->privacyButton()->text(), privately);
        auto* people = qobject_cast<TQSharingContactsController*>(view->tabController(1));
        ASSERT_TRUE(people);
        people->refresh();
        EXPECT_FALSE(people->unavailableLabel()->isVisibleTo(people->view()));
        EXPECT_TRUE(people->privacySettings()->isEnabled());
    }
    // Only a list that passed the limit is read on its own, and always in pages of the feed.
    const auto reads = accessListReads();
    EXPECT_EQ(reads.size(), shape.readOnItsOwn ? (shape.readers + 499) / 500 : 0);
    for (const auto& read : reads)
        EXPECT_EQ(read.query.value(QStringLiteral("max-results")), QStringLiteral("500"));
}

// A read that fails (the service unreachable) is said to have failed, with when it is read again, in the
// people tab and the sharing windows of one and of several documents; nothing reads it while the
// document stays as it was, and its next change reads it and shows its people.
TEST_F(CrowdedAccessListTest, AReadThatFailsIsSaidToHaveFailedUntilTheDocumentChanges)
{
    const Case shape{"Crowded", 1, 1800, true};
    startHoldingAccessLists(seedOf(shape), 4);
    ASSERT_FALSE(HasFatalFailure());
    const QString rid = resourceIdOf(0);
    ASSERT_TRUE(test::waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 20000));
    TQFileViewController* view = show(rid);
    auto* tab = qobject_cast<TQSharingContactsController*>(view->tabController(1));
    ASSERT_TRUE(tab);
    tab->refresh();
    EXPECT_EQ(tab->unavailableLabel()->text(), StringTable::text(QStringLiteral("AccessListNotKnownYet")));

    // The service goes away in the middle of the read.
    const quint16 port = m_account.service.port();
    m_account.service.stop();
    ASSERT_TRUE(test::waitUntil([&] { return entry(rid)->accessListReadFailed(); }, 30000));
    EXPECT_TRUE(entry(rid)->accessListUnavailable());

    auto one = std::make_unique<TQSharingContactsController>();
    one->setItem(entry(rid));
    auto several = std::make_unique<TQSharingDetailsController>();
    several->setItems(SharingPermissions::Items{entry(QStringLiteral("document:small0")), entry(rid)});
    for (TQSharingContactsController* list :
         {one.get(), static_cast<TQSharingContactsController*>(several.get())}) {
        QWidget* shown = list->view();
        shown->resize(520, 420);
        ASSERT_TRUE(test::showAndExpose(shown));
        list->viewDidInstall();
    }
    const QString failed = StringTable::text(QStringLiteral("AccessListReadFailed"));
    const QString severalFailed = StringTable::text(QStringLiteral("AccessListsReadFailed"));
    EXPECT_NE(failed, StringTable::text(QStringLiteral("AccessListNotKnownYet")));
    const auto says = [&](TQSharingContactsController* list, const QString& text) {
        QLabel* label = list->unavailableLabel();
        return label->text() == text && label->isVisibleTo(list->view()) &&
               !list->privacySettings()->isEnabled();
    };
    // The open tab follows the store; the windows opened after say the same.
    EXPECT_TRUE(test::waitUntil([&] { return says(tab, failed); }, 10000))
        << tab->unavailableLabel()->text().toStdString();
    EXPECT_TRUE(says(one.get(), failed)) << one->unavailableLabel()->text().toStdString();
    EXPECT_TRUE(says(several.get(), severalFailed)) << several->unavailableLabel()->text().toStdString();
    EXPECT_EQ(view->privacyButton()->text(), StringTable::text(QStringLiteral("SharingNotKnownYet")));
    EXPECT_EQ(accessIndexOf(rid), DocumentRowRoles::kAccessNotKnown);

    // Back, with the document as it was: an update reads nothing and the read stays failed.
    m_account.service.clearFaults();
    ASSERT_TRUE(m_account.service.start(port));
    m_account.service.clearJournal();
    test::SyncRecorder unchanged;
    ASSERT_TRUE(m_account.runFast(unchanged));
    ASSERT_TRUE(unchanged.error.isNull()) << unchanged.error.description().toStdString();
    EXPECT_TRUE(accessListReads().isEmpty());
    EXPECT_TRUE(entry(rid)->accessListReadFailed());

    // Its next change reads it again: the people come, in every view.
    ASSERT_TRUE(m_account.service.renameDocument(rid, QStringLiteral("Crowded, renamed")));
    test::SyncRecorder changed;
    ASSERT_TRUE(m_account.runFast(changed));
    ASSERT_TRUE(changed.error.isNull()) << changed.error.description().toStdString();
    ASSERT_TRUE(test::waitUntil(
        [&] { return !entry(rid)->accessListUnavailable() && storedReaders(rid) == shape.readers; }, 60000))
        << storedReaders(rid);
    EXPECT_FALSE(entry(rid)->accessListReadFailed());
    for (TQSharingContactsController* list :
         {tab, one.get(), static_cast<TQSharingContactsController*>(several.get())}) {
        EXPECT_TRUE(
            test::waitUntil([&] { return !list->unavailableLabel()->isVisibleTo(list->view()); }, 10000));
        EXPECT_TRUE(list->privacySettings()->isEnabled());
        EXPECT_GE(list->rowCount(), shape.readers);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, CrowdedAccessListTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tavrel
