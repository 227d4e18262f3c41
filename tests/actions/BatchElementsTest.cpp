/*
 * Checks that the GData batch bookkeeping elements (batch:id, batch:operation, batch:status) never
 * leak from one request into the stored entry text or into a later request. A recursive pugixml
 * walk collects every element in the batch namespace as "parent/child" local names, and it tracks
 * prefix declarations down the tree so any prefix the body chose is recognised. Each test runs
 * document actions through the fixture's runAction and then reads the service journal. PUT bodies
 * must hold no batch elements, and each batch POST must hold exactly one operation and one id per
 * entry. One test also sorts batch posts by the ETag they carry, to follow a stale-tag refusal,
 * its re-read and the retry.
 */
#include "DocumentChangesFixture.h"
#include "actions/DocumentActions.h"

#include <QFile>
#include <pugixml.hpp>

namespace tavrel::test {

namespace {

// The namespace URI is compared with the value of each xmlns: declaration, so the prefix a body
// uses is never assumed.
const char* const kBatchNamespace = "http://schemas.google.com/gdata/batch";

// The local names of the batch elements below `node`, each with the element it sits in
// ("entry/status"), whatever prefix the body gave the batch namespace.
QStringList batchElements(pugi::xml_node node, QMap<QString, QString> prefixes)
{
    // Declarations on this node are added before its children are visited. Because prefixes is a
    // copy, they reach this node's descendants but not its siblings or its parent.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const QString name = QString::fromUtf8(a.name());
        // "xmlns:batch" gives the key "batch": mid(6) drops the six characters of "xmlns:".
        if (name.startsWith(QLatin1String("xmlns:")))
            prefixes.insert(name.mid(6), QString::fromUtf8(a.value()));
    }
    QStringList found;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = QString::fromUtf8(child.name());
        // section(':', 0, -2) keeps everything before the last colon, so "batch:status" gives
        // "batch", and an unprefixed "entry" gives an empty prefix, which the next test skips.
        const QString prefix = name.section(QLatin1Char(':'), 0, -2);
        // Records the parent's and the child's local names, so a <batch:status> inside <entry>
        // gives "entry/status". The recursion below then goes into the child whether or not it
        // matched.
        if (!prefix.isEmpty() && prefixes.value(prefix) == QLatin1String(kBatchNamespace))
            found << QString::fromUtf8(node.name()).section(QLatin1Char(':'), -1) + QLatin1Char('/') +
                         name.section(QLatin1Char(':'), -1);
        found << batchElements(child, prefixes);
    }
    return found;
}

// Parses a whole body and walks it from the document node, starting with no known prefixes.
QStringList batchElements(const QByteArray& xml)
{
    pugi::xml_document doc;
    // An unparsable body gives the single item "unreadable" rather than an empty list, so every
    // isEmpty() check and size comparison fails for it instead of passing.
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return {QStringLiteral("unreadable")};
    return batchElements(doc, {});
}

} // namespace

using BatchElementsTest = DocumentChangesTest;

// Batch re-reads answer entries carrying batch:id, batch:status and batch:operation; none of them may
// reach the stored text or a later request, where a stale status sits beside a new operation.
TEST_F(BatchElementsTest, AnEntryReReadByABatchSendsNoneOfItsBatchElementsAgain)
{
    const QString alpha = QStringLiteral("document:alpha");
    // One action of the sequence, with whether it takes one entity or a list, and its own extra
    // parameters.
    struct Step
    {
        const char* action;
        bool single; // "documentEntity" rather than "documentEntities"
        QVariantMap extra;
    };
    // Star, rename, trash, untrash, unstar. Only the rename goes as a single PUT; the others go as
    // batches, and the answer entries of their re-reads are where batch elements come back into
    // the record.
    const QList<Step> steps = {
        {"StarredDocuments", false, {{QStringLiteral("isStarred"), true}}},
        {"RenameDocument", true, {{QStringLiteral("newName"), QStringLiteral("Alpha two")}}},
        {"TrashDocuments", false, {}},
        {"UntrashDocuments", false, {}},
        {"StarredDocuments", false, {{QStringLiteral("isStarred"), false}}},
    };
    int puts = 0;
    int batches = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        // Cleared for each step so the journal loop below sees only this step's requests, while
        // puts and batches keep counting across all steps.
        m_account.service.clearJournal();
        ActionRequester requester;
        // Each step works on the record as the step before left it.
        QVariantMap parameters = step.extra;
        if (step.single)
            parameters.insert(QStringLiteral("documentEntity"), recordValue(alpha));
        else
            parameters.insert(QStringLiteral("documentEntities"), recordValues({alpha}));
        ASSERT_TRUE(runAction(QString::fromLatin1(step.action), requester, parameters));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        // The stored XML is the record as the store now holds it. A batch element left in it would
        // travel with the next step's request.
        EXPECT_TRUE(batchElements(record(alpha)->xml().toUtf8()).isEmpty())
            << "stored: " << batchElements(record(alpha)->xml().toUtf8()).join(u' ').toStdString();

        for (const localservice::JournalEntry& request : journal()) {
            const QStringList found = batchElements(request.body);
            const std::string where = (request.method + QLatin1Char(' ') + request.path).toStdString();
            if (request.method == QLatin1String("PUT")) {
                ++puts;
                EXPECT_TRUE(found.isEmpty()) << where << ": " << found.join(u' ').toStdString();
            } else if (request.path.endsWith(QLatin1String("/batch"))) {
                ++batches;
                // Entries are counted as raw "<entry" substrings of the body text.
                const qsizetype entries = QString::fromUtf8(request.body).count(QStringLiteral("<entry"));
                EXPECT_EQ(found.count(QStringLiteral("entry/operation")), entries) << where;
                EXPECT_EQ(found.count(QStringLiteral("entry/id")), entries) << where;
                // Two per entry, the operation and the id, and nothing else. A leftover status or
                // a second operation pushes the total above 2 × entries; for example, 2 entries
                // must give exactly 4.
                EXPECT_EQ(found.size(), 2 * entries) << where << ": " << found.join(u' ').toStdString();
            }
        }
    }
    // Across the five steps, the rename is the only request sent as a PUT.
    EXPECT_EQ(puts, 1) << "the rename";
    // A lower bound rather than an exact count of batch posts.
    EXPECT_GE(batches, 6) << "the stars, the trash, the restore and their re-reads";
}

