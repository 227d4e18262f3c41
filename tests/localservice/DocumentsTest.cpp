/*
 * Tests the local documents service through its HTTP feeds, checking the XML answers parsed with
 * pugixml. Most tests mix HTTP requests with direct calls on m_service, which set up state or make
 * changes as someone other than the account user. The fixture helpers turn a resource id into its
 * entry address, read the entry's current ETag and build an Atom entry body, so a test can chain a
 * read, a conditional write and another read. The tests cover paging, feed filters, ETag
 * preconditions, trash dates, the changes feed, batch requests, access lists, conditional GETs,
 * collections, downloads and concurrent clients.
 */
#include "LocalServiceFixture.h"
#include "ServiceConsole.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace tavrel::test {
namespace {

// Adds request helpers on top of LocalServiceFixture. ownedDocumentIds reads the exported seed
// rather than any feed, so it lists documents no matter which feed filters would hide them.
class DocumentsTest : public LocalServiceFixture
{
protected:
    // Percent-encodes the whole resource id, so a colon in an id such as "document:abc" becomes
    // %3A and the path is ".../full/document%3Aabc"; the batch test spells out an unknown id in
    // the same encoded form.
    std::string entryPath(const QString& rid) const
    {
        return "/feeds/default/private/full/" + QUrl::toPercentEncoding(rid).toStdString();
    }
    // A failed read is recorded with EXPECT rather than ASSERT, and a null result gives an empty
    // string, so the calling test carries on and fails at its own checks.
    std::string etagOf(const QString& rid)
    {
        // The If-Match checks in later tests depend on this GET returning the same ETag that
        // writes compare against.
        auto r = get(entryPath(rid));
        EXPECT_TRUE(r && r->status == 200);
        return r ? r->get_header_value("ETag") : std::string();
    }
    // The etag lands in the gd:etag attribute after HTML escaping, so a quoted ETag becomes &quot;
    // and cannot close the attribute early; the title is inserted without escaping and must hold
    // no markup characters. The text in extra goes inside the entry after the kind category.
    std::string entryXml(const QString& title, const std::string& etag, const std::string& extra = {})
    {
        return "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005'"
               " xmlns:docs='http://schemas.google.com/docs/2007' gd:etag='" +
               QString::fromStdString(etag).toHtmlEscaped().toStdString() + "'><title>" +
               title.toStdString() +
               "</title><category scheme='http://schemas.google.com/g/2005#kind'"
               " term='http://schemas.google.com/docs/2007#document'/>" +
               extra + "</entry>";
    }
    // The documents of the account's own user: those anyone holding its token may rename.
    QStringList ownedDocumentIds() const
    {
        QStringList owned;
        // Takes the owner's email from the seed's "owner" object and compares it with each
        // document's "owner" string.
        const QJsonObject seed = QJsonDocument::fromJson(m_service.exportSeed()).object();
        const QString user =
            seed.value(QStringLiteral("owner")).toObject().value(QStringLiteral("email")).toString();
        for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray()) {
            const QJsonObject document = value.toObject();
            // Folders are skipped even when owned, so callers get only items that can be renamed
            // and written as entries.
            if (document.value(QStringLiteral("kind")).toString() != QLatin1String("folder") &&
                document.value(QStringLiteral("owner")).toString() == user)
                owned.append(document.value(QStringLiteral("resourceId")).toString());
        }
        return owned;
    }
};

TEST_F(DocumentsTest, PagesFollowNextLinksWithoutLossOrRepeat)
{
    // The 1200 generated documents fill two full pages of 500 and one page of 200.
    generate(1200, 0, 0);
    // showdeleted=true keeps trashed entries in the listing, so every generated document is
    // counted whatever its state.
    std::string path = "/feeds/default/private/full?max-results=500&showdeleted=true";
    QSet<QString> seen;
    std::vector<int> pages;
    // The loop ends once the last page has no next link and the path becomes empty; a next link on
    // that page would fail the page-count check.
    while (!path.empty()) {
        auto r = get(path);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        auto doc = parse(r->body);
        pugi::xml_node feed = doc.child("feed");
        int n = 0;
        for (pugi::xml_node e : feed.children("entry")) {
            seen.insert(QString::fromUtf8(e.child_value("gd:resourceId")));
            ++n;
        }
        pages.push_back(n);
        path = local(linkHref(feed, "next"));
    }
    // 1200 entries at max-results=500 gives pages of 500, 500 and 200, so a page that is too short
    // or too long shows up here.
    EXPECT_EQ(pages, (std::vector<int>{500, 500, 200}));
    // Duplicates collapse in the QSet, so 1200 distinct ids spread over pages that sum to 1200
    // rule out both lost and repeated entries.
    EXPECT_EQ(seen.size(), 1200);
}

