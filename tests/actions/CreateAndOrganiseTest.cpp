/*
 * Covers creating, filing, starring and marking documents through DocumentChangesTest and the
 * local service's request journal. The creation tests check the kind and untitled title posted for
 * each type, creation inside a collection with a star or in the trash, and requests refused before
 * anything is sent. The organising tests check putting documents into a collection and taking one
 * out, batch stars with their re-read, a star refused as stale and retried after a read, viewed
 * marks that stay local, and the writers-can-invite flag sent as a PUT. A changes poll after the
 * user's own star must announce nothing, while a rename by the owner is announced.
 */
#include "DocumentChangesFixture.h"
#include "actions/DocumentActions.h"
#include "model/Category.h"
#include "model/File.h"
#include "pipeline/VUvodozuManager.h"
#include "support/SyncRecorder.h"

#include <pugixml.hpp>

namespace tavrel::test {

namespace {

// The kind category's term and the title of a posted entry.
QPair<QString, QString> kindAndTitle(const QByteArray& body)
{
    // The parse result is not checked. For an unreadable body, the walk finds no children and both
    // strings stay empty.
    pugi::xml_document doc;
    doc.load_buffer(body.constData(), size_t(body.size()));
    QString kind, title;
    // Only the direct children of the root element are looked at, and a later match overwrites an
    // earlier one.
    for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling()) {
        const QString name = QString::fromUtf8(c.name()).section(QLatin1Char(':'), -1);
        // The kind is the part of the term after its last '#', so a term ending "#document" gives
        // "document".
        if (name == QLatin1String("category") &&
            QString::fromUtf8(c.attribute("scheme").value()).endsWith(QLatin1String("#kind")))
            kind = QString::fromUtf8(c.attribute("term").value()).section(QLatin1Char('#'), -1);
        else if (name == QLatin1String("title"))
            title = QString::fromUtf8(c.child_value());
    }
    return {kind, title};
}

} // namespace

using CreateAndOrganiseTest = DocumentChangesTest;

TEST_F(CreateAndOrganiseTest, CreatesTheKindAskedForWithItsUntitledName)
{
    struct Row
    {
        QString type, kind, title;
        bool collection;
    };
    // Each row pairs the requested type with the kind posted, the default title and whether the
    // created record is a collection; only the folder row is.
    const QList<Row> rows = {
        {QStringLiteral("document"), QStringLiteral("document"), QStringLiteral("Untitled Document"), false},
        {QStringLiteral("spreadsheet"), QStringLiteral("spreadsheet"), QStringLiteral("Untitled Spreadsheet"),
         false},
        {QStringLiteral("presentation"), QStringLiteral("presentation"),
         QStringLiteral("Untitled Presentation"), false},
        {QStringLiteral("drawing"), QStringLiteral("drawing"), QStringLiteral("Untitled Drawing"), false},
        {QStringLiteral("folder"), QStringLiteral("folder"), QStringLiteral("Untitled Folder"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type.toStdString());
        // Cleared for each row, so journal() holds just this creation.
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("CreateEmptyDocument"), requester,
                              {{QStringLiteral("type"), row.type},
                               {QStringLiteral("collectionEntity"), QVariant()},
                               {QStringLiteral("statusID"), QStringLiteral("create_1")}}));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        // A plain creation is a single POST with no follow-up request.
        ASSERT_EQ(journal().size(), 1);
        EXPECT_EQ(journal().first().method, QStringLiteral("POST"));
        EXPECT_EQ(journal().first().path, QStringLiteral("/feeds/default/private/expandAcl"));
        EXPECT_EQ(kindAndTitle(journal().first().body), qMakePair(row.kind, row.title));
        // The result variant holds the created record as a managed object.
        const auto created =
            std::dynamic_pointer_cast<FileEntryAbstract>(requester.result().value<ManagedObjectPtr>());
        ASSERT_TRUE(created);
        EXPECT_EQ(created->title(), row.title);
        // The returned record is a Category for the folder row and for no other.
        EXPECT_EQ(bool(std::dynamic_pointer_cast<Category>(created)), row.collection);
        EXPECT_TRUE(record(created->resourceId())) << "the new item is in the store";
        EXPECT_EQ(m_account.service.documentTitle(created->resourceId()), row.title);
    }
}

