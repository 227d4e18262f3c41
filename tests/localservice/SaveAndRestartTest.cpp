/*
 * Checks that a save made with exportSeed carries an account across a restart. A LocalService
 * loaded from that save keeps the same changestamps, ETags, tokens, removal records and list
 * order, and a save that is edited by hand or out of range is refused while the account stays as
 * it was. SaveAndRestartTest loads kSeed in SetUp. Its restart() exports the running service,
 * loads the export into a second service and points the fixture's client at it, so later get/send
 * calls reach the new service while m_service still names the old one. ClientAcrossARestartTest
 * runs the program's own full and fast syncs against a service that reloads its own export in
 * place.
 */
#include "LocalServiceFixture.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCMaster.h"
#include "support/AccountTest.h"
#include "support/SyncRecorder.h"
#include "support/TestData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace tavrel::test {
namespace {

// An account as a seed written by hand: no changestamps, tags or tokens.
constexpr char kSeed[] = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:0Bbox", "kind": "folder", "title": "Box"},
    {"resourceId": "document:mine", "kind": "document", "title": "Mine", "parents": ["folder:0Bbox"]},
    {"resourceId": "document:gone", "kind": "document", "title": "Gone soon"},
    {"resourceId": "document:bobs", "kind": "document", "title": "Bob's", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "spreadsheet:kept", "kind": "spreadsheet", "title": "Kept"}
  ],
  "contacts": [
    {"id": "00aa11bb22cc33dd", "name": "Ann Lee", "emails": [{"address": "ann@example.org"}]}
  ]
})";

// Entry URLs are this path followed by the percent-encoded resource id.
const std::string kFull = "/feeds/default/private/full/";
// Path of the seed's one contact; its last segment is the id given in kSeed.
const std::string kContact = "/m8/feeds/contacts/default/full/00aa11bb22cc33dd";

// The id is encoded as UTF-8, so reserved characters such as the colon are escaped:
// "document:mine" becomes kFull + "document%3Amine".
std::string entryPath(const std::string& rid)
{
    return kFull + QString::fromStdString(rid).toUtf8().toPercentEncoding().toStdString();
}

// Declares the Atom, gd and docs namespaces, so a PUT body can carry prefixed elements such as
// docs:description.
std::string entryXml(const std::string& inner)
{
    return "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005'"
           " xmlns:docs='http://schemas.google.com/docs/2007'>" +
           inner + "</entry>";
}

// The service started again from what `save` wrote (a new service, on a port of its own): the fixture's
// client and token then talk to it.
class SaveAndRestartTest : public LocalServiceFixture
{
protected:
    // Every test starts from kSeed, loaded on top of whatever the fixture set up.
    void SetUp() override
    {
        LocalServiceFixture::SetUp();
        // An ASSERT inside the base SetUp only returns from that call, so its fatal failure has to
        // be checked here before seeding.
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        ASSERT_TRUE(m_service.loadSeed(kSeed, &error)) << error.toStdString();
    }
    // m_after is set only by restart(); tests that never restart have nothing more to stop.
    void TearDown() override
    {
        LocalServiceFixture::TearDown();
        if (m_after)
            m_after->stop();
    }