TEST_F(DocumentsTest, FeedFiltersFoldersTrashAndTitles)
{
    // Sets up a folder, a document filed inside it and a trashed document whose title also
    // contains "zebra", so each query below can be told apart by which of the three it returns.
    const QString folder = m_service.addDocument(QStringLiteral("Box"), QStringLiteral("folder"));
    const QString inside =
        m_service.addDocument(QStringLiteral("Zebra notes"), QStringLiteral("document"), {}, folder);
    const QString trashed = m_service.addDocument(QStringLiteral("Old zebra"), QStringLiteral("document"));
    m_service.trashDocument(trashed);
    struct Row
    {
        std::string query;
        QSet<QString> mustHave;
        QSet<QString> mustNotHave;
    };
    // Each row lists ids its query must return and ids it must leave out; any other entries are
    // ignored, so documents already in the account do not affect the result.
    const std::vector<Row> rows = {
        {"/feeds/default/private/full?max-results=500", {inside}, {folder, trashed}},
        {"/feeds/default/private/full?max-results=500&showfolders=true", {folder, inside}, {trashed}},
        {"/feeds/default/private/full?max-results=500&showdeleted=true", {inside, trashed}, {folder}},
        {"/feeds/default/private/full/-/folder?max-results=500", {folder}, {inside, trashed}},
        {"/feeds/default/private/full/-/trashed?max-results=500", {trashed}, {inside, folder}},
        {"/feeds/default/private/full?q=zebra&showdeleted=true", {inside, trashed}, {folder}},
        {"/feeds/default/private/full?title=Zebra%20notes&title-exact=true", {inside}, {trashed}},
        {"/feeds/default/private/full/" + QUrl::toPercentEncoding(folder).toStdString() + "/contents",
         {inside},
         {trashed, folder}},
    };
    // The rows show how the filters combine. By default folders and trash are hidden, showfolders
    // adds folders, showdeleted adds trash, the /-/folder and /-/trashed categories return only
    // their kind, q=zebra must match both "Zebra notes" and "Old zebra", and /contents lists only
    // the folder's children.
    for (const Row& row : rows) {
        auto r = get(row.query);
        // The query is streamed into every message, so a failure names the row that caused it.
        ASSERT_TRUE(r && r->status == 200) << row.query;
        auto doc = parse(r->body);
        QSet<QString> ids;
        for (pugi::xml_node e : doc.child("feed").children("entry"))
            ids.insert(QString::fromUtf8(e.child_value("gd:resourceId")));
        for (const QString& id : row.mustHave)
            EXPECT_TRUE(ids.contains(id)) << row.query << " lacks " << id.toStdString();
        for (const QString& id : row.mustNotHave)
            EXPECT_FALSE(ids.contains(id)) << row.query << " has " << id.toStdString();
    }
}

TEST_F(DocumentsTest, UpdateChecksTheEtag)
{
    // Uses the last id in the list, so this test edits an existing document without adding one.
    const QString rid = m_service.documentIds().constLast();
    // The first PUT is sent with this ETag and changes the entry, so afterwards the ETag is stale;
    // the ASSERT_NE below confirms it moved.
    const std::string first = etagOf(rid);
    // Make the first ETag stale.
    ASSERT_EQ(
        send("PUT", entryPath(rid), entryXml(QStringLiteral("One"), first), {{"If-Match", first}})->status,
        200);
    const std::string current = etagOf(rid);
    ASSERT_NE(first, current);
    struct Row
    {
        std::string ifMatch;
        int status;
    };
    // The same body goes out with three headers: a stale ETag gives 412, "*" matches any version
    // and gives 200, and no If-Match header at all gives 403.
    const std::vector<Row> rows = {{first, 412}, {"*", 200}, {"", 403}};
    for (const Row& row : rows) {
        httplib::Headers h;
        // An empty ifMatch means the header is left out entirely, not sent with an empty value.
        if (!row.ifMatch.empty())
            h.emplace("If-Match", row.ifMatch);
        // The body's gd:etag is empty in every row, so only the If-Match header decides each
        // outcome.
        auto r = send("PUT", entryPath(rid), entryXml(QStringLiteral("Two"), ""), h);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, row.status) << "If-Match " << row.ifMatch;
        if (row.status == 412) {
            // rfind with position 0 is a starts-with check: the 412 body must begin with the stale
            // ETag in the "Mismatch: etags = [...]" text.
            EXPECT_EQ(r->body.rfind("Mismatch: etags = [" + first + "], version = [", 0), 0u) << r->body;
        }
    }
    // A fresh read is needed because the "*" row moved the ETag again.
    auto fresh = get(entryPath(rid));
    // Besides the new title, the body carries a docs:description and an element in a foreign
    // namespace; both must come back in the answer.
    auto r = send("PUT", entryPath(rid),
                  entryXml(QStringLiteral("Three"), fresh->get_header_value("ETag"),
                           "<docs:description>kept</docs:description><x:custom xmlns:x='urn:x'>y</x:custom>"),
                  {{"If-Match", fresh->get_header_value("ETag")}});
    ASSERT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<title>Three</title>"), std::string::npos);
    EXPECT_NE(r->body.find("kept</docs:description>"), std::string::npos) << "unknown elements are kept";
    // The answer is matched with double-quoted attributes, because the service writes the element
    // out again instead of echoing the request text.
    EXPECT_NE(r->body.find("<x:custom xmlns:x=\"urn:x\">y</x:custom>"), std::string::npos) << r->body;
    // Confirms the rename reached the service's model as well as the response body.
    EXPECT_EQ(m_service.documentTitle(rid), QStringLiteral("Three"));
}