TEST_F(CreateAndOrganiseTest, CreatesInACollectionTrashedOrStarred)
{
    ActionRequester requester;
    // One action names the document, files it into folder:box and stars it.
    ASSERT_TRUE(runAction(QStringLiteral("CreateEmptyDocument"), requester,
                          {{QStringLiteral("type"), QStringLiteral("document")},
                           {QStringLiteral("newName"), QStringLiteral("Notes")},
                           {QStringLiteral("collectionEntity"), recordValue(QStringLiteral("folder:box"))},
                           {QStringLiteral("isStarred"), true}}));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    // The service moves a new entry's tag once its create is answered: the star sent with the created
    // tag is refused, and goes again on the entry read.
    const QStringList lines = requestLines();
    // Four requests: the POST into the collection's contents, the star PUT refused with 412, the
    // read of the new entry, and the star PUT sent again with the tag read.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("POST /feeds/default/private/full/folder:box/contents"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("PUT /feeds/default/private/expandAcl/document:")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("GET /feeds/default/private/expandAcl/document:")));
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("PUT /feeds/default/private/expandAcl/document:")));
    // The first star PUT fails on the tag the create answered with, and the second, sent with the
    // tag read, succeeds.
    EXPECT_EQ(journal().at(1).status, 412);
    EXPECT_EQ(journal().at(3).status, 200);
    const auto created =
        std::dynamic_pointer_cast<FileEntryAbstract>(requester.result().value<ManagedObjectPtr>());
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isStarred()) << "the answer is the starred record";
    EXPECT_EQ(created->title(), QStringLiteral("Notes"));

    m_account.service.clearJournal();
    ActionRequester trashed;
    // These arguments ask for a trashed spreadsheet in no collection. The trash travels in the
    // creating POST itself, as labels#trashed in its body.
    ASSERT_TRUE(runAction(
        DocumentActions::createEmptyDocument({}, QStringLiteral("spreadsheet"), nullptr, false, true),
        trashed));
    ASSERT_TRUE(trashed.error().isNull());
    EXPECT_TRUE(QString::fromUtf8(journal().first().body).contains(QStringLiteral("labels#trashed")));
    const auto inTrash =
        std::dynamic_pointer_cast<FileEntryAbstract>(trashed.result().value<ManagedObjectPtr>());
    ASSERT_TRUE(inTrash);
    EXPECT_TRUE(inTrash->isTrashed());
}

TEST_F(CreateAndOrganiseTest, BadRequestsCreateNothing)
{
    // An unknown type, a trash flag given as a string rather than a bool, and a star with no type
    // at all.
    const QList<QVariantMap> rows = {
        {{QStringLiteral("type"), QStringLiteral("form")}},
        {{QStringLiteral("type"), QStringLiteral("document")},
         {QStringLiteral("isTrashed"), QStringLiteral("yes")}},
        {{QStringLiteral("isStarred"), true}},
    };
    for (const QVariantMap& parameters : rows) {
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("CreateEmptyDocument"), requester, parameters));
        // Each one is refused as a missing parameter, even where a value is present but cannot be
        // used.
        EXPECT_EQ(requester.error().code(), VUvodozuManager::kMissingParameterErrorCode);
        EXPECT_FALSE(requester.result().isValid());
    }
    // Checked after all three rows: none of them sent any request.
    EXPECT_TRUE(journal().isEmpty()) << "a refused creation is never followed by the starring step";
}

