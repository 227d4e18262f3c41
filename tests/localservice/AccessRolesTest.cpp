/*
 * Sends HTTP requests to a local document service loaded from a JSON seed and checks which access
 * roles may do what to documents, collections and access rules. Each case is a method, a path
 * built from a prefix, a percent-encoded resource id and a suffix, and an Atom body put together
 * by rule, documentEntry, idEntry or rolesAndScope. The returned status is compared with a table.
 * For refusals, the test also checks that the account snapshot, the entry, the largest changestamp
 * and the open upload sessions are unchanged. AccessRolesTest runs document operations and single
 * scenarios over kSeed; AccessRulesTest runs rule changes over kRulesSeed, once as a plain request
 * and once inside a batch feed.
 */
#include "LocalServiceFixture.h"

#include <QUrl>
#include <algorithm>
#include <map>

namespace tavrel::test {
namespace {

// The account's user (demo@tavrel.test) holds every role once: owner, reader, commenter, writer where
// writers may invite, and writer where they may not.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:mine", "kind": "document", "title": "Mine",
     "acl": [{"scope": "user", "value": "ann@example.org", "role": "writer"},
             {"scope": "default", "role": "reader"}]},
    {"resourceId": "document:reader", "kind": "document", "title": "Read only", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "ann@example.org", "role": "reader"}]},
    {"resourceId": "document:commenter", "kind": "document", "title": "Comments", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "Demo@Tavrel.test", "role": "reader", "additionalRoles": ["commenter"]}]},
    {"resourceId": "document:writer", "kind": "document", "title": "Shared", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ann@example.org", "role": "reader"}]},
    {"resourceId": "document:closed", "kind": "document", "title": "Closed", "owner": "bob@example.org",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ann@example.org", "role": "reader"}]},
    {"resourceId": "folder:mybox", "kind": "folder", "title": "My box"},
    {"resourceId": "folder:theirs", "kind": "folder", "title": "Their box", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]},
    {"resourceId": "folder:open", "kind": "folder", "title": "Open box", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "folder:none", "kind": "folder", "title": "Closed box", "owner": "bob@example.org"},
    {"resourceId": "document:bobs", "kind": "document", "title": "Bob's", "owner": "bob@example.org",
     "parents": ["folder:theirs", "folder:none"]},
    {"resourceId": "document:private", "kind": "document", "title": "Private", "owner": "bob@example.org"}
  ]
})";

// Namespace declarations pasted into each root element built below, so the gd and gAcl prefixes
// inside the bodies resolve.
const std::string kAtom = "xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005' "
                          "xmlns:gAcl='http://schemas.google.com/acl/2007'";

// Builds an access-rule entry: the role first, then a scope of the given type. The value attribute
// is added only when value is non-empty, so rule("default", "", "reader") gives a scope with no
// value. rule("domain", "tavrel.test", "reader") scopes a reader to that domain.
std::string rule(const std::string& type, const std::string& value, const std::string& role)
{
    return "<entry " + kAtom +
           "><category scheme='http://schemas.google.com/g/2005#kind' "
           "term='http://schemas.google.com/acl/2007#accessRule'/><gAcl:role value='" +
           role + "'/><gAcl:scope type='" + type + "'" + (value.empty() ? "" : " value='" + value + "'") +
           "/></entry>";
}

// Wraps the given elements in an entry of document kind. This is the PUT body for renames, stars,
// descriptions and the invite flag.
std::string documentEntry(const std::string& inner)
{
    return "<entry " + kAtom +
           "><category scheme='http://schemas.google.com/g/2005#kind' "
           "term='http://schemas.google.com/docs/2007#document'/>" +
           inner + "</entry>";
}

// Path of a document's entry. The percent-encoded resource id follows it.
const char* const kEntries = "/feeds/default/private/full/";
// Upload-session route. The same resource id after it opens an upload session instead of editing
// the entry.
const char* const kUploads = "/feeds/upload/create-session/default/private/full/";

// One request shape. Together with a document it gives method, prefix + id + suffix as the path,
// and body.
struct Operation
{
    // Used in test names, so it must stay unique per document within the instantiation.
    const char* name;
    const char* method;
    // Empty for the entry itself. Otherwise an ACL path, a contents path or a query such as
    // ?delete=true.
    std::string suffix; // after the document's path
    std::string body;
    const char* prefix = kEntries; // before the document's resource id
};

// An entry holding only the id of another document. POSTed to a collection's contents, it asks to
// add that document. The id is percent-encoded, so document:mine appears as document%3Amine.
std::string idEntry(const std::string& rid)
{
    return "<entry " + kAtom + "><id>http://127.0.0.1/feeds/id/" +
           QUrl::toPercentEncoding(QString::fromStdString(rid)).toStdString() + "</id></entry>";
}

// Changes only the title, the case a writer may do and a reader or commenter may not.
const Operation kRename{"Rename", "PUT", "", documentEntry("<title>New title</title>")};
// Adds the starred label. The table allows this to readers and commenters, who may change nothing
// else.
const Operation kStar{
    "Star", "PUT", "",
    documentEntry("<category scheme='http://schemas.google.com/g/2005/labels' "
                  "term='http://schemas.google.com/g/2005/labels#starred' label='starred'/>")};