// The service answers a new revision with the entry as it stood before, its ETag included. The record
// keeps the ETag the document has now, so the star and the trash sent after the revision go through.
TEST_F(BatchElementsTest, AStarAndATrashAfterARevisionGoWithTheDocumentsCurrentETag)
{
    const QString alpha = QStringLiteral("document:alpha");
    // The revision's content is written to a file in the fixture's home directory and uploaded
    // from there.
    const QString path = home().path() + QStringLiteral("/Alpha.txt");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write("Alpha, revised");
    saved.close();
    // The ETag before the revision, kept to show that the record moved to a new one.
    const QString before = record(alpha)->eTag();
    ActionRequester revised;
    ASSERT_TRUE(runAction(
        QStringLiteral("UploadRevision"), revised,
        {{QStringLiteral("documentEntity"), recordValue(alpha)}, {QStringLiteral("filePath"), path}}));
    ASSERT_TRUE(revised.error().isNull()) << revised.error().localizedDescription().toStdString();
    ASSERT_EQ(m_account.service.document(alpha).content, "Alpha, revised");
    EXPECT_NE(record(alpha)->eTag(), before);

    ActionRequester starred;
    ASSERT_TRUE(runAction(DocumentActions::star({}, recordValues({alpha}), true), starred));
    EXPECT_TRUE(starred.error().isNull()) << starred.error().localizedDescription().toStdString();
    EXPECT_TRUE(record(alpha)->isStarred());
    ActionRequester trashed;
    ASSERT_TRUE(runAction(DocumentActions::trash({}, recordValues({alpha})), trashed));
    EXPECT_TRUE(trashed.error().isNull()) << trashed.error().localizedDescription().toStdString();
    EXPECT_TRUE(record(alpha)->isTrashed());
    // Spans the whole journal, the upload included. No request in the sequence may be refused with
    // 412 (precondition failed), the status a stale ETag gets.
    for (const localservice::JournalEntry& request : journal())
        EXPECT_NE(request.status, 412) << request.method.toStdString() << ' ' << request.path.toStdString();

    // The entry cannot be read again: the revision is in all the same, and said so.
    m_account.service.addFault({localservice::Fault::Status, QStringLiteral("GET"),
                                QStringLiteral("^/feeds/default/private/expandAcl/document:alpha$"), 1, 404});
    saved.open(QIODevice::WriteOnly);
    saved.write("Alpha, revised again");
    saved.close();
    ActionRequester unread;
    ASSERT_TRUE(runAction(
        QStringLiteral("UploadRevision"), unread,
        {{QStringLiteral("documentEntity"), recordValue(alpha)}, {QStringLiteral("filePath"), path}}));
    EXPECT_TRUE(unread.error().isNull()) << unread.error().localizedDescription().toStdString();
    EXPECT_EQ(m_account.service.document(alpha).content, "Alpha, revised again");
    // The last request is the failed read, so the action finished without another attempt after
    // it.
    EXPECT_EQ(journal().last().status, 404) << "the read after the revision";

    // The record kept the tag the revision replaced: the star is refused as stale once, then the entry
    // is read and the star sent with the tag read, none of the read's batch elements with it.
    const QString held = record(alpha)->eTag();
    // The tag the service holds now. Its differing from the held one is what sends the star below
    // down the stale-refusal path.
    const QString current = m_account.service.document(alpha).etag;
    ASSERT_NE(held, current);
    m_account.service.clearJournal();
    ActionRequester unstarred;
    ASSERT_TRUE(runAction(DocumentActions::star({}, recordValues({alpha}), false), unstarred));
    EXPECT_TRUE(unstarred.error().isNull()) << unstarred.error().localizedDescription().toStdString();
    EXPECT_FALSE(record(alpha)->isStarred());
    QStringList sent;
    for (const localservice::JournalEntry& request : journal()) {
        if (!request.path.endsWith(QLatin1String("/batch")))
            continue;
        const QString body = QString::fromUtf8(request.body);
        // The query test comes first, so a query body is named a query whatever tag it holds. Each
        // tag's quote characters are removed before the search, so only its inner text is matched.
        sent << (body.contains(QStringLiteral("type=\"query\"")) ? QStringLiteral("query")
                 : body.contains(QString(held).remove(u'"'))     ? QStringLiteral("update with the held tag")
                 : body.contains(QString(current).remove(u'"'))  ? QStringLiteral("update with the read tag")
                                                                 : QStringLiteral("update"));
        const qsizetype entries = body.count(QStringLiteral("<entry"));
        // Every batch, whether query or update, carries exactly an operation and an id per entry.
        EXPECT_EQ(batchElements(request.body).size(), 2 * entries) << body.toStdString();
    }
    // The expected order is the update with the held tag (refused), the query that reads the
    // entry, the update with the read tag, and then the re-read of the result.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("update with the held tag"), QStringLiteral("query"),
                                 QStringLiteral("update with the read tag"), QStringLiteral("query")}));
}