TEST_F(CreateAndOrganiseTest, PutsDocumentsIntoACollectionAndTakesThemOut)
{
    const QVariant box = recordValue(QStringLiteral("folder:box"));
    ActionRequester assign;
    // Files alpha and beta into folder:box in one action.
    ASSERT_TRUE(runAction(DocumentActions::assignCollection({QStringLiteral("tocollection_1")},
                                                            recordValues({QStringLiteral("document:alpha"),
                                                                          QStringLiteral("document:beta")}),
                                                            box.value<ManagedObjectPtr>()),
                          assign));
    ASSERT_TRUE(assign.error().isNull()) << assign.error().localizedDescription().toStdString();
    EXPECT_EQ(assign.result().toList().size(), 2);
    // The collection's content is read once for the address both are posted to, each in a request of
    // its own (they may go at once, in either order).
    const QList<localservice::JournalEntry> sent = journal();
    // One GET of the collection's contents, then one POST per document. The POSTs may arrive in
    // either order, so they are checked together.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).method + QLatin1Char(' ') + sent.at(0).path,
              QStringLiteral("GET /feeds/default/private/full/folder:box/contents"));
    QStringList posts;
    for (const localservice::JournalEntry& request : sent.mid(1)) {
        EXPECT_EQ(request.method + QLatin1Char(' ') + request.path,
                  QStringLiteral("POST /feeds/default/private/full/folder:box/contents"));
        const QString posted = QString::fromUtf8(request.body);
        posts << posted;
        // Each posted entry carries a wildcard ETag, accepted in either attribute quote style.
        EXPECT_TRUE(posted.contains(QStringLiteral("etag=\"*\"")) ||
                    posted.contains(QStringLiteral("etag='*'")));
        EXPECT_FALSE(posted.contains(QStringLiteral("<title"))) << "only the identifier travels";
    }
    // The ids appear with the colon percent-encoded.
    EXPECT_TRUE(posts.join(u' ').contains(QStringLiteral("document%3Aalpha</id>")));
    EXPECT_TRUE(posts.join(u' ').contains(QStringLiteral("document%3Abeta</id>")));
    // The stored record now has exactly one parent link.
    EXPECT_EQ(record(QStringLiteral("document:alpha"))->gdataEntry()->parentLinks().size(), 1);

    m_account.service.clearJournal();
    ActionRequester unassign;
    ASSERT_TRUE(
        runAction(QStringLiteral("UnassignCollection"), unassign,
                  {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("spreadsheet:gamma"))},
                   {QStringLiteral("collectionEntity"), box}}));
    ASSERT_TRUE(unassign.error().isNull()) << unassign.error().localizedDescription().toStdString();
    EXPECT_EQ(requestLines(),
              (QStringList{
                  QStringLiteral("DELETE /feeds/default/private/full/folder:box/contents/spreadsheet:gamma"),
                  QStringLiteral("POST /feeds/default/private/expandAcl/batch")}));
    // The DELETE is sent unconditionally, with If-Match "*", and the batch POST after it re-reads
    // the entry.
    EXPECT_EQ(journal().first().headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
    // The store's record shows the removal only through that re-read.
    EXPECT_TRUE(record(QStringLiteral("spreadsheet:gamma"))->gdataEntry()->parentLinks().isEmpty())
        << "re-read into the store";

    ActionRequester none;
    // An empty list of documents succeeds with an empty result.
    ASSERT_TRUE(runAction(
        DocumentActions::assignCollection({}, QVariantList{}, box.value<ManagedObjectPtr>()), none));
    EXPECT_TRUE(none.error().isNull());
    EXPECT_TRUE(none.result().toList().isEmpty());
}