// As the recorded exchanges show: moving to the trash and back (or starring) dates the entry's edit,
// while the document keeps its updated date and last modifier; a rename is an edit of the document by
// the user.
TEST_F(DocumentsTest, TrashAndRestoreKeepTheDocumentsDate)
{
    // An owned document is needed because the last row renames it as the account user.
    const QString rid = ownedDocumentIds().constFirst();
    // The rename goes through m_service, so the last modifier is not the account user; the
    // ASSERT_NE below depends on this.
    ASSERT_TRUE(m_service.renameDocument(rid, QStringLiteral("Renamed elsewhere")));
    struct Dates
    {
        std::string updated, edited, modifier;
        bool trashed = false;
    };
    // Reads the entry's updated date, app:edited date, last modifier's email and whether the body
    // contains the trashed label. pugixml returns "" for absent nodes, so a failed read gives
    // empty fields instead of crashing.
    const auto dates = [&] {
        auto r = get(entryPath(rid));
        EXPECT_TRUE(r && r->status == 200);
        // Parsing an empty string on failure still yields a document, whose missing children read
        // as empty values.
        auto doc = parse(r ? r->body : std::string());
        const pugi::xml_node entry = doc.child("entry");
        Dates out{entry.child_value("updated"), entry.child_value("app:edited"),
                  entry.child("gd:lastModifiedBy").child_value("email")};
        out.trashed = r && r->body.find("labels#trashed") != std::string::npos;
        return out;
    };
    const std::string trashedLabel =
        "<category scheme='http://schemas.google.com/g/2005/labels'"
        " term='http://schemas.google.com/g/2005/labels#trashed' label='trashed'/>";
    // Every row except the last sends this same title, so those rows are not renames.
    const std::string title = "Renamed elsewhere";
    // Taken once, before any row runs; rows that are not edits must keep these updated and
    // modifier values.
    const Dates original = dates();
    ASSERT_NE(original.modifier, m_service.ownerEmail().toStdString());
    struct Row
    {
        const char* what;
        std::function<int()> change;
        bool trashed;
        bool edit; // dated as an edit by the user
    };
    const std::string starredLabel =
        "<category scheme='http://schemas.google.com/g/2005/labels'"
        " term='http://schemas.google.com/g/2005/labels#starred' label='starred'/>";
    // The rows run in order on one document, so each starts from the state the previous row left:
    // star, trash by PUT with the trashed label, restore by PUT without it, trash by DELETE, then
    // a PUT that restores and renames at once.
    const std::vector<Row> rows = {
        {"star",
         [&] {
             // "*" as the body's gd:etag, with no If-Match header, is enough for these writes to
             // succeed.
             return send("PUT", entryPath(rid), entryXml(QString::fromStdString(title), "*", starredLabel))
                 ->status;
         },
         false, false},
        {"trash by update",
         [&] {
             return send("PUT", entryPath(rid), entryXml(QString::fromStdString(title), "*", trashedLabel))
                 ->status;
         },
         true, false},
        {"restore by update",
         [&] { return send("PUT", entryPath(rid), entryXml(QString::fromStdString(title), "*"))->status; },
         false, false},
        {"trash by delete",
         [&] {
             // Without ?delete=true a DELETE moves the document to the trash; the row expects the
             // trashed label afterwards.
             return send("DELETE", entryPath(rid), {}, {{"If-Match", "*"}})->status;
         },
         true, false},
        {"restore and rename", [&] { return send("PUT", entryPath(rid), entryXml("Mine", "*"))->status; },
         false, true},
    };
    for (const Row& row : rows) {
        const Dates before = dates();
        // ASSERT stops the test on a failed change, because later rows depend on the state it
        // should have left.
        ASSERT_EQ(row.change(), 200) << row.what;
        const Dates after = dates();
        EXPECT_EQ(after.trashed, row.trashed) << row.what;
        // The dates are compared as strings, which follows time order for timestamps in one
        // fixed-width format; each change must also land on a later app:edited than the read just
        // before it.
        EXPECT_GT(after.edited, before.edited) << row.what;
        if (row.edit) {
            // Compared with the original read, not with before, because none of the earlier rows
            // may have moved updated.
            EXPECT_GT(after.updated, original.updated) << row.what;
            EXPECT_EQ(after.modifier, m_service.ownerEmail().toStdString()) << row.what;
        } else {
            EXPECT_EQ(after.updated, original.updated) << row.what;
            EXPECT_EQ(after.modifier, original.modifier) << row.what;
        }
    }
}

TEST_F(DocumentsTest, ChangesFeedReportsEveryMutationOnce)
{
    const QStringList ids = m_service.documentIds();
    const qint64 before = m_service.largestChangestamp();
    // Three distinct documents: one renamed twice, one trashed and one removed for good.
    const QString renamed = ids.at(5), trashed = ids.at(6), removed = ids.at(7);
    m_service.renameDocument(renamed, QStringLiteral("Renamed"));
    ASSERT_EQ(send("DELETE", entryPath(trashed), {}, {{"If-Match", "*"}})->status, 200);
    // delete=true removes the document instead of trashing it, so the changes feed marks it
    // docs:removed and a later GET answers 404.
    ASSERT_EQ(send("DELETE", entryPath(removed) + "?delete=true", {}, {{"If-Match", "*"}})->status, 200);
    m_service.renameDocument(renamed, QStringLiteral("Renamed twice"));
    // Four mutations give four changestamps, including both renames.
    EXPECT_EQ(m_service.largestChangestamp(), before + 4);

    // start-index before+1 restricts the feed to the changes made here; expand-acl asks for each
    // entry's access list to be inlined.
    auto r = get("/feeds/default/private/changes?expand-acl=true&start-index=" + std::to_string(before + 1));
    ASSERT_TRUE(r && r->status == 200);
    auto doc = parse(r->body);
    pugi::xml_node feed = doc.child("feed");
    EXPECT_EQ(feed.child("docs:largestChangestamp").attribute("value").as_llong(), before + 4);
    std::map<std::string, pugi::xml_node> byId;
    std::vector<long long> stamps;
    for (pugi::xml_node e : feed.children("entry")) {
        // Keyed by resource id, so a document that changed twice would overwrite its earlier entry
        // in the map; the count check uses stamps instead.
        byId[e.child_value("gd:resourceId")] = e;
        stamps.push_back(e.child("docs:changestamp").attribute("value").as_llong());
    }
    // Three entries for four changes: the two renames of one document appear as a single entry
    // carrying the latest title.
    EXPECT_EQ(stamps.size(), 3u) << "one entry per changed document";
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    EXPECT_STREQ(byId[renamed.toStdString()].child_value("title"), "Renamed twice");
    // Changes made through m_service must not be attributed to the account's own user.
    EXPECT_STRNE(byId[renamed.toStdString()].child("gd:lastModifiedBy").child_value("email"),
                 "demo@tavrel.test")
        << "changes made through the test interface come from someone else";
    // A trashed document carries gd:deleted, while a removed one carries docs:removed.
    EXPECT_TRUE(byId[trashed.toStdString()].child("gd:deleted"));
    EXPECT_TRUE(byId[removed.toStdString()].child("docs:removed"));
    EXPECT_TRUE(byId[renamed.toStdString()].child("gd:feedLink").child("feed"))
        << "expand-acl inlines the list";

    // The metadata feed must report the same largest changestamp as the changes feed.
    auto meta = get("/feeds/metadata/default");
    auto metaDoc = parse(meta->body);
    EXPECT_EQ(metaDoc.child("entry").child("docs:largestChangestamp").attribute("value").as_llong(),
              before + 4);
    EXPECT_EQ(get(entryPath(removed))->status, 404);
}

