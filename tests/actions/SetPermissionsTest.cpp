/*
 * Tests the SetPermissions action and its handler steps against a local service through the
 * document-changes fixture. A one-document share reads the document's access list, posts a batch
 * of insert and update entries for it, and then posts to the expandAcl batch. The tests read those
 * requests back from the service journal and parse the posted batch XML with batchEntries to see
 * each entry's operation, scope, role and ids. Results are checked in four places: the requester's
 * answer, the service's access list, the stored record's editors and owner, and the notifications
 * shown. Some tests loop over rows that share one journal and one notification queue.
 */
#include "DocumentChangesFixture.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/VUvodozuManager.h"

#include <pugixml.hpp>

namespace tavrel::test {

namespace {

// Builds one ACLEntries item: a user-scoped entry for the address with the given role, its display
// name set even when empty, wrapped in a QVariant.
QVariant person(const QString& address, qint32 role, const QString& name = {})
{
    TQACLEntry entry(TQACLEntry::User, role, address);
    entry.setDisplayName(name);
    return QVariant::fromValue(entry);
}

// What batchEntries reads from one posted entry; batchId and id are kept apart because an entry
// carries two id elements.
struct BatchEntry
{
    QString batchId, operation, scope, role, id;
};

// The entries of a posted batch, as the service read them.
QList<BatchEntry> batchEntries(const QByteArray& body)
{
    // Elements are matched on their local name, the part after the last colon, so namespace
    // prefixes do not matter; a body that fails to parse has no document element and yields an
    // empty list.
    QList<BatchEntry> entries;
    pugi::xml_document doc;
    doc.load_buffer(body.constData(), size_t(body.size()));
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) {
        // Only the root's direct children named entry count; any other child of the feed is
        // skipped.
        if (QString::fromUtf8(e.name()).section(QLatin1Char(':'), -1) != QLatin1String("entry"))
            continue;
        BatchEntry out;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            const QString name = QString::fromUtf8(c.name()).section(QLatin1Char(':'), -1);
            // Two elements share the local name id: the one written with a prefix is the batch id,
            // and the plain one is the entry's own id.
            if (name == QLatin1String("id") && QString::fromUtf8(c.name()).contains(QLatin1Char(':')))
                out.batchId = QString::fromUtf8(c.child_value());
            else if (name == QLatin1String("id"))
                out.id = QString::fromUtf8(c.child_value());
            else if (name == QLatin1String("operation"))
                out.operation = QString::fromUtf8(c.attribute("type").value());
            else if (name == QLatin1String("scope"))
                out.scope = QString::fromUtf8(c.attribute("type").value()) + QLatin1Char(':') +
                            QString::fromUtf8(c.attribute("value").value());
            else if (name == QLatin1String("role"))
                out.role = QString::fromUtf8(c.attribute("value").value());
        }
        // Appended even when none of its children matched, so the list has one item per entry
        // element.
        entries.append(out);
    }
    return entries;
}

} // namespace

using SetPermissionsTest = DocumentChangesTest;