// A plain DELETE moves the document to trash. The next operation adds delete=true to remove it for
// good; the table gives a reader 403 for the first and 200 for the second.
const Operation kTrash{"Trash", "DELETE", "", ""};
const Operation kDelete{"DeleteForGood", "DELETE", "?delete=true", ""};
// Adds a writer rule for a new user. The table accepts this from the owner and from a writer where
// writers may invite.
const Operation kShare{"Share", "POST", "/acl", rule("user", "carl@example.org", "writer")};
// Opens the document to a domain, which the table treats like sharing with a person.
const Operation kDomain{"OpenToDomain", "POST", "/acl", rule("domain", "tavrel.test", "reader")};
// PUT on the existing rule named in the path, turning it into an owner rule. Only the owner's case
// succeeds.
const Operation kHandOver{"HandOver", "PUT", "/acl/user%3Aann%40example.org",
                          rule("user", "ann@example.org", "owner")};
// Deletes another user's rule. This needs the right to share, so the table refuses it to readers
// and to writers where writers may not invite.
const Operation kRemoveAnn{"RemoveSomeone", "DELETE", "/acl/user%3Aann%40example.org", ""};
// Deletes the account user's own rule: leaving. Readers and writers may do it.
const Operation kLeave{"Leave", "DELETE", "/acl/user%3Ademo%40tavrel.test", ""};
// Content and collection membership.
const Operation kNewContent{"NewContent", "PUT", "", "", kUploads};
// POST on the upload route under a collection's contents uploads into that collection.
const Operation kUploadInto{"UploadInto", "POST", "/contents", "", kUploads};
// Creates a new document entry inside a collection.
const Operation kCreateInside{"CreateInside", "POST", "/contents", documentEntry("<title>Inside</title>")};
// The next three add, by id, a document the user owns, one the user cannot open, and one the user
// reads. Only the last two expectations differ by what goes in.
const Operation kAddMine{"AddMine", "POST", "/contents", idEntry("document:mine")};
const Operation kAddPrivate{"AddPrivate", "POST", "/contents", idEntry("document:private")};
const Operation kAddReadable{"AddReadable", "POST", "/contents", idEntry("document:reader")};
// Takes document:bobs out of a collection. The seed puts it in both folder:theirs and folder:none.
const Operation kTakeOutBobs{"TakeOutBobs", "DELETE", "/contents/document%3Abobs", ""};
// An element the service keeps without modelling it is the writers' as much as the title.
const Operation kDescribe{
    "Describe", "PUT", "",
    documentEntry("<docs:description xmlns:docs='http://schemas.google.com/docs/2007'>Rewritten"
                  "</docs:description><category scheme='http://schemas.google.com/g/2005/labels' "
                  "term='http://schemas.google.com/g/2005/labels#starred' label='starred'/>")};
// Turns the writers' right to invite off. The table allows it only to the owner.
const Operation kWritersInvite{
    "StopWritersInviting", "PUT", "",
    documentEntry("<docs:writersCanInvite xmlns:docs='http://schemas.google.com/docs/2007' "
                  "value='false'/>")};

// One parameter row. A bare document name gets the document: prefix in the test; a name with a
// colon is used as it is.
struct RoleCase
{
    const char* document;
    Operation operation;
    int status;
};

class AccessRolesTest : public LocalServiceFixture, public ::testing::WithParamInterface<RoleCase>
{
protected:
    // A fatal failure in SetUp skips the test body, so no case runs against a half-loaded seed.
    void SetUp() override
    {
        LocalServiceFixture::SetUp();
        QString error;
        ASSERT_TRUE(m_service.loadSeed(kSeed, &error)) << error.toStdString();
    }
    // Percent-encodes the whole resource id, colon included. document:mine under kEntries gives
    // /feeds/default/private/full/document%3Amine.
    static std::string path(const QString& rid, const char* prefix = kEntries)
    {
        return prefix + QUrl::toPercentEncoding(rid).toStdString();
    }
    // What a refusal must leave as it was: every document's title, collections, content and revisions.
    QStringList account() const
    {
        // One line per document, in the order documentIds returns. It joins id, title,
        // comma-joined parents, content and revision count with '|', so two snapshots compare
        // equal only when none of these changed.
        QStringList out;
        for (const QString& rid : m_service.documentIds()) {
            const localservice::DocumentSnapshot d = m_service.document(rid);
            out.append(rid + QLatin1Char('|') + d.title + QLatin1Char('|') +
                       d.parents.join(QLatin1Char(',')) + QLatin1Char('|') + QString::fromUtf8(d.content) +
                       QLatin1Char('|') + QString::number(d.revisions));
        }
        return out;
    }
};