TEST_F(DocumentsTest, BatchAnswersEachEntryWithItsOwnStatus)
{
    const QStringList ids = m_service.documentIds();
    const std::string base = m_service.baseUrl().toStdString();
    // Two ways to name an entry: its /feeds/id/ URL, used for updates and deletes, and its full
    // entry address, used by queries.
    auto idUrl = [&](const QString& rid) {
        return base + "/feeds/id/" + QUrl::toPercentEncoding(rid).toStdString();
    };
    // A query names the entry by its address.
    auto address = [&](const QString& rid) { return base + entryPath(rid); };
    // Six operations, one per expected status: an existing entry queried (200), an unknown id
    // queried (404), an insert (201), an update with a stale gd:etag (412), a delete with no id
    // (400) and a delete carrying the current ETag (200).
    const std::string body =
        "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:batch='http://schemas.google.com/gdata/batch'"
        " xmlns:gd='http://schemas.google.com/g/2005'>"
        "<entry><id>" +
        address(ids.at(0)) +
        "</id><batch:id>q</batch:id><batch:operation type='query'/></entry>"
        "<entry><id>" +
        base +
        "/feeds/default/private/full/document%3Anothere</id><batch:id>missing</batch:id><batch:operation "
        "type='query'/></entry>"
        "<entry><title>New</title><category scheme='http://schemas.google.com/g/2005#kind'"
        " term='http://schemas.google.com/docs/2007#spreadsheet'/><batch:id>ins</batch:id><batch:operation "
        "type='insert'/></entry>"
        "<entry gd:etag='&quot;stale&quot;'><id>" +
        idUrl(ids.at(1)) +
        "</id><title>X</title><batch:id>upd</batch:id><batch:operation type='update'/></entry>"
        "<entry><title/><batch:id>noid</batch:id><batch:operation type='delete'/></entry>"
        "<entry gd:etag='" +
        QString::fromStdString(etagOf(ids.at(2))).toHtmlEscaped().toStdString() + "'><id>" +
        idUrl(ids.at(2)) +
        "</id><batch:id>del</batch:id><batch:operation type='delete'/></entry>"
        "</feed>";
    auto r = send("POST", "/feeds/default/private/full/batch", body);
    ASSERT_TRUE(r && r->status == 200);
    auto doc = parse(r->body);
    std::map<std::string, int> status;
    // Statuses are keyed by batch:id, so the comparison does not depend on the order of entries in
    // the answer.
    for (pugi::xml_node e : doc.child("feed").children("entry"))
        status[e.child_value("batch:id")] = e.child("batch:status").attribute("code").as_int();
    const std::map<std::string, int> expected = {{"q", 200},   {"missing", 404}, {"ins", 201},
                                                 {"upd", 412}, {"noid", 400},    {"del", 200}};
    EXPECT_EQ(status, expected);
    // No interruption element appears when every operation is understood, even though some of them
    // failed.
    EXPECT_FALSE(doc.child("feed").child("batch:interrupted"));
    // A batch delete trashes unless delete=true is given.
    auto trashed = get(entryPath(ids.at(2)));
    ASSERT_EQ(trashed->status, 200);
    EXPECT_NE(trashed->body.find("labels#trashed"), std::string::npos);

    // The second entry names an operation type the service does not know, which should stop the
    // batch at that point.
    const std::string unknown =
        "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:batch='http://schemas.google.com/gdata/batch'>"
        "<entry><id>" +
        address(ids.at(3)) +
        "</id><batch:id>a</batch:id><batch:operation type='query'/></entry>"
        "<entry><id>" +
        idUrl(ids.at(3)) +
        "</id><batch:id>b</batch:id><batch:operation type='explode'/></entry>"
        "<entry><id>" +
        idUrl(ids.at(4)) +
        "</id><batch:id>c</batch:id><batch:operation type='delete'/></entry>"
        "</feed>";
    // delete=true on the batch URL would remove the third entry's document outright if that
    // operation ran.
    auto cut = send("POST", "/feeds/default/private/full/batch?delete=true", unknown);
    auto cutDoc = parse(cut->body);
    pugi::xml_node interrupted = cutDoc.child("feed").child("batch:interrupted");
    ASSERT_TRUE(interrupted);
    // success=1 counts the query; parsed=2 counts the query and the unknown operation, after which
    // processing stopped.
    EXPECT_EQ(interrupted.attribute("success").as_int(), 1);
    EXPECT_EQ(interrupted.attribute("parsed").as_int(), 2);
    EXPECT_EQ(count(cutDoc.child("feed"), "entry"), 1);
    // Had the delete run with delete=true, the document would be gone and the GET would answer
    // 404; a trashed document would still answer 200.
    EXPECT_EQ(get(entryPath(ids.at(4)))->status, 200) << "entries after the interruption are not run";
}