TEST_F(SetPermissionsTest, UpdatesExistingGranteesInsertsNewOnesAndTellsTheUser)
{
    const QVariantList people = {person(QStringLiteral("Ann@Example.org"), TQACLEntry::Reader),
                                 person(QStringLiteral("carl@example.org"), TQACLEntry::Writer),
                                 person(QStringLiteral("dave@example.org"), TQACLEntry::Commenter)};
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(QStringLiteral("SetPermissions"), requester,
                  {{QStringLiteral("documentEntities"), recordValues({QStringLiteral("document:alpha")})},
                   {QStringLiteral("ACLEntries"), people},
                   {QStringLiteral("statusID"), QStringLiteral("share_1")}}));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    ASSERT_EQ(requester.result().toList().size(), 1);

    // Three requests in this order: the access list read with max-results=500, the document's own
    // ACL batch, then the expandAcl batch.
    EXPECT_EQ(
        requestLines(),
        (QStringList{QStringLiteral("GET /feeds/default/private/full/document:alpha/acl?max-results=500"),
                     QStringLiteral("POST /feeds/default/private/full/document:alpha/acl/batch"),
                     QStringLiteral("POST /feeds/default/private/expandAcl/batch")}));
    // The second request is the document's ACL batch, the one that carries the per-person entries.
    const QList<BatchEntry> sent = batchEntries(journal().at(1).body);
    ASSERT_EQ(sent.size(), 3);
    // Ann is on the list under another letter case: her entry is updated, not added twice.
    EXPECT_EQ(sent.at(0).operation, QStringLiteral("update"));
    // The update names the existing entry by its id, which ends in the lowercased, percent-encoded
    // scope of the address already on the list.
    EXPECT_TRUE(sent.at(0).id.endsWith(QStringLiteral("acl/user%3Aann%40example.org")))
        << sent.at(0).id.toStdString();
    EXPECT_EQ(sent.at(0).role, QStringLiteral("reader"));
    EXPECT_EQ(sent.at(1).operation, QStringLiteral("insert"));
    EXPECT_EQ(sent.at(1).scope, QStringLiteral("user:carl@example.org"));
    EXPECT_EQ(sent.at(2).operation, QStringLiteral("insert"));
    // Batch ids are numbered from 1 in the order the people were given.
    EXPECT_EQ(QStringList({sent.at(0).batchId, sent.at(1).batchId, sent.at(2).batchId}),
              (QStringList{QStringLiteral("batch_1"), QStringLiteral("batch_2"), QStringLiteral("batch_3")}));

    const QStringList onService = serviceAccessList(QStringLiteral("document:alpha"));
    EXPECT_TRUE(onService.contains(QStringLiteral("ann@example.org=reader")))
        << onService.join(' ').toStdString();
    EXPECT_TRUE(onService.contains(QStringLiteral("carl@example.org=writer")));
    EXPECT_TRUE(onService.contains(QStringLiteral("default=reader"))) << "people not named keep their access";
    QStringList editors;
    // Collects the stored record's editor addresses to check that the store was brought in line
    // with the service.
    for (const auto& mail : record(QStringLiteral("document:alpha"))->editors())
        editors.append(mail->address());
    EXPECT_TRUE(editors.contains(QStringLiteral("carl@example.org"))) << "the store holds the new list";

    // One notification for one document: its title, and a message counting the three people.
    const QList<Shown> shown = m_notifications.takeAll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, QStringLiteral("Alpha"));
    EXPECT_EQ(shown.first().message, TQLocalizedStrings::localizedStringForKey(
                                         QStringLiteral("SetPermissionNotification1ItemMoreContacts"))
                                         .arg(3));
}

TEST_F(SetPermissionsTest, TheOwnerNamedInAnyLetterCaseKeepsTheDocument)
{
    struct Row
    {
        const char* document;
        QVariantList people;
        QStringList kept; // on the service afterwards
        bool batchSent;
    };
    const QList<Row> rows = {
        // The user's own address in another letter case, among others.
        {"document:alpha",
         {person(QStringLiteral("Demo@Tavrel.TEST"), TQACLEntry::Reader),
          person(QStringLiteral("eve@example.org"), TQACLEntry::Reader)},
         {QStringLiteral("demo@tavrel.test=owner"), QStringLiteral("eve@example.org=reader")},
         true},
        // Only the owner named: nothing to send.
        {"document:beta",
         {person(QStringLiteral("DEMO@tavrel.test"), TQACLEntry::Writer)},
         {QStringLiteral("demo@tavrel.test=owner")},
         false},
        // Someone else's document, shared on by a writer who may invite.
        {"document:shared",
         {person(QStringLiteral("Bob@Example.org"), TQACLEntry::Commenter)},
         {QStringLiteral("bob@example.org=owner")},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document);
        const QString rid = QString::fromLatin1(row.document);
        // The journal is not cleared between rows, so each row looks only at the requests after
        // this index.
        const qsizetype before = journal().size();
        const QString owner = row.kept.first().section(u'=', 0, 0);
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("SetPermissions"), requester,
                              {{QStringLiteral("documentEntities"), recordValues({rid})},
                               {QStringLiteral("ACLEntries"), row.people}}));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        const QStringList onService = serviceAccessList(rid);
        for (const QString& rule : row.kept)
            EXPECT_TRUE(onService.contains(rule)) << onService.join(' ').toStdString();
        bool batchSent = false;
        for (qsizetype i = before; i < journal().size(); ++i)
            if (journal().at(i).path.endsWith(QStringLiteral("/acl/batch"))) {
                batchSent = true;
                for (const BatchEntry& entry : batchEntries(journal().at(i).body))
                    EXPECT_NE(entry.scope.toLower(), QStringLiteral("user:") + owner)
                        << "the owner's entry is not sent";
            }
        // Worked cases: alpha sends a batch for eve alone, while beta and shared name only their
        // owners, so no batch is sent for them.
        EXPECT_EQ(batchSent, row.batchSent);
        ASSERT_TRUE(record(rid)->owner());
        // The stored owner is unchanged, compared in lowercase with the address taken from the
        // kept rule.
        EXPECT_EQ(record(rid)->owner()->address().toLower(), owner);
    }
}