    // m_service keeps running with its state, and only m_client is replaced. The fixture's token
    // is left as it was, so requests to the new service carry the token the old one issued.
    // Callers must check HasFatalFailure afterwards, because a failed ASSERT here only leaves
    // restart().
    void restart()
    {
        // The exported bytes are kept so the new service's own export can later be compared with
        // them byte for byte.
        m_saved = m_service.exportSeed();
        m_after = std::make_unique<localservice::LocalService>();
        QString error;
        ASSERT_TRUE(m_after->loadSeed(m_saved, &error)) << error.toStdString();
        // Port 0 lets the system choose a free port, which m_after->port() then reports.
        ASSERT_TRUE(m_after->start(0, &error)) << error.toStdString();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_after->port());
        m_client->set_read_timeout(10);
    }

    // The changes feed from `from` on: "STAMP RID ETAG", or "STAMP RID removed".
    std::vector<std::string> changes(qint64 from)
    {
        std::vector<std::string> lines;
        // start-index takes a changestamp here. max-results of 1000 lets one page hold every
        // change of these small accounts.
        auto r = get("/feeds/default/private/changes?max-results=1000&start-index=" + std::to_string(from));
        EXPECT_TRUE(r && r->status == 200);
        if (!r)
            return lines;
        // The document is held in a named variable so the nodes read in the loop stay valid.
        const pugi::xml_document doc = parse(r->body);
        // Each line reads "changestamp resourceId etag", or ends in "removed" when the entry
        // carries docs:removed, e.g. "7 document:gone removed".
        for (pugi::xml_node e : doc.child("feed").children("entry"))
            lines.push_back(
                std::string(e.child("docs:changestamp").attribute("value").value()) + ' ' +
                e.child_value("gd:resourceId") + ' ' +
                (e.child("docs:removed") ? std::string("removed") : e.attribute("gd:etag").value()));
        return lines;
    }

    // The answer's body, its service's address taken out (the two services listen on different ports).
    std::string bodyOf(const std::string& path, const QString& base)
    {
        auto r = get(path);
        EXPECT_TRUE(r && r->status == 200) << path;
        // Both services put absolute links in their bodies. Replacing each one's base URL with
        // "BASE" lets bodies from different ports compare equal, and a missing response gives an
        // empty string.
        return r ? QString::fromStdString(r->body).replace(base, QStringLiteral("BASE")).toStdString()
                 : std::string();
    }

    std::vector<std::string> listed()
    {
        std::vector<std::string> rids;
        // showfolders=true includes folders, and the feed's order is kept, so tests can compare
        // order as well as contents.
        auto r = get("/feeds/default/private/full?showfolders=true&max-results=1000");
        EXPECT_TRUE(r && r->status == 200);
        if (!r)
            return rids;
        // The document outlives the loop: a temporary in the range expression would not.
        const pugi::xml_document doc = parse(r->body);
        for (pugi::xml_node e : doc.child("feed").children("entry"))
            rids.push_back(e.child_value("gd:resourceId"));
        return rids;
    }

    QByteArray m_saved;
    std::unique_ptr<localservice::LocalService> m_after;
};