TEST_F(DocumentsTest, AccessListKeepsKeysAndAdditionalRoles)
{
    const QString rid = m_service.addDocument(QStringLiteral("Shared"));
    const std::string acl = entryPath(rid) + "/acl";
    // A link rule: default scope with a key, a reader role and a commenter additional role, all of
    // which must survive a round trip.
    const std::string linkRule =
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gAcl='http://schemas.google.com/acl/2007'>"
        "<category scheme='http://schemas.google.com/g/2005#kind' "
        "term='http://schemas.google.com/acl/2007#accessRule'/>"
        "<gAcl:withKey key='secret1'><gAcl:role value='reader'/><gAcl:additionalRole "
        "value='commenter'/></gAcl:withKey>"
        "<gAcl:scope type='default'/></entry>";
    auto created = send("POST", acl, linkRule);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    // Both sides are percent-decoded before comparing, so the test does not depend on how the
    // Location header encodes the rule id.
    EXPECT_EQ(
        QUrl::fromPercentEncoding(QByteArray::fromStdString(local(created->get_header_value("Location")))),
        QUrl::fromPercentEncoding(QByteArray::fromStdString(acl + "/default")));
    // A second rule with the same default scope conflicts with the first and gives 409.
    EXPECT_EQ(send("POST", acl, linkRule)->status, 409);

    const std::string person =
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gAcl='http://schemas.google.com/acl/2007'>"
        "<gAcl:role value='writer'/><gAcl:scope type='user' value='ann@example.org'/></entry>";
    ASSERT_EQ(send("POST", acl, person)->status, 201);

    auto r = get(acl);
    ASSERT_EQ(r->status, 200);
    auto doc = parse(r->body);
    std::map<std::string, pugi::xml_node> rules;
    // Rules are keyed "type:value"; the default scope has no value, so its key is "default:".
    for (pugi::xml_node e : doc.child("feed").children("entry"))
        rules[e.child("gAcl:scope").attribute("type").value() + std::string(":") +
              e.child("gAcl:scope").attribute("value").value()] = e;
    // Three rules: the link rule, the person's rule and the owner's rule, which the document has
    // without being added here.
    ASSERT_EQ(rules.size(), 3u);
    pugi::xml_node key = rules["default:"].child("gAcl:withKey");
    EXPECT_STREQ(key.attribute("key").value(), "secret1");
    EXPECT_STREQ(key.child("gAcl:role").attribute("value").value(), "reader");
    EXPECT_STREQ(key.child("gAcl:additionalRole").attribute("value").value(), "commenter");
    EXPECT_STREQ(rules["user:ann@example.org"].child("gAcl:role").attribute("value").value(), "writer");
    EXPECT_STREQ(rules["user:demo@tavrel.test"].child("gAcl:role").attribute("value").value(), "owner");

    // The expanded list travels inline in the entry; the batch link of the list works.
    auto expanded = get("/feeds/default/private/expandAcl/" + QUrl::toPercentEncoding(rid).toStdString());
    auto entry = parse(expanded->body);
    pugi::xml_node inline_ = entry.child("entry").child("gd:feedLink").child("feed");
    EXPECT_EQ(count(inline_, "entry"), 3);
    // The batch link is taken from the inline feed, so the test also checks that the advertised
    // URL works.
    const std::string batch = local(linkHref(inline_, "http://schemas.google.com/g/2005#batch"));
    const std::string base = m_service.baseUrl().toStdString();
    // Deletes the default rule, inserts a domain reader rule and changes the person to reader with
    // a commenter additional role. A rule's id is the acl path plus its percent-encoded
    // "type:value" scope.
    const std::string ops =
        "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:batch='http://schemas.google.com/gdata/batch'"
        " xmlns:gAcl='http://schemas.google.com/acl/2007'>"
        "<entry><id>" +
        base + acl +
        "/default</id><batch:id>d</batch:id><batch:operation type='delete'/></entry>"
        "<entry><batch:id>batch_1</batch:id><batch:operation type='insert'/><gAcl:role value='reader'/>"
        "<gAcl:scope type='domain' value='tavrel.test'/></entry>"
        "<entry><id>" +
        base + acl +
        "/user%3Aann%40example.org</id><batch:id>u</batch:id><batch:operation type='update'/>"
        "<gAcl:role value='reader'/><gAcl:additionalRole value='commenter'/><gAcl:scope type='user' "
        "value='ann@example.org'/></entry>"
        "</feed>";
    auto answer = send("POST", batch, ops);
    ASSERT_EQ(answer->status, 200);
    auto answerDoc = parse(answer->body);
    std::map<std::string, int> status;
    for (pugi::xml_node e : answerDoc.child("feed").children("entry"))
        status[e.child_value("batch:id")] = e.child("batch:status").attribute("code").as_int();
    EXPECT_EQ(status, (std::map<std::string, int>{{"d", 200}, {"batch_1", 201}, {"u", 200}}));
    auto after = parse(get(acl)->body);
    std::string scopes;
    for (pugi::xml_node e : after.child("feed").children("entry"))
        scopes += std::string(e.child("gAcl:scope").attribute("type").value()) + ",";
    // The default rule is gone, and the two user rules come before the newly inserted domain rule.
    EXPECT_EQ(scopes, "user,user,domain,");
}

// A rule removed and made again is another rule: its ETag is new, and a change sent with the ETag of the
// one before fails (412), however the rule went and came back.
TEST_F(DocumentsTest, ARuleMadeAgainNeverTakesTheEtagOfTheOneBefore)
{
    const std::string ns = "xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005' "
                           "xmlns:gAcl='http://schemas.google.com/acl/2007' "
                           "xmlns:batch='http://schemas.google.com/gdata/batch'";
    const std::string scope = "<gAcl:scope type='user' value='ann@example.org'/>";
    // Builds a rule body for the same user scope with the given role, so every create, update and
    // recreate targets one rule id.
    const auto person = [&](const char* role) {
        return "<entry " + ns + "><gAcl:role value='" + role + "'/>" + scope + "</entry>";
    };
    // The three ways the rule is removed and made again: plain requests, batch operations, and
    // m_service sharing the document again as someone else.
    enum Way { Requests, Batches, SomeoneElse };
    for (const Way way : {Requests, Batches, SomeoneElse}) {
        SCOPED_TRACE(way);
        // A new document on each pass gives each way an access list with no leftover rule.
        const QString rid = m_service.addDocument(QStringLiteral("Shared"));
        const std::string acl = entryPath(rid) + "/acl";
        const std::string rule = acl + "/user%3Aann%40example.org";
        const std::string ruleId = m_service.baseUrl().toStdString() + rule;
        // Returns the status code of the first answered entry, or 0 when the request itself
        // failed.
        const auto batch = [&](const std::string& entries) {
            auto r = send("POST", acl + "/batch", "<feed " + ns + ">" + entries + "</feed>");
            EXPECT_TRUE(r && r->status == 200);
            return r ? parse(r->body)
                           .child("feed")
                           .child("entry")
                           .child("batch:status")
                           .attribute("code")
                           .as_int()
                     : 0;
        };
        auto created = send("POST", acl, person("writer"));
        ASSERT_EQ(created->status, 201) << created->body;
        // The ETag from the create's header; every stale write below presents it.
        const std::string before = created->get_header_value("ETag");
        ASSERT_FALSE(before.empty());

        if (way == Batches) {
            // The batch delete names the rule by its full URL and carries no etag, so it needs no
            // precondition.
            ASSERT_EQ(batch("<entry><id>" + ruleId + "</id><batch:operation type='delete'/></entry>"), 200);
            ASSERT_EQ(batch("<entry><batch:operation type='insert'/><gAcl:role value='writer'/>" + scope +
                            "</entry>"),
                      201);
        } else {
            // This delete presents the current ETag, so it succeeds, and the recreate that follows
            // starts from no rule.
            ASSERT_EQ(send("DELETE", rule, {}, {{"If-Match", before}})->status, 200);
            if (way == Requests)
                ASSERT_EQ(send("POST", acl, person("writer"))->status, 201);
            else
                ASSERT_TRUE(m_service.shareDocument(rid, QStringLiteral("ann@example.org"),
                                                    QStringLiteral("writer")));
        }
        // Both the ETag header and the entry's gd:etag attribute must differ from the one the
        // first rule had.
        auto again = get(rule);
        ASSERT_EQ(again->status, 200);
        const std::string now = again->get_header_value("ETag");
        EXPECT_NE(now, before);
        EXPECT_NE(parse(again->body).child("entry").attribute("gd:etag").value(), before);

        // The old ETag is refused on each of the three write paths: PUT, batch update and DELETE.
        EXPECT_EQ(send("PUT", rule, person("reader"), {{"If-Match", before}})->status, 412);
        EXPECT_EQ(batch("<entry gd:etag='" + QString::fromStdString(before).toHtmlEscaped().toStdString() +
                        "'><id>" + ruleId +
                        "</id><batch:operation type='update'/><gAcl:role value='reader'/>" + scope +
                        "</entry>"),
                  412);
        EXPECT_EQ(send("DELETE", rule, {}, {{"If-Match", before}})->status, 412);
        // A write with the recreated rule's own ETag still succeeds, so the 412s come from the
        // stale ETag alone.
        EXPECT_EQ(send("PUT", rule, person("reader"), {{"If-Match", now}})->status, 200) << "the rule's own";
    }
}