TEST_F(SetPermissionsTest, OneAddressInTwoLetterCasesIsOneEntryWithTheHighestRole)
{
    struct Row
    {
        const char* name;
        QVariantList people;
        QString operation; // of the one entry sent
        QString role;
        QString rule; // on the service afterwards
    };
    const QList<Row> rows = {
        {"someone new",
         {person(QStringLiteral("Eve@Example.org"), TQACLEntry::Reader),
          person(QStringLiteral("eve@EXAMPLE.org"), TQACLEntry::Writer)},
         QStringLiteral("insert"),
         QStringLiteral("writer"),
         QStringLiteral("eve@example.org=writer")},
        {"someone on the list, the higher role first",
         {person(QStringLiteral("ann@example.org"), TQACLEntry::Writer),
          person(QStringLiteral("ANN@example.org"), TQACLEntry::Commenter)},
         QStringLiteral("update"),
         QStringLiteral("writer"),
         QStringLiteral("ann@example.org=writer")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing the journal and notifications for each row lets the indexes below start from
        // zero.
        m_account.service.clearJournal();
        m_notifications.takeAll();
        ActionRequester requester;
        ASSERT_TRUE(
            runAction(QStringLiteral("SetPermissions"), requester,
                      {{QStringLiteral("documentEntities"), recordValues({QStringLiteral("document:alpha")})},
                       {QStringLiteral("ACLEntries"), row.people}}));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        // The same three requests as a one-document share: the list read, the ACL batch and the
        // expandAcl batch.
        ASSERT_EQ(journal().size(), 3) << requestLines().join(u'\n').toStdString();
        const QList<BatchEntry> sent = batchEntries(journal().at(1).body);
        // The two spellings merge into one entry with the higher role: Reader and Writer for a
        // newcomer give one writer insert, and Writer and Commenter for Ann give one writer
        // update.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().operation, row.operation);
        EXPECT_EQ(sent.first().role, row.role);
        const QStringList rules = serviceAccessList(QStringLiteral("document:alpha"));
        // Compared without regard to case, so the test does not pin which spelling the service
        // keeps.
        EXPECT_TRUE(rules.contains(row.rule, Qt::CaseInsensitive)) << rules.join(u' ').toStdString();
        const QList<Shown> shown = m_notifications.takeAll();
        ASSERT_EQ(shown.size(), 1);
        // The message names the first spelling given, as the single contact.
        EXPECT_EQ(shown.first().message, TQLocalizedStrings::localizedStringForKey(
                                             QStringLiteral("SetPermissionNotification1Item1Contact"))
                                             .arg(row.people.first().value<TQACLEntry>().value()))
            << "one person";
    }
}

TEST_F(SetPermissionsTest, NotificationTextsFollowTheNumbersOfDocumentsAndPeople)
{
    struct Row
    {
        QStringList documents;
        QVariantList people;
        bool modified;
        QString title, message; // empty title: no notification
    };
    // Title used when more than one document was shared, filled in with their count.
    const QString many = TQLocalizedStrings::localizedStringForKey(QStringLiteral("ManyItems"));
    // Worked rows: one document and one person give the document's title and the 1Item1Contact
    // text with the address. Two documents give "ManyItems" with 2 and the display name Eve.
    // modified=true gives no notification, and naming Ann as owner gives ChangeOwnerNotification
    // with her name.
    const QList<Row> rows = {
        {{QStringLiteral("document:beta")},
         {person(QStringLiteral("eve@example.org"), TQACLEntry::Reader)},
         false,
         QStringLiteral("Beta"),
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("SetPermissionNotification1Item1Contact"))
             .arg(QStringLiteral("eve@example.org"))},
        {{QStringLiteral("document:beta"), QStringLiteral("spreadsheet:gamma")},
         {person(QStringLiteral("eve@example.org"), TQACLEntry::Reader, QStringLiteral("Eve"))},
         false,
         many.arg(2),
         TQLocalizedStrings::localizedStringForKey(
             QStringLiteral("SetPermissionNotificationMoreItems1Contact"))
             .arg(QStringLiteral("Eve"))},
        {{QStringLiteral("document:beta")},
         {person(QStringLiteral("eve@example.org"), TQACLEntry::Writer)},
         true,
         {},
         {}},
        // A new owner, the user staying an editor: the change of owner is told, not a share.
        {{QStringLiteral("document:beta")},
         {person(QStringLiteral("ann@example.org"), TQACLEntry::Owner, QStringLiteral("Ann")),
          person(QStringLiteral("demo@tavrel.test"), TQACLEntry::Writer)},
         false,
         QStringLiteral("Beta"),
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("ChangeOwnerNotification"))
             .arg(QStringLiteral("Ann"))},
    };
    for (const Row& row : rows) {
        // Each row is traced by its expected message; the silent row's message is empty.
        SCOPED_TRACE(row.message.toStdString());
        QVariantMap parameters = {{QStringLiteral("documentEntities"), recordValues(row.documents)},
                                  {QStringLiteral("ACLEntries"), row.people}};
        if (row.modified)
            parameters.insert(QStringLiteral("modified"), true);
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("SetPermissions"), requester, parameters));
        EXPECT_TRUE(requester.error().isNull());
        const QList<Shown> shown = m_notifications.takeAll();
        // An empty expected title means nothing may be shown, and the row ends there.
        if (row.title.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, row.title);
        EXPECT_EQ(shown.first().message, row.message);
    }
}