// A revision sends its content alone, never the record's entry: a title given at the service since the
// last read stays. Whether the read after it succeeds or not, the record then shows the title the service
// holds (and, read, its current ETag), and the star sent next lands.
TEST_F(BatchElementsTest, ARevisionSendsOnlyItsContentAndKeepsATitleGivenElsewhere)
{
    const QString alpha = QStringLiteral("document:alpha");
    const QString path = home().path() + QStringLiteral("/Alpha.txt");
    // Reads alpha's entry with a raw HTTP message to the service and a freshly issued token. It
    // returns the ETag header, or an empty string when the answer has none.
    const auto serviceETag = [&] {
        const localservice::DirectAnswer read = m_account.service.handleMessage(
            "GET /feeds/default/private/full/" + alpha.toUtf8() + " HTTP/1.1\r\nAuthorization: Bearer " +
            m_account.service.issueAccessToken().toUtf8() + "\r\n\r\n");
        for (const auto& [name, value] : read.headers)
            if (name == "ETag")
                return QString::fromUtf8(value);
        return QString();
    };
    int round = 0;
    // On the first pass the read after the revision succeeds, and on the second it fails; round
    // carries on across the passes.
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "the read after the revision fails"
                               : "the read after the revision succeeds");
        // round + 1 here and ++round below give the same number: on the first pass the title is
        // "Alpha, renamed elsewhere 1" and the content "Alpha, revision 1".
        const QString renamed = QStringLiteral("Alpha, renamed elsewhere ") + QString::number(round + 1);
        // The title changes at the service only, so the record's entry still holds the older title
        // when the revision starts.
        ASSERT_TRUE(m_account.service.renameDocument(alpha, renamed));
        if (readFails)
            m_account.service.addFault({localservice::Fault::Status, QStringLiteral("GET"),
                                        QStringLiteral("^/feeds/default/private/expandAcl/document:alpha$"),
                                        1, 404});
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write("Alpha, revision " + QByteArray::number(++round));
        saved.close();
        m_account.service.clearJournal();
        ActionRequester revised;
        ASSERT_TRUE(runAction(
            QStringLiteral("UploadRevision"), revised,
            {{QStringLiteral("documentEntity"), recordValue(alpha)}, {QStringLiteral("filePath"), path}}));
        ASSERT_TRUE(revised.error().isNull()) << revised.error().localizedDescription().toStdString();
        EXPECT_EQ(m_account.service.documentTitle(alpha), renamed) << "the title given elsewhere stays";
        EXPECT_EQ(m_account.service.document(alpha).content, "Alpha, revision " + QByteArray::number(round));
        for (const localservice::JournalEntry& request : journal()) {
            // The PUT that opens the upload session is the one without an upload_id in its raw
            // target. An entry in its body would carry the record's old title to the service.
            if (request.method == QLatin1String("PUT") &&
                request.path.contains(QLatin1String("create-session")) &&
                !request.rawTarget.contains(QLatin1String("upload_id"))) {
                EXPECT_TRUE(request.body.isEmpty())
                    << "no entry goes with the content: " << request.body.constData();
            }
        }
        // Holds on both passes: even when the read fails, the record shows the title the service
        // holds.
        EXPECT_EQ(record(alpha)->title(), renamed);
        if (!readFails) {
            // The record's tag can match the service's only after a successful read.
            EXPECT_EQ(record(alpha)->eTag(), serviceETag());
        }

        // The star flips on each pass, so the second pass unstars what the first starred.
        const bool star = !record(alpha)->isStarred();
        ActionRequester starred;
        ASSERT_TRUE(runAction(DocumentActions::star({}, recordValues({alpha}), star), starred));
        EXPECT_TRUE(starred.error().isNull()) << starred.error().localizedDescription().toStdString();
        EXPECT_EQ(record(alpha)->isStarred(), star);
        // The star is sent as a whole entry, and it must not bring back the stale title.
        EXPECT_EQ(m_account.service.document(alpha).title, renamed);
    }
}

} // namespace tavrel::test