// As the recorded creates of text documents were: under the switch, whatever way a text document is
// made, a later read shows an ETag other than the one the create answered, and a write with the create's
// is refused as stale. Without it, the create's ETag holds. The switch is set by the service's method,
// its console and a seed's options.
TEST_F(DocumentsTest, UnderTheSwitchACreatedEntryMovesOnOnceItsCreateWasAnswered)
{
    // The console sends text commands to the same service, and each command answers "ok\n.\n".
    localservice::ServiceConsole console(m_service);
    QString source;
    // The loop keeps the first owned id with the "document:" prefix; it becomes the source for the
    // copy way.
    for (const QString& rid : ownedDocumentIds())
        if (source.isEmpty() && rid.startsWith(QLatin1String("document:")))
            source = rid;
    ASSERT_FALSE(source.isEmpty());
    const std::string list = "/feeds/default/private/full";
    // A create's answer: the new document and the ETag it was answered with.
    struct Made
    {
        QString rid;
        std::string etag;
    };
    // Reads the resource id and ETag from the returned entry's gd:etag attribute, not from a
    // header; a failed request gives an empty Made, which the ASSERT_FALSE checks below catch.
    const auto single = [&](const httplib::Result& r) {
        EXPECT_TRUE(r && r->status == 201) << (r ? r->body : std::string());
        if (!r)
            return Made{};
        // What a client keeps of the answer: its entry.
        auto doc = parse(r->body);
        return Made{QString::fromUtf8(doc.child("entry").child_value("gd:resourceId")),
                    doc.child("entry").attribute("gd:etag").as_string()};
    };
    struct Way
    {
        const char* name;
        std::function<Made()> create;
    };
    // Five ways to make a text document: post an entry, copy by posting an entry holding only the
    // source's id, upload in one chunk, an empty upload, and a batch insert.
    const std::vector<Way> ways = {
        {"create an entry", [&] { return single(send("POST", list, entryXml(QStringLiteral("New"), ""))); }},
        {"copy",
         [&] {
             return single(send("POST", list,
                                "<entry xmlns='http://www.w3.org/2005/Atom'><id>" +
                                    QUrl::toPercentEncoding(source).toStdString() + "</id></entry>"));
         }},
        {"upload in one chunk",
         [&] {
             // Opening the session answers 200 with a Location header; the content is then sent to
             // that address.
             auto session = send("POST", "/feeds/upload/create-session/default/private/full", {},
                                 {{"X-Upload-Content-Type", "text/plain"},
                                  {"X-Upload-Content-Length", "3"},
                                  {"Slug", "abc.txt"}});
             EXPECT_TRUE(session && session->status == 200);
             if (!session)
                 return Made{};
             // "bytes 0-2/3" covers all three bytes of "abc" in one range, so this PUT completes
             // the upload and is expected to answer 201 with the entry.
             return single(send("PUT", local(session->get_header_value("Location")), "abc",
                                {{"Content-Range", "bytes 0-2/3"}}, "text/plain"));
         }},
        {"empty upload",
         [&] {
             // With a declared length of 0 there is nothing to send, so opening the session itself
             // is expected to answer 201 with the new entry.
             return single(send("POST", "/feeds/upload/create-session/default/private/full", {},
                                {{"X-Upload-Content-Type", "text/plain"},
                                 {"X-Upload-Content-Length", "0"},
                                 {"Slug", "empty.txt"}}));
         }},
        {"batch insert",
         [&] {
             auto r = send("POST", list + "/batch",
                           "<feed xmlns='http://www.w3.org/2005/Atom' "
                           "xmlns:batch='http://schemas.google.com/gdata/batch'><entry><title>In</title>"
                           "<category scheme='http://schemas.google.com/g/2005#kind' "
                           "term='http://schemas.google.com/docs/2007#document'/><batch:id>i</batch:id>"
                           "<batch:operation type='insert'/></entry></feed>");
             EXPECT_TRUE(r && r->status == 200);
             if (!r)
                 return Made{};
             auto doc = parse(r->body);
             pugi::xml_node entry = doc.child("feed").child("entry");
             EXPECT_EQ(entry.child("batch:status").attribute("code").as_int(), 201);
             // A batch answer carries the created entry inside the feed, so the id and ETag are
             // read from there instead of through single.
             return Made{QString::fromUtf8(entry.child_value("gd:resourceId")),
                         entry.attribute("gd:etag").as_string()};
         }},
    };
    // Replaces any options object in the exported seed with one holding only this flag, then
    // reloads it. The ASSERT inside the lambda only returns from the lambda.
    const auto withOption = [&](bool moves) {
        QJsonObject seed = QJsonDocument::fromJson(m_service.exportSeed()).object();
        seed.insert(QStringLiteral("options"), QJsonObject{{QStringLiteral("etagMovesAfterCreate"), moves}});
        QString error;
        ASSERT_TRUE(m_service.loadSeed(QJsonDocument(seed).toJson(), &error)) << error.toStdString();
    };
    struct Setting
    {
        const char* name;
        std::function<void()> set;
        bool moves;
    };
    // The settings run in order and each builds on the last. The service starts with the switch
    // on, and reloading an exported seed keeps whichever state the export captured.
    const std::vector<Setting> settings = {
        {"as started", [] {}, true},
        {"the service's method, off", [&] { m_service.setETagMovesAfterCreate(false); }, false},
        {"the service's method, on", [&] { m_service.setETagMovesAfterCreate(true); }, true},
        {"the console, off", [&] { EXPECT_EQ(console.answer("etag-moves-after-create off"), "ok\n.\n"); },
         false},
        {"the console, on", [&] { EXPECT_EQ(console.answer("etag-moves-after-create on"), "ok\n.\n"); },
         true},
        {"a seed without options keeps it", [&] { ASSERT_TRUE(m_service.loadSeed(m_service.exportSeed())); },
         true},
        {"the console, off again",
         [&] { EXPECT_EQ(console.answer("etag-moves-after-create off"), "ok\n.\n"); }, false},
        {"an exported seed keeps it off", [&] { ASSERT_TRUE(m_service.loadSeed(m_service.exportSeed())); },
         false},
        {"a seed's options, off", [&] { withOption(false); }, false},
        {"a seed's options, on", [&] { withOption(true); }, true},
    };
    for (const Setting& setting : settings) {
        setting.set();
        // The exported seed names etagMovesAfterCreate only while the switch is off, so its
        // presence is the inverse of moves.
        EXPECT_EQ(m_service.exportSeed().contains("etagMovesAfterCreate"), !setting.moves) << setting.name;
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(setting.name) + ", " + way.name);
            // Every setting and way pair makes a new document, 50 in all, so no pair sees an ETag
            // another pair moved.
            const Made made = way.create();
            ASSERT_FALSE(made.rid.isEmpty());
            ASSERT_FALSE(made.etag.empty());
            const std::string read = etagOf(made.rid);
            // Under the switch the first read must differ from the create's ETag; without it the
            // two must match.
            EXPECT_EQ(read != made.etag, setting.moves) << made.etag << " then " << read;
            // The read does not move it again: what was read can be written.
            EXPECT_EQ(etagOf(made.rid), read);
            // A write with the create's ETag is refused as stale (412) exactly when the ETag
            // moved.
            auto write = send("PUT", entryPath(made.rid), entryXml(QStringLiteral("Renamed"), ""),
                              {{"If-Match", made.etag}});
            ASSERT_TRUE(write);
            EXPECT_EQ(write->status, setting.moves ? 412 : 200) << write->body;
        }
    }
}