// Renames, an unmodelled element, a rule, a deletion and a contact's changes, then a save and a new
// service from it: the same largest changestamp, the same changes feed, the same entries and ETags; the
// token from before opens it; what changes next is numbered after it, and an If-Match from before holds.
TEST_F(SaveAndRestartTest, ARestartGoesOnWithTheSameChangestampsTagsAndTokens)
{
    // This contacts ETag is taken before the contact changes. After the restart, If-None-Match
    // with it must still get 200 rather than a not-modified answer.
    auto contactsBefore = get("/m8/feeds/contacts/default/full");
    ASSERT_TRUE(contactsBefore && contactsBefore->status == 200);
    const std::string contactsTag = contactsBefore->get_header_value("ETag");
    // Issued by the old service and redeemed against the new one at the end of the test.
    const QString refresh = m_service.issueRefreshToken(m_service.ownerEmail());

    // Each rename through the service API moves the largest changestamp on by one.
    for (const char* title : {"Mine 1", "Mine 2", "Mine 3"})
        ASSERT_TRUE(m_service.renameDocument(QStringLiteral("document:mine"), QString::fromLatin1(title)));
    // The description element goes into the saved entry. If-Match "*" passes whatever the entry's
    // current ETag is.
    auto put = send("PUT", entryPath("document:mine"),
                    entryXml("<title>Mine 4</title><docs:description>Notes</docs:description>"),
                    {{"If-Match", "*"}});
    ASSERT_TRUE(put && put->status == 200) << (put ? put->body : std::string());
    // Adds an ACL rule, whose later state is compared through the entry's /acl path.
    ASSERT_TRUE(m_service.shareDocument(QStringLiteral("document:mine"), QStringLiteral("cy@example.org"),
                                        QStringLiteral("reader")));
    ASSERT_TRUE(m_service.deleteDocument(QStringLiteral("document:gone")));
    // Rewrites the contact with a nickname, which changes the contacts feed's ETag taken above.
    put = send("PUT", kContact,
               "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005'"
               " xmlns:gContact='http://schemas.google.com/contact/2008'><gd:name><gd:fullName>Ann Lee"
               "</gd:fullName></gd:name><gd:email address='ann@example.org' rel='http://schemas.google.com/g/"
               "2005#work'/><gContact:nickname>Annie</gContact:nickname></entry>",
               {{"If-Match", "*"}});
    ASSERT_TRUE(put && put->status == 200) << (put ? put->body : std::string());
    // A three-byte body sent as image/png becomes the contact's photo, whose body is compared
    // after the restart.
    put = send("PUT", "/m8/feeds/photos/media/default/00aa11bb22cc33dd", "PNG", {{"If-Match", "*"}},
               "image/png");
    ASSERT_TRUE(put && put->status == 200);

    const qint64 largest = m_service.largestChangestamp();
    // Reading from changestamp 1 gives the whole feed. The deleted document must show up exactly
    // once, as a removal record.
    const std::vector<std::string> changed = changes(1);
    ASSERT_EQ(std::count_if(changed.begin(), changed.end(),
                            [](const std::string& line) { return line.ends_with(" document:gone removed"); }),
              1);
    const QString base = m_service.baseUrl();
    // Covers a changed entry, its access list, an untouched entry, the changed contact and its
    // photo.
    const std::vector<std::string> paths = {entryPath("document:mine"), entryPath("document:mine") + "/acl",
                                            entryPath("spreadsheet:kept"), kContact,
                                            "/m8/feeds/photos/media/default/00aa11bb22cc33dd"};
    std::vector<std::string> bodies;
    for (const std::string& path : paths)
        bodies.push_back(bodyOf(path, base));
    // This ETag is taken before the save and sent as If-Match to the new service below.
    const std::string mineTag = get(entryPath("document:mine"))->get_header_value("ETag");

    restart();
    ASSERT_FALSE(HasFatalFailure());
    // Changestamps, the full changes feed (ETags included) and every compared body must come back
    // unchanged.
    EXPECT_EQ(m_after->largestChangestamp(), largest);
    EXPECT_EQ(changes(1), changed) << "the token from before opens the new service";
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(bodyOf(paths[i], m_after->baseUrl()), bodies[i]) << paths[i];
    EXPECT_EQ(get("/m8/feeds/contacts/default/full", {{"If-None-Match", contactsTag}})->status, 200)
        << "the contact changed before the save";
    // Loading and exporting again reproduces the saved bytes exactly, so a second save after a
    // restart changes nothing.
    EXPECT_EQ(m_after->exportSeed(), m_saved) << "the new service holds what the save holds";

    // An old ETag is accepted. The change gets the next stamp, largest + 1, rather than restarting
    // the count.
    put = send("PUT", entryPath("document:mine"), entryXml("<title>After</title>"), {{"If-Match", mineTag}});
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200) << "an ETag from before the save still matches";
    EXPECT_EQ(m_after->largestChangestamp(), largest + 1);
    const std::vector<std::string> next = changes(largest + 1);
    ASSERT_EQ(next.size(), 1u);
    // Compares only "STAMP RID", the text before the second space, because the ETag after it is
    // new.
    EXPECT_EQ(next.front().substr(0, next.front().find(' ', next.front().find(' ') + 1)),
              std::to_string(largest + 1) + " document:mine");

    // The refresh grant goes straight to the new service's token endpoint through m_client.
    auto token =
        m_client->Post("/o/oauth2/token", "grant_type=refresh_token&refresh_token=" + refresh.toStdString(),
                       "application/x-www-form-urlencoded");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->status, 200) << "a refresh token from before the save: " << token->body;
}