// A refusal is the refused document's alone: the others are shared all the same, and only it remains.
TEST_F(SetPermissionsTest, ARefusalInTheMiddleNamesThatDocumentAndTheOthersAreShared)
{
    // The user only reads the second document: the service refuses its entry inside the batch.
    const QStringList order = {QStringLiteral("document:beta"), QStringLiteral("document:readonly"),
                               QStringLiteral("spreadsheet:gamma")};
    // Read beforehand so the test can show that the refused document's access list on the service
    // is left as it was.
    const QStringList readonlyBefore = serviceAccessList(QStringLiteral("document:readonly"));
    ActionRequester requester;
    ASSERT_TRUE(runAction(QStringLiteral("SetPermissions"), requester,
                          {{QStringLiteral("documentEntities"), recordValues(order)},
                           {QStringLiteral("ACLEntries"),
                            QVariantList{person(QStringLiteral("eve@example.org"), TQACLEntry::Writer)}}}));
    // A partial failure: the error reports that some fetches failed, yet the result still lists
    // what was shared.
    EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kSomeFetchErrorCode);
    // The result holds the two shared records in the order they were given, without the refused
    // one.
    const QVariantList shared = requester.result().toList();
    ASSERT_EQ(shared.size(), 2);
    EXPECT_EQ(shared.first().value<ManagedObjectPtr>(),
              std::static_pointer_cast<ManagedObject>(record(QStringLiteral("document:beta"))));
    EXPECT_EQ(shared.last().value<ManagedObjectPtr>(),
              std::static_pointer_cast<ManagedObject>(record(QStringLiteral("spreadsheet:gamma"))));
    for (const QString& id : {QStringLiteral("document:beta"), QStringLiteral("spreadsheet:gamma")})
        EXPECT_TRUE(serviceAccessList(id).contains(QStringLiteral("eve@example.org=writer")))
            << id.toStdString();
    EXPECT_EQ(serviceAccessList(QStringLiteral("document:readonly")), readonlyBefore);
    // The error carries the part of the request not done, and its documentEntities holds only the
    // refused document.
    const QVariantList remaining = RequestRemainder::remainderOf(requester.error())
                                       .parameters.value(QStringLiteral("documentEntities"))
                                       .toList();
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining.first().value<ManagedObjectPtr>(),
              std::static_pointer_cast<ManagedObject>(record(QStringLiteral("document:readonly"))));
    EXPECT_TRUE(m_notifications.takeAll().isEmpty()) << "no success is announced";
}