TEST_P(AccessRolesTest, AnswersAsTheServiceDecidesForTheRole)
{
    const RoleCase& row = GetParam();
    const QString name = QString::fromLatin1(row.document);
    // For example, mine becomes document:mine, while folder:open stays as given.
    const QString rid = name.contains(QLatin1Char(':')) ? name : QStringLiteral("document:") + name;
    // Snapshots taken before the request. A refusal must leave all of them as they are.
    const QStringList before = account();
    const std::string entryBefore = get(path(rid))->body;
    const qint64 stampBefore = m_service.largestChangestamp();
    // Every row sends the same If-Match and upload-length headers, so the rows differ only in
    // method, path and body.
    auto r = send(row.operation.method, path(rid, row.operation.prefix) + row.operation.suffix,
                  row.operation.body, {{"If-Match", "*"}, {"X-Upload-Content-Length", "5"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status) << r->body;
    // Only refusals get the extra checks: the error name in the body, then the unchanged
    // changestamp, account, entry and session count.
    if (row.status == 403) {
        EXPECT_NE(r->body.find("ServiceForbiddenException"), std::string::npos) << r->body;
        EXPECT_EQ(m_service.largestChangestamp(), stampBefore) << "a refusal changes nothing";
        EXPECT_EQ(account(), before);
        EXPECT_EQ(get(path(rid))->body, entryBefore);
        EXPECT_EQ(m_service.openUploadSessions(), 0) << "nor opens a session";
    }
}

// Each row becomes its own test. The table reads as document, operation, expected status.
INSTANTIATE_TEST_SUITE_P(
    Roles, AccessRolesTest,
    ::testing::Values(
        RoleCase{"mine", kRename, 200}, RoleCase{"mine", kTrash, 200}, RoleCase{"mine", kDelete, 200},
        RoleCase{"mine", kShare, 201}, RoleCase{"mine", kDomain, 201}, RoleCase{"mine", kHandOver, 200},
        RoleCase{"mine", kWritersInvite, 200}, RoleCase{"mine", kDescribe, 200},
        RoleCase{"reader", kDescribe, 403}, RoleCase{"commenter", kDescribe, 403},
        RoleCase{"private", kDescribe, 403}, RoleCase{"writer", kDescribe, 200},
        RoleCase{"reader", kRename, 403}, RoleCase{"reader", kStar, 200}, RoleCase{"reader", kTrash, 403},
        RoleCase{"reader", kDelete, 200}, RoleCase{"private", kDelete, 403}, RoleCase{"reader", kShare, 403},
        RoleCase{"reader", kRemoveAnn, 403}, RoleCase{"reader", kLeave, 200},
        RoleCase{"commenter", kRename, 403}, RoleCase{"commenter", kShare, 403},
        RoleCase{"commenter", kStar, 200}, RoleCase{"writer", kRename, 200}, RoleCase{"writer", kTrash, 200},
        RoleCase{"writer", kDelete, 200}, RoleCase{"writer", kShare, 201},
        RoleCase{"writer", kRemoveAnn, 200}, RoleCase{"writer", kDomain, 201},
        RoleCase{"writer", kHandOver, 403}, RoleCase{"writer", kWritersInvite, 403},
        RoleCase{"closed", kRename, 200}, RoleCase{"closed", kShare, 403},
        RoleCase{"closed", kRemoveAnn, 403}, RoleCase{"closed", kLeave, 200},
        // New content is the writers': through the upload route as through any other.
        RoleCase{"reader", kNewContent, 403}, RoleCase{"commenter", kNewContent, 403},
        RoleCase{"writer", kNewContent, 200}, RoleCase{"mine", kNewContent, 200},
        // A collection's content is changed by its writers; what goes in must be the account's to open.
        RoleCase{"folder:theirs", kAddMine, 403}, RoleCase{"folder:theirs", kTakeOutBobs, 403},
        RoleCase{"folder:theirs", kCreateInside, 403}, RoleCase{"folder:theirs", kUploadInto, 403},
        RoleCase{"folder:none", kAddMine, 403}, RoleCase{"folder:none", kTakeOutBobs, 403},
        RoleCase{"folder:none", kCreateInside, 403}, RoleCase{"folder:none", kUploadInto, 403},
        RoleCase{"folder:open", kAddMine, 201}, RoleCase{"folder:open", kCreateInside, 201},
        RoleCase{"folder:open", kUploadInto, 200}, RoleCase{"folder:mybox", kAddPrivate, 403},
        RoleCase{"folder:mybox", kAddReadable, 201}, RoleCase{"folder:mybox", kUploadInto, 200}),
    [](const ::testing::TestParamInfo<RoleCase>& info) {
        // Names join the document and the operation's name. For example folder:open with AddMine
        // becomes folder_open_AddMine.
        std::string name = std::string(info.param.document) + "_" + info.param.operation.name;
        // gtest test names allow only letters, digits and underscores, so the colon in a resource
        // id is replaced.
        std::replace(name.begin(), name.end(), ':', '_');
        return name;
    });

TEST_F(AccessRolesTest, AChunkIsRefusedOnceTheRoleIsGone)
{
    const QString rid = QStringLiteral("document:writer");
    // Opens an upload session on document:writer while the user still writes it.
    auto started =
        send("PUT", path(rid, kUploads), {}, {{"If-Match", "*"}, {"X-Upload-Content-Length", "5"}});
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 200);
    // The session path is taken from the Location header of the answer and used for the chunk.
    const std::string session = local(started->get_header_value("Location"));
    // Demotes the user to reader directly in the service, after the session was opened.
    ASSERT_TRUE(m_service.shareDocument(rid, QStringLiteral("demo@tavrel.test"), QStringLiteral("reader")));
    const QStringList before = account();

    // One chunk of all five bytes (bytes 0-4 of 5), matching the length declared when the session
    // opened.
    auto chunk = send("PUT", session, "hello", {{"Content-Range", "bytes 0-4/5"}}, "text/plain");
    ASSERT_TRUE(chunk);
    // The role is checked again when the chunk arrives, so the session opened as a writer does not
    // carry the upload through.
    EXPECT_EQ(chunk->status, 403) << chunk->body;
    EXPECT_EQ(account(), before) << "the content stays";
}

TEST_F(AccessRolesTest, RefusalsInsideAnAcceptedBatchAreEntryStatuses)
{
    // Three inserts into the ACL of document:writer, where writers may invite: a person, everyone
    // (a default scope with no value), and an owner.
    const std::string feed =
        "<feed " + kAtom +
        " xmlns:batch='http://schemas.google.com/gdata/batch'>"
        "<entry><batch:id>1</batch:id><batch:operation type='insert'/>"
        "<gAcl:role value='reader'/><gAcl:scope type='user' value='carl@example.org'/></entry>"
        "<entry><batch:id>2</batch:id><batch:operation type='insert'/>"
        "<gAcl:role value='reader'/><gAcl:scope type='default'/></entry>"
        "<entry><batch:id>3</batch:id><batch:operation type='insert'/>"
        "<gAcl:role value='owner'/><gAcl:scope type='user' value='dora@example.org'/></entry></feed>";
    auto r = send("POST", path(QStringLiteral("document:writer")) + "/acl/batch", feed);
    ASSERT_TRUE(r);
    // The batch as a whole is accepted. Each entry reports its own code in batch:status.
    ASSERT_EQ(r->status, 200);
    auto doc = parse(r->body);
    std::map<std::string, int> statuses;
    // Maps batch:id to its code. A missing id reads as 0 through operator[], which then fails the
    // expectations below.
    for (pugi::xml_node e = doc.child("feed").child("entry"); e; e = e.next_sibling("entry"))
        statuses[e.child_value("batch:id")] = e.child("batch:status").attribute("code").as_int();
    EXPECT_EQ(statuses["1"], 201) << "a writer who may invite shares with a person";
    EXPECT_EQ(statuses["2"], 201) << "and opens it to everyone";
    EXPECT_EQ(statuses["3"], 403) << "but only the owner hands it over";

    // Deletes two documents in one batch by their ids, with delete=true on the batch path.
    const std::string deletions = "<feed " + kAtom +
                                  " xmlns:batch='http://schemas.google.com/gdata/batch'>"
                                  "<entry><id>http://x/feeds/id/document%3Amine</id><batch:id>a</"
                                  "batch:id><batch:operation type='delete'/></entry>"
                                  "<entry><id>http://x/feeds/id/document%3Awriter</id><batch:id>b</"
                                  "batch:id><batch:operation type='delete'/></entry>"
                                  "</feed>";
    r = send("POST", "/feeds/default/private/full/batch?delete=true", deletions);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    doc = parse(r->body);
    statuses.clear();
    for (pugi::xml_node e = doc.child("feed").child("entry"); e; e = e.next_sibling("entry"))
        statuses[e.child_value("batch:id")] = e.child("batch:status").attribute("code").as_int();
    EXPECT_EQ(statuses["a"], 200);
    EXPECT_EQ(statuses["b"], 200) << "the writer leaves Bob's document";
    // The owned document is gone, so its title reads as empty.
    EXPECT_TRUE(m_service.documentTitle(QStringLiteral("document:mine")).isEmpty());
    EXPECT_EQ(m_service.documentTitle(QStringLiteral("document:writer")), QStringLiteral("Shared"))
        << "its owner keeps it";
    EXPECT_EQ(get(path(QStringLiteral("document:writer")))->status, 404) << "out of the user's reach";
}

TEST_F(AccessRolesTest, HandingOverMakesTheOwnerBeforeAWriter)
{
    // Hands document:mine to the second user, turning the user's own standing into a writer's.
    auto r = send("PUT", path(QStringLiteral("document:mine")) + "/acl/user%3Aann%40example.org",
                  rule("user", "ann@example.org", "owner"), {{"If-Match", "*"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    // The former owner now only writes: taking the document back is no longer theirs to do.
    r = send("PUT", path(QStringLiteral("document:mine")) + "/acl/user%3Ademo%40tavrel.test",
             rule("user", "demo@tavrel.test", "owner"), {{"If-Match", "*"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    r = send("PUT", path(QStringLiteral("document:mine")), documentEntry("<title>Still editable</title>"),
             {{"If-Match", "*"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// A person's or a group's rule names a mail address: the beginning of one ("ann@tavrel"), a last label of
// one letter or a bare name is refused with the reason, whether the rule is added, handed the document,
// changed to another scope or sent in a batch, and the list stays as it was. Addresses in any script or
// with a quoted local part are taken.
TEST_F(AccessRolesTest, AScopeThatIsNoMailAddressIsRefused)
{
    const std::string doc = path(QStringLiteral("document:mine"));
    // The ACL feed body, or an empty string when no answer came, for before and after comparisons.
    const auto accessList = [&] {
        auto r = get(doc + "/acl");
        return r ? r->body : std::string();
    };
    // Sends a one-entry batch with the given operation and returns that entry's code. It returns
    // -1 when the batch itself fails, which never equals an expected 400 or 200.
    const auto batchStatus = [&](const std::string& operation, const std::string& inner) {
        const std::string feed =
            "<feed " + kAtom + " xmlns:batch='http://schemas.google.com/gdata/batch'><entry>" + inner +
            "<batch:id>1</batch:id><batch:operation type='" + operation + "'/></entry></feed>";
        auto r = send("POST", doc + "/acl/batch", feed);
        if (!r || r->status != 200)
            return -1;
        return parse(r->body).child("feed").child("entry").child("batch:status").attribute("code").as_int();
    };
    // Values refused as mail addresses: no dot in the domain, a one-letter or digit-ending last
    // label, no at sign, an empty or hyphen-led label, a space in the local part, and a group
    // scope.
    const struct
    {
        const char* type;
        const char* value;
    } refused[] = {{"user", "ann@tavrel"},      {"user", "ann@tavrel.t"}, {"user", "ann"},
                   {"user", "ann@.test"},       {"user", "ann@-x.test"},  {"user", "ann@tavrel.t3"},
                   {"user", "a b@tavrel.test"}, {"group", "team@home"}};
    for (const auto& row : refused) {
        SCOPED_TRACE(std::string(row.type) + " " + row.value);
        const std::string before = accessList();
        // Each value is tried as a writer and as an owner. Both times the answer is 400, and the
        // body gives the reason and repeats the value.
        for (const char* role : {"writer", "owner"}) {
            auto r = send("POST", doc + "/acl", rule(row.type, row.value, role));
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 400) << role;
            EXPECT_NE(r->body.find("not a mail address"), std::string::npos) << r->body;
            EXPECT_NE(r->body.find(row.value), std::string::npos) << r->body;
        }
        // Ann's rule changed to name someone else, or to hand them the document.
        auto r = send("PUT", doc + "/acl/user%3Aann%40example.org", rule(row.type, row.value, "owner"),
                      {{"If-Match", "*"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << r->body;
        const std::string scope =
            std::string("<gAcl:scope type='") + row.type + "' value='" + row.value + "'/>";
        // The same values are refused inside a batch, as a new owner rule and as an update of an
        // existing rule.
        EXPECT_EQ(batchStatus("insert", "<gAcl:role value='owner'/>" + scope), 400);
        EXPECT_EQ(
            batchStatus("update", "<id>http://x/feeds/id/document%3Amine/acl/user%3Aann%40example.org</id>"
                                  "<gAcl:role value='reader'/>" +
                                      scope),
            400);
        // After all the attempts for one value, the ACL feed and the title are as they were.
        EXPECT_EQ(accessList(), before);
        EXPECT_EQ(m_service.documentTitle(QStringLiteral("document:mine")), QStringLiteral("Mine"));
    }
    // Ann's own rule, whatever it names, changes role as before.
    EXPECT_EQ(batchStatus("update",
                          "<id>http://x/feeds/id/document%3Amine/acl/user%3Aann%40example.org</id>"
                          "<gAcl:role value='reader'/><gAcl:scope type='user' value='ann@example.org'/>"),
              200);
    // Accepted forms: a plain address, a quoted local part, letters outside ASCII, and dots with a
    // plus sign. Each is added as a reader with 201.
    for (const char* taken : {"dora@tavrel.test", "\"quoted local\"@example.org", "ünicöde@exámple.org",
                              "o.brien+x@mail.example.ie"}) {
        SCOPED_TRACE(taken);
        auto r = send("POST", doc + "/acl", rule("user", taken, "reader"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 201) << r->body;
    }
}

TEST_F(AccessRolesTest, AReaderMarksTheFullEntryButChangesNothingElse)
{
    const std::string doc = path(QStringLiteral("document:reader"));
    // The owner describes the document.
    const std::string mine = m_token;
    m_token = m_service.issueAccessToken(QStringLiteral("bob@example.org")).toStdString();
    auto r = send("PUT", doc,
                  documentEntry("<title>Read only</title><docs:description "
                                "xmlns:docs='http://schemas.google.com/docs/2007' lang='en' kind='plain'>"
                                "<docs:line>Kept</docs:line></docs:description>"),
                  {{"If-Match", "*"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    m_token = mine;

    // The reader sends the full entry back starred: the same description, other prefixes, other order.
    const std::string same = "<d:description xmlns:d='http://schemas.google.com/docs/2007' kind='plain' "
                             "lang='en'>\n  <d:line>Kept</d:line>\n</d:description>";
    const std::string starred = "<category scheme='http://schemas.google.com/g/2005/labels' "
                                "term='http://schemas.google.com/g/2005/labels#starred' label='starred'/>";
    // The description differs only in prefix, attribute order and whitespace, so it must count as
    // unchanged. The star is the one change, and a reader may make it.
    r = send("PUT", doc, documentEntry("<title>Read only</title>" + same + starred), {{"If-Match", "*"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_NE(r->body.find("labels#starred"), std::string::npos);

    // A changed, added or dropped element is refused, by PUT as inside a batch, and nothing changes.
    const std::string changed = "<d:description xmlns:d='http://schemas.google.com/docs/2007' "
                                "kind='plain' lang='en'><d:line>Changed</d:line></d:description>";
    // Keeps the same description and adds an element in another namespace.
    const std::string added = same + "<x:note xmlns:x='urn:example'>added</x:note>";
    const std::string before = get(doc)->body;
    // Three bodies: a changed line, an added element, and none at all, which drops the
    // description. Each is refused as a PUT and as a batch update.
    for (const std::string& extras : {changed, added, std::string()}) {
        SCOPED_TRACE(extras);
        r = send("PUT", doc, documentEntry("<title>Read only</title>" + extras), {{"If-Match", "*"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << r->body;
        const std::string feed =
            "<feed " + kAtom +
            " xmlns:batch='http://schemas.google.com/gdata/batch'><entry><id>http://x/feeds/id/"
            "document%3Areader</id><batch:id>1</batch:id><batch:operation type='update'/><category "
            "scheme='http://schemas.google.com/g/2005#kind' "
            "term='http://schemas.google.com/docs/2007#document'/><title>Read only</title>" +
            extras + "</entry></feed>";
        r = send("POST", "/feeds/default/private/full/batch", feed);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        EXPECT_EQ(
            parse(r->body).child("feed").child("entry").child("batch:status").attribute("code").as_int(), 403)
            << r->body;
        // Every refusal leaves the entry exactly as fetched before the loop.
        EXPECT_EQ(get(doc)->body, before);
    }
}

TEST_F(AccessRolesTest, TheOwnersRuleGivesWayOnlyToAnotherOwner)
{
    const std::string doc = path(QStringLiteral("document:mine"));
    // The owner's own rule is not made a reader's, nor a writer's; nor is a second rule added for the
    // owner in another letter case.
    // Each single request is refused with the service's error document, as every refusal is.
    struct Refused
    {
        const char* method;
        std::string body;
        int status;
        const char* code;
    };
    // The path of the user's own owner rule in document:mine.
    const std::string ownerRule = doc + "/acl/user%3Ademo%40tavrel.test";
    for (const Refused& row : {
             // Demoting or deleting the owner's rule is forbidden (403). Adding a second rule for
             // the same address in other letter case conflicts (409).
             Refused{"PUT", rule("user", "demo@tavrel.test", "reader"), 403, "ServiceForbiddenException"},
             Refused{"DELETE", {}, 403, "ServiceForbiddenException"},
             Refused{"POST", rule("user", "Demo@Tavrel.TEST", "reader"), 409, "ServiceConflictException"},
         }) {
        SCOPED_TRACE(row.method);
        // POST goes to the ACL feed to add a rule; PUT and DELETE go to the owner's rule.
        const auto refused = send(row.method, std::string(row.method) == "POST" ? doc + "/acl" : ownerRule,
                                  row.body, {{"If-Match", "*"}});
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, row.status) << refused->body;
        // Each refusal comes as the service's error document, with the code and a non-empty
        // internalReason.
        EXPECT_EQ(refused->get_header_value("Content-Type"), "application/vnd.google.gdata.error+xml");
        const auto answer = parse(refused->body);
        EXPECT_STREQ(answer.child("errors").child("error").child_value("code"), row.code) << refused->body;
        EXPECT_STRNE(answer.child("errors").child("error").child_value("internalReason"), "");
    }
    auto r = get(doc + "/acl");
    ASSERT_TRUE(r);
    // The same two refusals inside one batch: demote the owner to writer, and insert the address
    // again in other case.
    const std::string feed = "<feed " + kAtom +
                             " xmlns:batch='http://schemas.google.com/gdata/batch'>"
                             "<entry><id>http://x/feeds/id/document%3Amine/acl/user%3Ademo%40tavrel.test</id>"
                             "<batch:id>1</batch:id><batch:operation type='update'/>"
                             "<gAcl:role value='writer'/><gAcl:scope type='user' value='demo@tavrel.test'/>"
                             "</entry><entry><batch:id>2</batch:id><batch:operation type='insert'/>"
                             "<gAcl:role value='reader'/><gAcl:scope type='user' value='Demo@Tavrel.TEST'/>"
                             "</entry></feed>";
    r = send("POST", doc + "/acl/batch", feed);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    std::map<std::string, int> statuses;
    const auto answer = parse(r->body);
    for (pugi::xml_node e = answer.child("feed").child("entry"); e; e = e.next_sibling("entry"))
        statuses[e.child_value("batch:id")] = e.child("batch:status").attribute("code").as_int();
    EXPECT_EQ(statuses["1"], 403);
    EXPECT_EQ(statuses["2"], 409) << "the owner in another letter case is the same person";
    EXPECT_EQ(m_service.document(QStringLiteral("document:mine")).title, QStringLiteral("Mine"));
    r = get(doc + "/acl");
    ASSERT_TRUE(r);
    // The owner rule is still present as seeded, and no rule with the other-case address was
    // stored.
    EXPECT_NE(r->body.find("<gAcl:role value='owner'/><gAcl:scope type='user' value='demo@tavrel.test'/>"),
              std::string::npos)
        << r->body;
    EXPECT_EQ(r->body.find("Demo@Tavrel.TEST"), std::string::npos);
}

// General access (by link, by domain) is shared as people are: by the owner, and by writers where writers
// may invite; handing the document over stays the owner's. Each document rules ann and the domain
// example.org, neither of which is the user.
const char* const kRulesSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:owned", "title": "Owned",
     "acl": [{"scope": "user", "value": "ann@example.org", "role": "reader"},
             {"scope": "domain", "value": "example.org", "role": "reader"}]},
    {"resourceId": "document:inviting", "title": "Inviting", "owner": "bob@example.org", "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ann@example.org", "role": "reader"},
             {"scope": "domain", "value": "example.org", "role": "reader"}]},
    {"resourceId": "document:closed", "title": "Closed", "owner": "bob@example.org", "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ann@example.org", "role": "reader"},
             {"scope": "domain", "value": "example.org", "role": "reader"}]},
    {"resourceId": "document:commenter", "title": "Commenter", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader", "additionalRoles": ["commenter"]},
             {"scope": "user", "value": "ann@example.org", "role": "reader"},
             {"scope": "domain", "value": "example.org", "role": "reader"}]},
    {"resourceId": "document:reader", "title": "Reader", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "ann@example.org", "role": "reader"},
             {"scope": "domain", "value": "example.org", "role": "reader"}]}
  ]
})";

// One change to an access rule. Together with a document and an expected status it makes one row,
// sent alone or in a batch.
struct RuleChange
{
    const char* name;
    const char* operation; // insert, update or delete
    const char* ruleId;    // the rule updated or deleted, percent-encoded
    const char* scopeType;
    const char* scopeValue;
    const char* role;
    // Wraps the role in gAcl:withKey with an empty key. An accepted rule must come back with a key
    // the service filled in.
    bool withLink;
};

const RuleChange kAddPerson{"AddPerson", "insert", "", "user", "carl@example.org", "writer", false};
// A default scope has no value, so rolesAndScope leaves the value attribute out.
const RuleChange kAddLink{"AddAnyoneWithLink", "insert", "", "default", "", "reader", true};
const RuleChange kAddPublic{"AddPublic", "insert", "", "default", "", "writer", false};
const RuleChange kAddDomain{"AddDomain", "insert", "", "domain", "tavrel.test", "reader", false};
const RuleChange kAddDomainLink{"AddDomainWithLink", "insert", "", "domain", "tavrel.test", "writer", true};
// Turns the seeded domain reader rule into a writer rule reached by link.
const RuleChange kChangeDomain{
    "ChangeDomainToLink", "update", "domain%3Aexample.org", "domain", "example.org", "writer", true};
const RuleChange kRemoveDomain{"RemoveDomain", "delete", "domain%3Aexample.org", "", "", "", false};
// Gives the seeded user rule the owner role. The table allows this only on the owned document.
const RuleChange kHandOverRule{"HandOver", "update", "user%3Aann%40example.org", "user", "ann@example.org",
                               "owner",    false};
// A new rule that names an owner. Like a handover, the table allows it only on the owned document.
const RuleChange kAddOwner{"AddOwner", "insert", "", "user", "carl@example.org", "owner", false};

// One row: the document id after document:, the change, and the status expected alone and in a
// batch.
struct RuleCase
{
    const char* document;
    RuleChange change;
    int status;
};

// gtest finds this through argument-dependent lookup and prints it in failure messages instead of
// the parameter's raw bytes.
void PrintTo(const RuleCase& row, std::ostream* out)
{
    *out << row.document << " " << row.change.name << " " << row.status;
}

// The bool says whether the change is sent inside a batch feed or as a plain request.
class AccessRulesTest : public LocalServiceFixture,
                        public ::testing::WithParamInterface<std::tuple<RuleCase, bool>>
{
protected:
    void SetUp() override
    {
        LocalServiceFixture::SetUp();
        QString error;
        ASSERT_TRUE(m_service.loadSeed(kRulesSeed, &error)) << error.toStdString();
    }
    // Empty for a delete. Otherwise the role, wrapped in withKey with key '' when withLink is set,
    // then the scope with a value only if one is given. kAddLink gives <gAcl:withKey
    // key=''><gAcl:role value='reader'/></gAcl:withKey><gAcl:scope type='default'/>.
    static std::string rolesAndScope(const RuleChange& c)
    {
        if (std::string(c.operation) == "delete")
            return {};
        const std::string role = "<gAcl:role value='" + std::string(c.role) + "'/>";
        const std::string value = *c.scopeValue ? std::string(" value='") + c.scopeValue + "'" : "";
        return (c.withLink ? "<gAcl:withKey key=''>" + role + "</gAcl:withKey>" : role) +
               "<gAcl:scope type='" + c.scopeType + "'" + value + "/>";
    }
    // The kind category marking an entry as an access rule. It is sent in both the plain and the
    // batch form.
    static std::string kind()
    {
        return "<category scheme='http://schemas.google.com/g/2005#kind' "
               "term='http://schemas.google.com/acl/2007#accessRule'/>";
    }
};

TEST_P(AccessRulesTest, WhoMayShareWritesPeopleAndGeneralAccessAlike)
{
    const auto& [row, batch] = GetParam();
    // The ACL feed path. The colon of the resource id is written percent-encoded.
    const std::string acl = "/feeds/default/private/full/document%3A" + std::string(row.document) + "/acl";
    // Snapshot of the ACL feed, compared with its state after the request.
    const std::string before = get(acl)->body;
    const std::string op = row.change.operation;
    int status = 0;
    if (batch) {
        // Updates and deletes name their rule by an id entry. Inserts have an empty ruleId and so
        // no id.
        const std::string id = *row.change.ruleId
                                   ? "<id>http://x/feeds/id/document%3A" + std::string(row.document) +
                                         "/acl/" + row.change.ruleId + "</id>"
                                   : std::string();
        const std::string feed = "<feed " + kAtom +
                                 " xmlns:batch='http://schemas.google.com/gdata/batch'><entry>" + id +
                                 "<batch:id>1</batch:id><batch:operation type='" + op + "'/>" + kind() +
                                 rolesAndScope(row.change) + "</entry></feed>";
        auto r = send("POST", acl + "/batch", feed);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        // The batch holds one entry, so its status is the case's status.
        status = parse(r->body).child("feed").child("entry").child("batch:status").attribute("code").as_int();
    } else {
        const std::string entry = "<entry " + kAtom + ">" + kind() + rolesAndScope(row.change) + "</entry>";
        // An insert is a POST to the feed. An update is a PUT on the rule, and a delete is a
        // DELETE on it.
        auto r = op == "insert"   ? send("POST", acl, entry)
                 : op == "update" ? send("PUT", acl + "/" + row.change.ruleId, entry, {{"If-Match", "*"}})
                                  : send("DELETE", acl + "/" + row.change.ruleId, {}, {{"If-Match", "*"}});
        ASSERT_TRUE(r);
        status = r->status;
        // Only plain refusals carry an error body to check; batch entries report just a code.
        if (status == 403) {
            EXPECT_NE(r->body.find("ServiceForbiddenException"), std::string::npos) << r->body;
        }
    }
    EXPECT_EQ(status, row.status);
    const std::string after = get(acl)->body;
    // A refusal leaves the feed byte for byte as it was, and any accepted change alters it.
    if (row.status == 403) {
        EXPECT_EQ(after, before) << "a refusal changes nothing";
    } else {
        EXPECT_NE(after, before);
    }
    if (row.status != 403 && row.change.withLink) {
        // The sent key was empty, so a key starting with k shows the service made one up.
        EXPECT_NE(after.find("<gAcl:withKey key='k"), std::string::npos) << "the link is made up: " << after;
    }
}

// Combine with Bool runs each of the 45 rows twice, as a plain request and in a batch, so both
// paths must agree on every status.
INSTANTIATE_TEST_SUITE_P(
    Rules, AccessRulesTest,
    ::testing::Combine(
        ::testing::Values(RuleCase{"owned", kAddPerson, 201}, RuleCase{"owned", kAddLink, 201},
                          RuleCase{"owned", kAddPublic, 201}, RuleCase{"owned", kAddDomain, 201},
                          RuleCase{"owned", kAddDomainLink, 201}, RuleCase{"owned", kChangeDomain, 200},
                          RuleCase{"owned", kRemoveDomain, 200}, RuleCase{"owned", kHandOverRule, 200},
                          RuleCase{"owned", kAddOwner, 201}, RuleCase{"inviting", kAddPerson, 201},
                          RuleCase{"inviting", kAddLink, 201}, RuleCase{"inviting", kAddPublic, 201},
                          RuleCase{"inviting", kAddDomain, 201}, RuleCase{"inviting", kAddDomainLink, 201},
                          RuleCase{"inviting", kChangeDomain, 200}, RuleCase{"inviting", kRemoveDomain, 200},
                          RuleCase{"inviting", kHandOverRule, 403}, RuleCase{"inviting", kAddOwner, 403},
                          RuleCase{"closed", kAddPerson, 403}, RuleCase{"closed", kAddLink, 403},
                          RuleCase{"closed", kAddPublic, 403}, RuleCase{"closed", kAddDomain, 403},
                          RuleCase{"closed", kAddDomainLink, 403}, RuleCase{"closed", kChangeDomain, 403},
                          RuleCase{"closed", kRemoveDomain, 403}, RuleCase{"closed", kHandOverRule, 403},
                          RuleCase{"closed", kAddOwner, 403}, RuleCase{"commenter", kAddPerson, 403},
                          RuleCase{"commenter", kAddLink, 403}, RuleCase{"commenter", kAddPublic, 403},
                          RuleCase{"commenter", kAddDomain, 403}, RuleCase{"commenter", kAddDomainLink, 403},
                          RuleCase{"commenter", kChangeDomain, 403},
                          RuleCase{"commenter", kRemoveDomain, 403},
                          RuleCase{"commenter", kHandOverRule, 403}, RuleCase{"commenter", kAddOwner, 403},
                          RuleCase{"reader", kAddPerson, 403}, RuleCase{"reader", kAddLink, 403},
                          RuleCase{"reader", kAddPublic, 403}, RuleCase{"reader", kAddDomain, 403},
                          RuleCase{"reader", kAddDomainLink, 403}, RuleCase{"reader", kChangeDomain, 403},
                          RuleCase{"reader", kRemoveDomain, 403}, RuleCase{"reader", kHandOverRule, 403},
                          RuleCase{"reader", kAddOwner, 403}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<RuleCase, bool>>& info) {
        const RuleCase& row = std::get<0>(info.param);
        // Batch runs get an _InBatch suffix so the two runs of a row have distinct names.
        return std::string(row.document) + "_" + row.change.name +
               (std::get<1>(info.param) ? "_InBatch" : "");
    });

} // namespace
} // namespace tavrel::test