// A document the account left (its own rule removed) answers after the restart as it did before it: out
// of the lists, removed in the changes, refused; shared with the account again, it is back.
TEST_F(SaveAndRestartTest, ADocumentTheAccountLeftStaysLeft)
{
    // Removes the account's own user rule from another owner's document; the scope value is the
    // owner address with ':' and '@' percent-encoded.
    auto left = send("DELETE", entryPath("document:bobs") + "/acl/user%3Ademo%40tavrel.test", "",
                     {{"If-Match", "*"}});
    ASSERT_TRUE(left && left->status == 200) << (left ? left->body : std::string());
    // Each request is named for the failure message and replayed before and after the restart, and
    // the statuses are compared by position.
    struct Ask
    {
        const char* name;
        std::function<httplib::Result()> send;
    };
    // References are captured, so each call goes through m_client at the time it runs and reaches
    // the new service after the restart.
    const std::vector<Ask> asks = {
        {"its entry", [&] { return get(entryPath("document:bobs")); }},
        {"its access list", [&] { return get(entryPath("document:bobs") + "/acl"); }},
        {"a new title",
         [&] {
             return send("PUT", entryPath("document:bobs"), entryXml("<title>X</title>"),
                         {{"If-Match", "*"}});
         }},
        {"leaving it again", [&] { return send("DELETE", entryPath("document:bobs") + "?delete=true", ""); }},
    };
    std::vector<int> before;
    for (const Ask& ask : asks) {
        auto r = ask.send();
        // -1 stands for no response at all, so a lost connection cannot match a status.
        before.push_back(r ? r->status : -1);
    }
    EXPECT_EQ(before.front(), 404);
    const std::vector<std::string> listedBefore = listed();
    const std::vector<std::string> changedBefore = changes(1);
    // The left document is gone from the list, though the changes feed taken above still records
    // it.
    ASSERT_EQ(std::count(listedBefore.begin(), listedBefore.end(), "document:bobs"), 0);

    restart();
    ASSERT_FALSE(HasFatalFailure());
    for (size_t i = 0; i < asks.size(); ++i) {
        auto r = asks[i].send();
        EXPECT_EQ(r ? r->status : -1, before[i]) << asks[i].name;
    }
    EXPECT_EQ(listed(), listedBefore);
    EXPECT_EQ(changes(1), changedBefore);
    // m_service is still the old service. Equal stamps show that the refused requests sent after
    // the restart made no change.
    EXPECT_EQ(m_after->largestChangestamp(), m_service.largestChangestamp())
        << "the refusals changed nothing";

    // A new rule for the account on the new service makes the entry readable and listed again.
    ASSERT_TRUE(m_after->shareDocument(QStringLiteral("document:bobs"), QStringLiteral("demo@tavrel.test"),
                                       QStringLiteral("reader")));
    EXPECT_EQ(get(entryPath("document:bobs"))->status, 200);
    const std::vector<std::string> back = listed();
    EXPECT_EQ(std::count(back.begin(), back.end(), "document:bobs"), 1);
}