TEST_F(SetPermissionsTest, WritersShareOnlyWhereWritersMayInvite)
{
    struct Row
    {
        const char* document;
        bool shares;
    };
    // document:shared lets writers invite and document:closed does not, so the same request
    // succeeds on one and fails on the other.
    for (const Row& row : {Row{"document:shared", true}, Row{"document:closed", false}}) {
        SCOPED_TRACE(row.document);
        const QString rid = QString::fromLatin1(row.document);
        ActionRequester requester;
        ASSERT_TRUE(
            runAction(QStringLiteral("SetPermissions"), requester,
                      {{QStringLiteral("documentEntities"), recordValues({rid})},
                       {QStringLiteral("ACLEntries"),
                        QVariantList{person(QStringLiteral("eve@example.org"), TQACLEntry::Reader)}}}));
        // On the closed document the action answers an error, nothing reaches the service's list
        // and nothing is shown.
        EXPECT_EQ(requester.error().isNull(), row.shares);
        EXPECT_EQ(serviceAccessList(rid).contains(QStringLiteral("eve@example.org=reader")), row.shares);
        EXPECT_EQ(m_notifications.takeAll().size(), row.shares ? 1 : 0);
    }
}

TEST_F(SetPermissionsTest, StepsRefuseWhatTheyCannotWorkWith)
{
    struct Row
    {
        const char* action;
        QVariantMap parameters;
    };
    // Each row calls a handler step by name, with parameters that lack something the step needs;
    // every one must answer the missing-parameter code.
    const QList<Row> rows = {
        {"SetPermissionHandler", {{QStringLiteral("ACLEntries"), QVariantList{}}}},
        {"SetPermissionHandler",
         {{QStringLiteral("feedACL"), QStringLiteral("feed")},
          {QStringLiteral("ACLEntries"), QVariantList{}}}},
        {"SetGeneralACLPermissionHandler", {}},
        {"RemovePermissionHandler",
         {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("document:beta"))}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        ActionRequester requester;
        ASSERT_TRUE(runAction(QString::fromLatin1(row.action), requester, row.parameters));
        EXPECT_EQ(requester.error().code(), VUvodozuManager::kMissingParameterErrorCode);
    }
    // Checked once after all the rows: no step sent any request.
    EXPECT_TRUE(journal().isEmpty());
}

TEST_F(SetPermissionsTest, NoDocumentsAnswerAtOnceWithNothingShared)
{
    ActionRequester requester;
    ASSERT_TRUE(runAction(QStringLiteral("SetPermissions"), requester,
                          {{QStringLiteral("documentEntities"), QVariantList{}},
                           {QStringLiteral("ACLEntries"),
                            QVariantList{person(QStringLiteral("eve@example.org"), TQACLEntry::Reader)}}}));
    // An empty document list is not refused: it succeeds with an empty result, sends no request
    // and shows no notification.
    EXPECT_TRUE(requester.error().isNull());
    EXPECT_TRUE(requester.result().toList().isEmpty());
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(m_notifications.takeAll().isEmpty());
}

} // namespace tavrel::test