TEST_F(DocumentsTest, ConditionalGetsAnswerNotModifiedUntilSomethingChanges)
{
    const QString rid = m_service.documentIds().constFirst();
    // Covers a single entry, a page of the document list and the contacts feed, so 304 handling is
    // checked on both entries and feeds.
    const std::vector<std::string> paths = {entryPath(rid), "/feeds/default/private/full?max-results=5",
                                            "/m8/feeds/contacts/default/full"};
    std::vector<std::string> tags;
    for (const std::string& path : paths) {
        auto r = get(path);
        ASSERT_EQ(r->status, 200) << path;
        tags.push_back(r->get_header_value("ETag"));
        ASSERT_FALSE(tags.back().empty()) << path;
        // Sending back the ETag just received gives 304, carrying the same ETag.
        auto again = get(path, {{"If-None-Match", tags.back()}});
        EXPECT_EQ(again->status, 304) << path;
        EXPECT_EQ(again->get_header_value("ETag"), tags.back()) << path;
    }
    // Only the entry and the document list are checked after the rename; the contacts feed is not
    // expected to change.
    m_service.renameDocument(rid, QStringLiteral("Changed"));
    EXPECT_EQ(get(paths[0], {{"If-None-Match", tags[0]}})->status, 200);
    // The first page's ETag must also move after the rename.
    EXPECT_EQ(get(paths[1], {{"If-None-Match", tags[1]}})->status, 200);
}

TEST_F(DocumentsTest, LinkAccessWithoutAKeyGetsOne)
{
    // Sends a link rule whose key attribute is empty; the service has to create a key of its own.
    const QString rid = m_service.addDocument(QStringLiteral("Link"));
    auto r =
        send("POST", entryPath(rid) + "/acl",
             "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gAcl='http://schemas.google.com/acl/2007'>"
             "<gAcl:withKey key=''><gAcl:role value='reader'/></gAcl:withKey><gAcl:scope "
             "type='default'/></entry>");
    ASSERT_EQ(r->status, 201);
    auto doc = parse(r->body);
    // Only checks that a key was filled in, not what its value is.
    EXPECT_STRNE(doc.child("entry").child("gAcl:withKey").attribute("key").value(), "");
    EXPECT_STREQ(doc.child("entry").child("gAcl:withKey").child("gAcl:role").attribute("value").value(),
                 "reader");
}