TEST_F(CreateAndOrganiseTest, StarsSeveralInOneBatchAndReReadsThem)
{
    ActionRequester requester;
    ASSERT_TRUE(runAction(
        DocumentActions::star(
            {}, recordValues({QStringLiteral("document:alpha"), QStringLiteral("document:readonly")}), true),
        requester));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    EXPECT_EQ(requester.result().toList().size(), 2);
    // The batch and its single re-read.
    ASSERT_EQ(journal().size(), 2);
    const QString batch = QString::fromUtf8(journal().first().body);
    EXPECT_EQ(batch.count(QStringLiteral("<entry")), 2);
    // Both entries are updates, counted in either attribute quote style.
    EXPECT_EQ(batch.count(QStringLiteral("type=\"update\"")) + batch.count(QStringLiteral("type='update'")),
              2);
    // Whole entries, as an update replaces the entry: titles and the entity tags they were read with.
    EXPECT_TRUE(batch.contains(QStringLiteral("<title")) && batch.contains(QStringLiteral("Read only")))
        << batch.toStdString();
    // No wildcard tag: each update carries the tag its entry was read with, so a change made in
    // the meantime gets the update refused rather than overwritten.
    EXPECT_FALSE(batch.contains(QStringLiteral("etag=\"*\"")) || batch.contains(QStringLiteral("etag='*'")));
    EXPECT_TRUE(record(QStringLiteral("document:alpha"))->isStarred());
    // document:readonly can only be read by the user, yet the star still lands on it.
    EXPECT_TRUE(record(QStringLiteral("document:readonly"))->isStarred()) << "a reader stars for themself";
    EXPECT_FALSE(record(QStringLiteral("document:alpha"))->isTrashed());

    m_account.service.clearJournal();
    // A fault makes the batch POST fail with 400.
    m_account.service.addFault(
        {localservice::Fault::Status, QStringLiteral("POST"), QStringLiteral("/batch$"), 1, 400});
    ActionRequester failed;
    ASSERT_TRUE(
        runAction(DocumentActions::star({}, recordValues({QStringLiteral("document:beta")}), true), failed));
    // A 400 on the batch maps to the unexpected-error code.
    EXPECT_EQ(failed.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    EXPECT_FALSE(failed.result().isValid());
    // Nothing is re-read after a failed batch, so the journal holds only the batch.
    EXPECT_EQ(journal().size(), 1) << "no re-read after a failed batch";
    EXPECT_FALSE(record(QStringLiteral("document:beta"))->isStarred());

    ActionRequester single;
    // The "Starred" action without its flag fails before anything is sent.
    ASSERT_TRUE(
        runAction(QStringLiteral("Starred"), single,
                  {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("document:beta"))}}));
    EXPECT_EQ(single.error().code(), VUvodozuManager::kMissingParameterErrorCode) << "no flag, no request";
}

// The user's own star moves only the entry's edited date: the next changes poll brings the entry back,
// but nobody else changed the document, so nothing is announced; a change by its owner still is.
TEST_F(CreateAndOrganiseTest, TheUsersOwnStarIsNeverAnnouncedAsSomeoneElsesUpdate)
{
    // Two documents the user does not own, so a change to them by someone else would be announced.
    const QStringList others{QStringLiteral("document:shared"), QStringLiteral("document:readonly")};
    ActionRequester starred;
    ASSERT_TRUE(runAction(DocumentActions::star({}, recordValues(others), true), starred));
    ASSERT_TRUE(starred.error().isNull()) << starred.error().localizedDescription().toStdString();
    // Drops the notifications of the star itself, so that only the poll's are counted.
    m_notifications.takeAll();

    SyncRecorder poll;
    // The poll reads the changes feed, which brings the starred entries back with new edited
    // dates.
    ASSERT_TRUE(m_account.runFast(poll));
    ASSERT_TRUE(poll.error.isNull()) << poll.error.localizedDescription().toStdString();
    ASSERT_FALSE(m_account.requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/private/changes"))
                     .isEmpty());
    for (const QString& rid : others)
        EXPECT_TRUE(record(rid)->isStarred()) << rid.toStdString();
    // Any notification from this poll fails the test, because only the user changed these entries.
    for (const Shown& shown : m_notifications.takeAll())
        ADD_FAILURE() << "announced: " << shown.title.toStdString() << " / " << shown.message.toStdString();

    // A rename made at the service counts as a change by someone else.
    ASSERT_TRUE(
        m_account.service.renameDocument(QStringLiteral("document:shared"), QStringLiteral("Shared v2")));
    ASSERT_TRUE(m_account.runFast(poll));
    const QList<Shown> shown = m_notifications.takeAll();
    // Exactly one notification, titled with the new name and saying who made the update.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, QStringLiteral("Shared v2"));
    EXPECT_TRUE(shown.first().message.startsWith(QStringLiteral("Updated by ")))
        << shown.first().message.toStdString();
}