// Seeds written by hand, and saves from before: changestamps counted in the seed's order, documents then
// contacts. A saved document whose changestamp was taken out (changed by hand) counts as changed.
TEST_F(SaveAndRestartTest, SeedsWithoutTheSavedFieldsLoadAsBefore)
{
    // The second seed is a hand-written file from the e2e test data, next to this suite's own data
    // folder.
    QFile kept(testDataDir() + QStringLiteral("/../e2e/contacts-seed.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    // Each seed goes into a fresh local service, so m_service and its kSeed are not touched.
    for (const QByteArray& seed : {QByteArray(kSeed), kept.readAll()}) {
        localservice::LocalService service;
        QString error;
        ASSERT_TRUE(service.loadSeed(seed, &error)) << error.toStdString();
        const QJsonObject root = QJsonDocument::fromJson(seed).object();
        const QJsonArray documents = root.value(QStringLiteral("documents")).toArray();
        // Without saved stamps, every document and every contact takes one, so the largest stamp
        // equals their sum: 5 documents plus 1 contact gives 6 for kSeed.
        EXPECT_EQ(service.largestChangestamp(),
                  documents.size() + root.value(QStringLiteral("contacts")).toArray().size());
        // Maps each resource id to the changestamp the export wrote for it.
        QHash<QString, qint64> stamps;
        for (const QJsonValue& d : QJsonDocument::fromJson(service.exportSeed())
                                       .object()
                                       .value(QStringLiteral("documents"))
                                       .toArray())
            stamps.insert(d.toObject().value(QStringLiteral("resourceId")).toString(),
                          d.toObject().value(QStringLiteral("changestamp")).toInteger());
        // Documents are numbered in seed order before contacts: "folder:0Bbox" gets 1 and
        // "spreadsheet:kept" gets 5. Entries without a resourceId are not checked.
        for (int i = 0; i < documents.size(); ++i) {
            const QString rid = documents.at(i).toObject().value(QStringLiteral("resourceId")).toString();
            if (!rid.isEmpty()) {
                EXPECT_EQ(stamps.value(rid), i + 1) << rid.toStdString();
            }
        }
    }

    ASSERT_TRUE(m_service.renameDocument(QStringLiteral("document:mine"), QStringLiteral("Renamed")));
    const std::string tag = get(entryPath("document:mine"))->get_header_value("ETag");
    const std::string keptTag = get(entryPath("spreadsheet:kept"))->get_header_value("ETag");
    const qint64 largest = m_service.largestChangestamp();
    // Edits the export as a person would: document:mine loses its changestamp and gets a new
    // title, and is then loaded back into the same service.
    QJsonObject root = QJsonDocument::fromJson(m_service.exportSeed()).object();
    QJsonArray documents = root.value(QStringLiteral("documents")).toArray();
    for (int i = 0; i < documents.size(); ++i) {
        QJsonObject d = documents.at(i).toObject();
        if (d.value(QStringLiteral("resourceId")).toString() != QLatin1String("document:mine"))
            continue;
        d.remove(QStringLiteral("changestamp"));
        d.insert(QStringLiteral("title"), QStringLiteral("Changed by hand"));
        documents.replace(i, d);
    }
    root.insert(QStringLiteral("documents"), documents);
    QString error;
    ASSERT_TRUE(m_service.loadSeed(QJsonDocument(root).toJson(), &error)) << error.toStdString();
    // The document with no stamp counts as changed. It takes one new stamp beyond the old largest,
    // shows up as the single change from there, and gets a new ETag. The untouched spreadsheet
    // keeps its ETag.
    EXPECT_EQ(m_service.largestChangestamp(), largest + 1);
    EXPECT_EQ(changes(largest + 1).size(), 1u);
    EXPECT_NE(get(entryPath("document:mine"))->get_header_value("ETag"), tag);
    EXPECT_EQ(get(entryPath("spreadsheet:kept"))->get_header_value("ETag"), keptTag);
}

// A client pages through the list across a restart with the next link it was given: a collection made
// after the documents and a document deleted in the middle, it meets every item once, in the order the
// list had before the save, and an item made after the restart comes last.
TEST_F(SaveAndRestartTest, AListPagedAcrossARestartMeetsEveryItemOnceInItsOrder)
{
    // A deletion and a folder added after the documents make the list's last entry the late
    // folder, which the ASSERT below checks.
    ASSERT_TRUE(m_service.deleteDocument(QStringLiteral("document:gone")));
    const QString late = m_service.addDocument(QStringLiteral("Made late"), QStringLiteral("folder"));
    ASSERT_FALSE(late.isEmpty());
    const std::vector<std::string> before = listed();
    ASSERT_EQ(before.back(), late.toStdString());

    // Two entries per page make the walk span several pages, with at least one fetched after the
    // restart.
    const std::string first = "/feeds/default/private/full?showfolders=true&max-results=2";
    std::vector<std::string> paged;
    std::string next = first;
    // next is cleared before each fetch, so a failed request or a page without a next link ends
    // the walk. The link's scheme, host and port are cut off because they name the service that
    // answered, and only the path is sent to whichever service m_client now points at.
    auto page = [&]() {
        auto r = get(next);
        EXPECT_TRUE(r && r->status == 200) << next;
        next.clear();
        if (!r)
            return;
        const pugi::xml_document doc = parse(r->body);
        for (pugi::xml_node e : doc.child("feed").children("entry"))
            paged.push_back(e.child_value("gd:resourceId"));
        const std::string link = linkHref(doc.child("feed"), "next");
        if (!link.empty())
            next = link.substr(link.find("/feeds/"));
    };
    // Only the first page comes from the old service; the rest are fetched from the new one with
    // the old link.
    page();
    ASSERT_FALSE(next.empty());
    restart();
    ASSERT_FALSE(HasFatalFailure());
    // A document added only to the new service must come after everything the old list held.
    const QString after = m_after->addDocument(QStringLiteral("Made after the restart"));
    // The page cap bounds the loop in case a next link keeps coming back. Six entries at two per
    // page need three pages in all.
    for (int pages = 0; !next.empty() && pages < 10; ++pages)
        page();
    std::vector<std::string> expected = before;
    expected.push_back(after.toStdString());
    EXPECT_EQ(paged, expected);
    EXPECT_EQ(listed(), expected) << "a new client lists them alike";
}

// A save written by hand with values at the edges of their ranges: an access token good for centuries
// loads and opens the service; a number past where counting on could overflow, a place two documents
// share or a time that does not read is refused, with the field that holds it.
TEST_F(SaveAndRestartTest, ValuesOutOfTheirRangesAreRefusedAndACenturiesLongTokenLoads)
{
    // An access token with an expiry at the end of year 9999 goes into the save's tokens section.
    QJsonObject root = QJsonDocument::fromJson(m_service.exportSeed()).object();
    root["tokens"] =
        QJsonObject{{"access", QJsonArray{QJsonObject{{"token", "ya29.long"},
                                                      {"email", "demo@tavrel.test"},
                                                      {"expires", "9999-12-31T23:59:59.000Z"}}}}};
    QString error;
    ASSERT_TRUE(m_service.loadSeed(QJsonDocument(root).toJson(), &error)) << error.toStdString();
    // The token is sent directly as a Bearer header, without the fixture's token.
    EXPECT_EQ(m_client
                  ->Get("/feeds/default/private/full",
                        {{"Authorization", "Bearer ya29.long"}, {"GData-Version", "3"}})
                  ->status,
              200);
    // The expiry must survive export exactly as it was written.
    EXPECT_TRUE(m_service.exportSeed().contains("9999-12-31T23:59:59.000Z"));

    // Each row below edits a fresh copy of this save. A refused load must leave the service's
    // export equal to it.
    const QByteArray saved = m_service.exportSeed();
    // Returns a change that sets one key on the first document. key and value are captured by copy
    // because the inner lambda outlives this call.
    const auto atFirst = [](const char* key, const QJsonValue& value) {
        return [key, value](QJsonObject& r) {
            QJsonArray documents = r.value(QStringLiteral("documents")).toArray();
            QJsonObject d = documents.at(0).toObject();
            d[QLatin1String(key)] = value;
            documents.replace(0, d);
            r["documents"] = documents;
        };
    };
    // field is the text the refusal's error message must contain.
    struct Row
    {
        const char* name;
        std::function<void(QJsonObject&)> change;
        const char* field; // named in the reason
    };
    // 2^53 is the first integer above 2^53 - 1, the largest limit below which a double holds every
    // whole number exactly.
    const qint64 past = qint64(1) << 53;
    const std::vector<Row> rows = {
        {"a largest changestamp where counting on overflows",
         [](QJsonObject& r) { r["largestChangestamp"] = qint64(std::numeric_limits<qint64>::max()); },
         "largestChangestamp"},
        {"a changestamp past 2^53 - 1", atFirst("changestamp", past), "changestamp"},
        {"a version as large as a double goes", atFirst("version", 1e300), "version"},
        {"revisions beyond a 32-bit count", atFirst("revisions", qint64(1) << 31), "revisions"},
        {"a place below 1", atFirst("seq", 0), "seq"},
        {"a place another document has",
         [&](QJsonObject& r) {
             // Copies the second document's seq onto the first, so two documents share one place.
             const QJsonValue second =
                 r.value(QStringLiteral("documents")).toArray().at(1).toObject().value(QStringLiteral("seq"));
             atFirst("seq", second)(r);
         },
         "seq"},
        {"a time that does not read", atFirst("updated", "yesterday"), "updated"},
        {"a rule counter past 2^53 - 1",
         [&](QJsonObject& r) {
             // Replaces the whole counters object with one holding only an oversized rules count.
             r["counters"] = QJsonObject{{"rules", past}};
         },
         "counters"},
    };
    for (const Row& row : rows) {
        QJsonObject changed = QJsonDocument::fromJson(saved).object();
        row.change(changed);
        error.clear();
        // Each row must fail, name its field in the error, and leave the loaded account unchanged.
        EXPECT_FALSE(m_service.loadSeed(QJsonDocument(changed).toJson(), &error)) << row.name;
        EXPECT_TRUE(error.contains(QLatin1String(row.field))) << row.name << ": " << error.toStdString();
        EXPECT_EQ(m_service.exportSeed(), saved) << row.name;
    }
}

// A save that does not check out is refused with its reason, and the account stays as it was.
TEST_F(SaveAndRestartTest, ASaveThatDoesNotCheckOutIsRefused)
{
    // Deleting first leaves a removal record in the save, which the second row below edits through
    // removed.at(0).
    ASSERT_TRUE(m_service.deleteDocument(QStringLiteral("document:gone")));
    const QByteArray saved = m_service.exportSeed();
    // Changes the document at index in place and writes the edited array back into root.
    const auto documentAt = [](QJsonObject& root, int index,
                               const std::function<void(QJsonObject&)>& change) {
        QJsonArray documents = root.value(QStringLiteral("documents")).toArray();
        QJsonObject d = documents.at(index).toObject();
        change(d);
        documents.replace(index, d);
        root.insert(QStringLiteral("documents"), documents);
    };
    // Reads a document's changestamp as a raw JSON value, so it can be copied unchanged onto
    // another record.
    const auto stampOf = [](const QJsonObject& root, int index) {
        return root.value(QStringLiteral("documents"))
            .toArray()
            .at(index)
            .toObject()
            .value(QStringLiteral("changestamp"));
    };
    struct Row
    {
        const char* name;
        std::function<void(QJsonObject&)> change;
    };
    const std::vector<Row> rows = {
        {"two documents with one changestamp",
         [&](QJsonObject& r) {
             // stampOf reads document 2 before document 1 is written, so the two end up with the
             // same stamp.
             documentAt(r, 1, [&](QJsonObject& d) { d["changestamp"] = stampOf(r, 2); });
         }},
        {"a removed record with a document's changestamp",
         [&](QJsonObject& r) {
             QJsonArray removed = r.value(QStringLiteral("removed")).toArray();
             QJsonObject o = removed.at(0).toObject();
             o["changestamp"] = stampOf(r, 0);
             removed.replace(0, o);
             r["removed"] = removed;
         }},
        {"a removed record naming a document",
         [&](QJsonObject& r) {
             // Replaces every removal record with one whose id is a document still in the save.
             r["removed"] = QJsonArray{QJsonObject{{"resourceId", "document:mine"}, {"changestamp", 999}}};
         }},
        {"a changestamp that is no whole number",
         [&](QJsonObject& r) { documentAt(r, 0, [](QJsonObject& d) { d["changestamp"] = 2.5; }); }},
        {"a changestamp of 0",
         [&](QJsonObject& r) { documentAt(r, 0, [](QJsonObject& d) { d["changestamp"] = 0; }); }},
        {"a version as text",
         [&](QJsonObject& r) { documentAt(r, 0, [](QJsonObject& d) { d["version"] = "2"; }); }},
        {"an element kept that is no XML",
         [&](QJsonObject& r) { documentAt(r, 0, [](QJsonObject& d) { d["extras"] = QJsonArray{"<a>"}; }); }},
        {"a largest changestamp below 0", [](QJsonObject& r) { r["largestChangestamp"] = -1; }},
        {"an access token without its expiry",
         [](QJsonObject& r) {
             r["tokens"] = QJsonObject{
                 {"access", QJsonArray{QJsonObject{{"token", "ya29.x"}, {"email", "demo@tavrel.test"}}}}};
         }},
    };
    for (const Row& row : rows) {
        // A fresh parse of the save for each row, so one row's edit never carries into the next.
        QJsonObject root = QJsonDocument::fromJson(saved).object();
        row.change(root);
        QString error;
        EXPECT_FALSE(m_service.loadSeed(QJsonDocument(root).toJson(), &error)) << row.name;
        EXPECT_FALSE(error.isEmpty()) << row.name;
        // The only check on the error is that it is not empty. The export check shows the failed
        // load changed nothing.
        EXPECT_EQ(m_service.exportSeed(), saved) << row.name;
    }
}

// The program's account, synchronised, while its service saves and starts again from the save (the
// account replaced by it, as a new service would hold it): every change made after the restart reaches
// the store, a deletion, an addition, a rename and a document left among them, as do those made before
// the save that the store had not yet seen; the store then holds what the service lists.
class ClientAcrossARestartTest : public AccountTest
{
protected:
    // The account leaves a document of someone else, as another client of its user does.
    int leave(const QString& rid)
    {
        // The request is built as raw HTTP text and handed to handleMessage, with no network in
        // between.
        localservice::LocalService& service = m_account.service;
        const QByteArray target = "/feeds/default/private/full/" + rid.toUtf8().toPercentEncoding() +
                                  "/acl/user%3A" + service.ownerEmail().toUtf8().toPercentEncoding();
        // A freshly issued access token authorises the DELETE, and only the status code is
        // returned.
        return service
            .handleMessage("DELETE " + target +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\n"
                           "If-Match: *\r\nAuthorization: Bearer " +
                           service.issueAccessToken().toUtf8() + "\r\n\r\n")
            .status;
    }
    // Reads the title the program stored for a resource id. It returns an empty string when no
    // record exists.
    QString storedTitle(const QString& rid) const
    {
        const auto record = FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(rid), m_account.master());
        return record ? record->title() : QString();
    }
};

TEST_F(ClientAcrossARestartTest, ReceivesEveryChangeMadeAfterTheRestart)
{
    // startAccount's account is then replaced by kSeed, so the program syncs the documents these
    // tests name.
    startAccount(TestAccount::smallAccount());
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
    // A writer rule for the account on another owner's document, which leave() removes later.
    ASSERT_TRUE(m_account.service.shareDocument(
        QStringLiteral("document:bobs"), QStringLiteral("demo@tavrel.test"), QStringLiteral("writer")));
    // A second document owned by another user and shared with the account as a reader, left only
    // after the restart.
    const QString secondOfBob = m_account.service.addDocument(
        QStringLiteral("Bob's second"), QStringLiteral("document"), QStringLiteral("bob@example.org"));
    ASSERT_TRUE(m_account.service.shareDocument(secondOfBob, QStringLiteral("demo@tavrel.test"),
                                                QStringLiteral("reader")));
    SyncRecorder recorder;
    // The full sync must finish without error and store exactly the ids the service lists,
    // compared sorted.
    ASSERT_TRUE(m_account.runFull(recorder));
    ASSERT_TRUE(recorder.error.isNull()) << recorder.error.localizedDescription().toStdString();
    QStringList visible = m_account.service.documentIds();
    visible.sort();
    ASSERT_EQ(m_account.storedResourceIds(), visible);

    // Before the save, unseen by the program: renames that move the changestamp on, a document left.
    for (const char* title : {"Mine 1", "Mine 2", "Mine 3"})
        ASSERT_TRUE(
            m_account.service.renameDocument(QStringLiteral("document:mine"), QString::fromLatin1(title)));
    ASSERT_EQ(leave(QStringLiteral("document:bobs")), 200);
    // The stamp is taken before the reload, and the reload must keep it.
    const qint64 saved = m_account.service.largestChangestamp();
    // Reloading the service from its own export is the restart here: the state comes only from the
    // save.
    ASSERT_TRUE(m_account.service.loadSeed(m_account.service.exportSeed(), &error)) << error.toStdString();
    EXPECT_EQ(m_account.service.largestChangestamp(), saved);

    // A deletion, an addition, a rename and a second left document, all after the restart.
    ASSERT_TRUE(m_account.service.deleteDocument(QStringLiteral("document:gone")));
    const QString added = m_account.service.addDocument(QStringLiteral("Added after the restart"));
    ASSERT_FALSE(added.isEmpty());
    ASSERT_TRUE(m_account.service.renameDocument(QStringLiteral("spreadsheet:kept"),
                                                 QStringLiteral("Renamed after")));
    ASSERT_EQ(leave(secondOfBob), 200);

    // The fast sync must pick up the renames from before the save and every change after it.
    ASSERT_TRUE(m_account.runFast(recorder));
    ASSERT_TRUE(recorder.error.isNull()) << recorder.error.localizedDescription().toStdString();
    visible = m_account.service.documentIds();
    // Both left documents are expected to be absent from the store.
    visible.removeOne(QStringLiteral("document:bobs"));
    visible.removeOne(secondOfBob);
    visible.sort();
    EXPECT_EQ(m_account.storedResourceIds(), visible);
    EXPECT_TRUE(visible.contains(added));
    EXPECT_FALSE(visible.contains(QStringLiteral("document:gone")));
    // "Mine 3" is the last rename made before the save, which the program had not seen until this
    // sync.
    EXPECT_EQ(storedTitle(QStringLiteral("document:mine")), QStringLiteral("Mine 3"));
    EXPECT_EQ(storedTitle(QStringLiteral("spreadsheet:kept")), QStringLiteral("Renamed after"));
    // The program's stored changestamp must reach the service's largest, so nothing is left to
    // fetch.
    EXPECT_EQ(m_account.storedChangestamp().toLongLong(), m_account.service.largestChangestamp());
}

} // namespace
} // namespace tavrel::test