TEST_F(DocumentsTest, ConcurrentClientsAndTestChangesKeepTheAccountConsistent)
{
    generate(300, 10, 0);
    const QStringList ids = m_service.documentIds();
    // Client writes go only to owned documents, while the main thread renames by index from all
    // ids.
    const QStringList owned = ownedDocumentIds();
    ASSERT_FALSE(owned.isEmpty());
    const qint64 before = m_service.largestChangestamp();
    const int port = m_service.port();
    // The counter is atomic because six threads add to it; the text of the first failure is
    // guarded by the mutex.
    std::atomic<int> failures{0};
    std::mutex firstFailureMutex;
    std::string firstFailure;
    // Reports the HTTP status when an answer came, otherwise httplib's name for the transport
    // error.
    const auto said = [](const httplib::Result& result) {
        return result ? std::to_string(result->status) : httplib::to_string(result.error());
    };
    std::vector<std::thread> clients;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop variable changes while the threads run;
        // everything else is captured by reference and outlives the joins.
        clients.emplace_back([&, t] {
            // Each thread opens its own client instead of sharing one connection.
            httplib::Client c("127.0.0.1", port);
            // Consistency is tested here, not speed: six clients beside a sanitized build of a loaded
            // machine can wait longer than the library's 5 s for an answer.
            c.set_read_timeout(60);
            c.set_write_timeout(60);
            // If-Match "*" lets a PUT succeed whatever another thread wrote before it, so
            // overlapping writes to one document do not fail with 412.
            const httplib::Headers h = auth({{"If-Match", "*"}});
            for (int i = 0; i < 20; ++i) {
                // Spreads the 120 writes over the owned documents and wraps when there are fewer
                // than 120; for example t=2, i=5 picks index 45 modulo the owned count.
                const QString rid = owned.at((t * 20 + i) % owned.size());
                // Listings with inlined access lists run while other threads write, so reads are
                // checked under concurrent changes too.
                auto page = c.Get("/feeds/default/private/expandAcl?max-results=100&showfolders=true", h);
                auto put = c.Put(entryPath(rid), h, entryXml(QStringLiteral("T%1 %2").arg(t).arg(i), "*"),
                                 "application/atom+xml");
                if (!page || page->status != 200 || !put || put->status != 200) {
                    ++failures;
                    std::lock_guard lock(firstFailureMutex);
                    if (firstFailure.empty())
                        firstFailure = "list " + said(page) + ", change " + said(put);
                }
            }
        });
    }
    // These 50 renames run while the clients are working and use ids 200 to 249, so the account
    // needs at least 250 documents.
    for (int i = 0; i < 50; ++i)
        m_service.renameDocument(ids.at(200 + i), QStringLiteral("Mine %1").arg(i));
    for (std::thread& c : clients)
        c.join();
    EXPECT_EQ(failures.load(), 0) << firstFailure;
    // 6 × 20 client writes plus 50 renames is 170, and every one of them must add exactly one
    // changestamp.
    EXPECT_EQ(m_service.largestChangestamp(), before + 6 * 20 + 50) << "every change got its own stamp";
    auto changes =
        parse(get("/feeds/default/private/changes?max-results=500&start-index=" + std::to_string(before + 1))
                  ->body);
    // max-results=500 is large enough to fetch all 170 expected change entries on one page.
    EXPECT_EQ(count(changes.child("feed"), "entry"), 6 * 20 + 50);
}

TEST_F(DocumentsTest, CollectionContentsAddAndRemove)
{
    const QString folder = m_service.addDocument(QStringLiteral("Box"), QStringLiteral("folder"));
    const QString rid = m_service.addDocument(QStringLiteral("Paper"));
    const std::string contents = entryPath(folder) + "/contents";
    // Names an existing document by its /feeds/id/ URL; posting it to the folder's contents files
    // it there instead of making a copy.
    const std::string add = "<entry xmlns='http://www.w3.org/2005/Atom'><id>" +
                            m_service.baseUrl().toStdString() + "/feeds/id/" +
                            QUrl::toPercentEncoding(rid).toStdString() + "</id></entry>";
    auto r = send("POST", contents, add);
    ASSERT_EQ(r->status, 201);
    auto doc = parse(r->body);
    // The answer's parent link must point at the folder's entry address.
    EXPECT_EQ(local(linkHref(doc.child("entry"), "http://schemas.google.com/docs/2007#parent")),
              entryPath(folder));
    // A new entry posted to the contents is created inside the collection.
    auto created = send("POST", contents, entryXml(QStringLiteral("Inside"), ""));
    ASSERT_EQ(created->status, 201);
    auto list = parse(get(contents)->body);
    // Two entries: the filed document and the one created inside the folder.
    EXPECT_EQ(count(list.child("feed"), "entry"), 2);
    // The contents feed must advertise a post link for adding more entries.
    EXPECT_FALSE(linkHref(list.child("feed"), "http://schemas.google.com/g/2005#post").empty());

    // A DELETE on the folder's contents path removes the filing only; the document itself must
    // still answer 200 afterwards.
    ASSERT_EQ(
        send("DELETE", contents + "/" + QUrl::toPercentEncoding(rid).toStdString(), {}, {{"If-Match", "*"}})
            ->status,
        200);
    EXPECT_EQ(count(parse(get(contents)->body).child("feed"), "entry"), 1);
    EXPECT_EQ(get(entryPath(rid))->status, 200) << "removing from a collection keeps the document";
}

TEST_F(DocumentsTest, DownloadsExportNativeKindsAndServeFiles)
{
    const QString rid = m_service.addDocument(QStringLiteral("Sheet"), QStringLiteral("spreadsheet"));
    // Stores CSV text as the spreadsheet's content; the export must return these bytes unchanged.
    m_service.setDocumentContent(rid, "a,b\n1,2\n");
    auto entry = parse(get(entryPath(rid))->body);
    // The content src is an export URL that already has a query string, which is why the format
    // parameters are appended with "&".
    const std::string src = local(entry.child("entry").child("content").attribute("src").value());
    auto r = get(src + "&exportFormat=xls&format=xls");
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "a,b\n1,2\n");
    // The response headers follow the requested xls format, and the file name is the title plus
    // ".xls".
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/vnd.ms-excel");
    EXPECT_NE(r->get_header_value("Content-Disposition").find("Sheet.xls"), std::string::npos);
    // An unknown id on the export path answers 404.
    EXPECT_EQ(get("/feeds/download/documents/export/Export?id=nothere")->status, 404);
}

} // namespace
} // namespace tavrel::test