// The star of an entry renamed elsewhere is refused as stale; the entry is read and starred as read, so
// the stored entry's old title never overwrites the new one.
TEST_F(CreateAndOrganiseTest, StarringAnEntryChangedElsewhereReadsItAndKeepsTheChange)
{
    // The rename happens at the service only, so the record keeps the old title and tag.
    ASSERT_TRUE(m_account.service.renameDocument(QStringLiteral("document:alpha"),
                                                 QStringLiteral("Renamed elsewhere")));
    ActionRequester requester;
    ASSERT_TRUE(runAction(
        DocumentActions::star(
            {}, recordValues({QStringLiteral("document:alpha"), QStringLiteral("document:beta")}), true),
        requester));
    EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    // The star of alpha is retried on the entry as read, so the service's title stands.
    EXPECT_EQ(m_account.service.documentTitle(QStringLiteral("document:alpha")),
              QStringLiteral("Renamed elsewhere"))
        << "the stored entry's old title did not overwrite the new one";
    EXPECT_TRUE(record(QStringLiteral("document:alpha"))->isStarred());
    EXPECT_TRUE(record(QStringLiteral("document:beta"))->isStarred());
    EXPECT_EQ(record(QStringLiteral("document:alpha"))->title(), QStringLiteral("Renamed elsewhere"));
}

TEST_F(CreateAndOrganiseTest, ViewedMarksStayLocalAndWritersCanInviteGoesToTheService)
{
    struct Row
    {
        QVariant flag;
        bool viewed;
    };
    // Three rows: no flag marks the documents as viewed, false clears the mark, and a string that
    // is not a bool, such as "no", acts like no flag and marks them as viewed.
    for (const Row& row : {Row{QVariant(), true}, Row{false, false}, Row{QStringLiteral("no"), true}}) {
        QVariantMap parameters = {
            {QStringLiteral("documentEntities"),
             recordValues({QStringLiteral("document:alpha"), QStringLiteral("folder:box")})}};
        if (row.flag.isValid())
            parameters.insert(QStringLiteral("isViewed"), row.flag);
        ActionRequester requester;
        // runAction returning true only shows that the callback came; the outcome is read from the
        // requester.
        ASSERT_TRUE(runAction(QStringLiteral("MarkAsViewed"), requester, parameters));
        ASSERT_TRUE(requester.error().isNull());
        EXPECT_EQ(requester.result().toList().size(), 2);
        for (const QString& rid : {QStringLiteral("document:alpha"), QStringLiteral("folder:box")}) {
            EXPECT_EQ(record(rid)->isViewed(), row.viewed);
            // New and viewed stay opposite in every row.
            EXPECT_EQ(record(rid)->isNew(), !row.viewed) << "a viewed document is no longer new";
        }
    }
    // Viewed marks send nothing to the service.
    EXPECT_TRUE(journal().isEmpty());

    ActionRequester invite;
    // The tag stored before the change, expected as the PUT's If-Match.
    const QString storedTag = record(QStringLiteral("folder:box"))->gdataEntry()->ETag();
    ASSERT_TRUE(runAction(DocumentActions::writersCanInvite({}, record(QStringLiteral("folder:box")), false),
                          invite));
    ASSERT_TRUE(invite.error().isNull()) << invite.error().localizedDescription().toStdString();
    // One PUT of the folder's entry, conditional on the stored tag.
    EXPECT_EQ(requestLines(), QStringList{QStringLiteral("PUT /feeds/default/private/expandAcl/folder:box")});
    EXPECT_EQ(journal().first().headers.value(QStringLiteral("if-match")), storedTag);
    // The record follows the answer to the PUT.
    EXPECT_FALSE(record(QStringLiteral("folder:box"))->writersCanInvite());

    ActionRequester refused;
    ASSERT_TRUE(runAction(
        DocumentActions::writersCanInvite({}, record(QStringLiteral("document:shared")), false), refused));
    // The user does not own document:shared, so the service refuses the change and the record
    // keeps its flag.
    EXPECT_EQ(refused.error().code(), VUvodozuManager::kUnexpectedErrorCode)
        << "that is the owner's to decide";
    EXPECT_TRUE(record(QStringLiteral("document:shared"))->writersCanInvite());
}

} // namespace tavrel::test
