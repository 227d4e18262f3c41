/*
 * Tests a local service's contacts and seeding through HTTP requests and direct calls on
 * m_service. The contact tests create, photograph, update and delete a contact, each step checked
 * against ETag preconditions, and then page and batch over generated contacts. The seed tests load
 * JSON, read back what it made, check that export and load round-trip, and check that bad input is
 * refused and changes nothing. The remaining tests check that generation is repeatable, varied and
 * sized as asked, that images are real PNGs, and that a large account pages to its exact end.
 */
#include "LocalServiceFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

namespace tavrel::test {
namespace {

class ContactsAndSeedTest : public LocalServiceFixture
{
protected:
    // Builds one Atom contact entry. The etag is HTML-escaped so that a quoted tag such as "x"
    // becomes &quot;x&quot; and stays inside the single-quoted attribute. It is left out entirely
    // when empty. extra is spliced raw just before </entry>. The email address is the same for
    // every contact.
    static std::string contactXml(const std::string& name, const std::string& etag = {},
                                  const std::string& extra = {})
    {
        return "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005'"
               " xmlns:gContact='http://schemas.google.com/contact/2008'" +
               (etag.empty()
                    ? std::string()
                    : " gd:etag='" + QString::fromStdString(etag).toHtmlEscaped().toStdString() + "'") +
               "><category scheme='http://schemas.google.com/g/2005#kind' "
               "term='http://schemas.google.com/contact/2008#contact'/>"
               "<title>" +
               name + "</title><gd:name><gd:fullName>" + name +
               "</gd:fullName></gd:name>"
               "<gd:email rel='http://schemas.google.com/g/2005#work' address='jo@example.org' "
               "primary='true'/>" +
               extra + "</entry>";
    }
};

TEST_F(ContactsAndSeedTest, ContactsInsertUpdateDeleteAndPhotos)
{
    // Only fullName is sent, so the givenName and familyName checks that follow depend on the
    // service splitting "Jo Smith" itself.
    auto created = send("POST", "/m8/feeds/contacts/default/full",
                        contactXml("Jo Smith", {}, "<gContact:nickname>JJ</gContact:nickname>"));
    ASSERT_EQ(created->status, 201) << created->body;
    auto doc = parse(created->body);
    pugi::xml_node entry = doc.child("entry");
    EXPECT_STREQ(entry.child("gd:name").child_value("gd:givenName"), "Jo");
    EXPECT_STREQ(entry.child("gd:name").child_value("gd:familyName"), "Smith");
    EXPECT_STREQ(entry.child("gd:email").attribute("primary").value(), "true");
    EXPECT_STREQ(entry.child_value("gContact:nickname"), "JJ") << "unknown elements are kept";
    // The edit and photo targets are taken from the links the service answers with, not built by
    // hand.
    const std::string edit = local(linkHref(entry, "edit"));
    const std::string photo = local(linkHref(entry, "http://schemas.google.com/contacts/2008/rel#photo"));
    // Kept from before any photo change, so that it can later be shown to be stale.
    const std::string etag = created->get_header_value("ETag");

    EXPECT_EQ(m_client->Get(photo, auth())->status, 404) << "no photo yet";
    // If-Match "*" matches whatever state the photo is in. The answer is the photo's own entry,
    // and its gd:etag must reappear on the contact's photo link.
    auto put = send("PUT", photo, "PNGDATA", {{"If-Match", "*"}}, "image/png");
    ASSERT_EQ(put->status, 200);
    auto photoEntry = parse(put->body);
    const std::string photoTag = photoEntry.child("entry").attribute("gd:etag").value();
    auto withPhoto = parse(get(edit)->body);
    pugi::xml_node link;
    // Keeps the last link whose rel contains "#photo". If none is found, link stays an empty node,
    // its gd:etag reads as "", and the comparison below fails.
    for (pugi::xml_node l : withPhoto.child("entry").children("link")) {
        if (std::string(l.attribute("rel").value()).find("#photo") != std::string::npos)
            link = l;
    }
    EXPECT_EQ(std::string(link.attribute("gd:etag").value()), photoTag);
    auto image = get(photo);
    EXPECT_EQ(image->body, "PNGDATA");
    // The stale tag must be refused with 412 and leave the photo in place. Otherwise the delete
    // with photoTag on the next line would not find it.
    EXPECT_EQ(send("DELETE", photo, {}, {{"If-Match", "\"old\""}})->status, 412);
    EXPECT_EQ(send("DELETE", photo, {}, {{"If-Match", photoTag}})->status, 200);

    // Read after the photo was deleted, so it reflects both photo changes.
    const std::string current = get(edit)->get_header_value("ETag");
    EXPECT_NE(current, etag) << "a photo change is a change of the contact";
    // The ETag from creation predates the photo changes, so this update must get 412. The one with
    // current must succeed.
    EXPECT_EQ(send("PUT", edit, contactXml("Jo Wilson"), {{"If-Match", etag}})->status, 412);
    auto updated = send("PUT", edit, contactXml("Jo Wilson"), {{"If-Match", current}});
    ASSERT_EQ(updated->status, 200);
    EXPECT_EQ(parse(updated->body).child("entry").child("gd:name").child_value("gd:familyName"),
              std::string("Wilson"));
    EXPECT_EQ(send("DELETE", edit, {}, {{"If-Match", "*"}})->status, 200);
    EXPECT_EQ(get(edit)->status, 404);
    // The deleted contact is gone from a plain read but appears with gd:deleted when
    // showdeleted=true. It is the only contact this test made, so exactly one tombstone is
    // expected.
    auto withDeleted = parse(get("/m8/feeds/contacts/default/full?showdeleted=true&max-results=100")->body);
    int tombstones = 0;
    for (pugi::xml_node e : withDeleted.child("feed").children("entry"))
        tombstones += e.child("gd:deleted") ? 1 : 0;
    EXPECT_EQ(tombstones, 1);
}

TEST_F(ContactsAndSeedTest, ContactBatchAndPaging)
{
    // With 60 generated contacts and max-results=25, the pages hold 25, 25 and 10 entries, so 3
    // pages are expected. The loop ends when the page gives no next link and path becomes empty.
    generate(0, 0, 60);
    std::string path = "/m8/feeds/contacts/default/full?max-results=25";
    std::vector<std::string> ids;
    int pages = 0;
    while (!path.empty()) {
        auto doc = parse(get(path)->body);
        for (pugi::xml_node e : doc.child("feed").children("entry"))
            ids.push_back(e.child_value("id"));
        path = local(linkHref(doc.child("feed"), "next"));
        ++pages;
    }
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(ids.size(), 60u);
    // Entry ids use the /base/ projection. Swapping the six characters "/base/" for "/full/" gives
    // the form this update names. If "/base/" is absent, find returns npos and replace throws
    // std::out_of_range.
    std::string edit = ids.at(1);
    edit.replace(edit.find("/base/"), 6, "/full/");
    // Five operations with known outcomes. An insert gives 201 and a query of ids[0] gives 200. A
    // delete of the malformed id "foobar" gives 400. An update under etag '*' gives 200. A delete
    // whose etag &quot;stale&quot; decodes to "stale" with its quotes gives 412.
    const std::string body =
        "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:batch='http://schemas.google.com/gdata/batch'"
        " xmlns:gd='http://schemas.google.com/g/2005'>"
        "<entry><title>Fooish Bar</title><batch:id>1</batch:id><batch:operation type='insert'/>"
        "<gd:name><gd:fullName>Fooish Bar</gd:fullName></gd:name></entry>"
        "<entry><id>" +
        ids.at(0) +
        "</id><batch:id>2</batch:id><batch:operation type='query'/></entry>"
        "<entry><id>foobar</id><batch:id>3</batch:id><batch:operation type='delete'/></entry>"
        "<entry gd:etag='*'><id>" +
        edit +
        "</id><title>Toby</title><batch:id>4</batch:id><batch:operation type='update'/>"
        "<gd:name><gd:fullName>Toby</gd:fullName></gd:name></entry>"
        "<entry gd:etag='&quot;stale&quot;'><id>" +
        ids.at(2) +
        "</id><batch:id>5</batch:id><batch:operation type='delete'/></entry>"
        "</feed>";
    auto r = send("POST", "/m8/feeds/contacts/default/full/batch", body);
    ASSERT_EQ(r->status, 200);
    auto doc = parse(r->body);
    // Results are keyed by batch:id. An id missing from the answer reads back as {0, ""} through
    // operator[] and fails its check.
    std::map<std::string, std::pair<int, std::string>> status;
    for (pugi::xml_node e : doc.child("feed").children("entry"))
        status[e.child_value("batch:id")] = {e.child("batch:status").attribute("code").as_int(),
                                             e.child("batch:status").attribute("reason").value()};
    EXPECT_EQ(status["1"].first, 201);
    EXPECT_EQ(status["2"].first, 200);
    EXPECT_EQ(status["3"], (std::pair<int, std::string>{400, "Invalid entry Id/Uri"}));
    EXPECT_EQ(status["4"].first, 200);
    EXPECT_EQ(status["5"].first, 412);
}

TEST_F(ContactsAndSeedTest, SeedLoadsExportsAndRefusesBadInput)
{
    // The seed has a folder and a document inside it. The document carries a starred label, a user
    // reader with a commenter role and a default reader with a key. It also has a pdf with no
    // resourceId and an owner other than the seed's owner.
    const QByteArray seed = R"({
      "owner": {"email": "me@tavrel.test", "name": "Me"},
      "documents": [
        {"resourceId": "folder:0Bbox", "kind": "folder", "title": "Box"},
        {"resourceId": "document:1abc", "kind": "document", "title": "Letter", "parents": ["folder:0Bbox"],
         "labels": ["starred"], "content": "Dear all",
         "acl": [{"scope": "user", "value": "ann@example.org", "role": "reader", "additionalRoles": ["commenter"]},
                 {"scope": "default", "role": "reader", "key": "k1"}]},
        {"kind": "pdf", "title": "Scan.pdf", "owner": "bob@example.org"}
      ],
      "contacts": [{"id": "00aa11bb22cc33dd", "name": "Ann Lee",
                    "emails": [{"address": "ann@example.org", "rel": "work", "primary": true}]}]
    })";
    QString error;
    ASSERT_TRUE(m_service.loadSeed(seed, &error)) << error.toStdString();
    EXPECT_EQ(m_service.ownerEmail(), QStringLiteral("me@tavrel.test"));
    EXPECT_EQ(m_service.documentTitle(QStringLiteral("document:1abc")), QStringLiteral("Letter"));
    // The same entry is fetched twice: once parsed for its links, once kept as raw text for the
    // substring checks. The resource id's colon travels percent-encoded as %3A.
    auto entry = parse(get("/feeds/default/private/expandAcl/document%3A1abc")->body);
    std::string xml;
    {
        auto r = get("/feeds/default/private/expandAcl/document%3A1abc");
        xml = r->body;
    }
    EXPECT_NE(xml.find("labels#starred"), std::string::npos);
    EXPECT_NE(xml.find("<gAcl:withKey key='k1'>"), std::string::npos);
    EXPECT_NE(xml.find("<gAcl:additionalRole value='commenter'/>"), std::string::npos);
    EXPECT_EQ(local(linkHref(entry.child("entry"), "http://schemas.google.com/docs/2007#parent")),
              "/feeds/default/private/full/folder%3A0Bbox");
    auto contact = get("/m8/feeds/contacts/default/full/00aa11bb22cc33dd");
    EXPECT_EQ(contact->status, 200);

    // The round trip must be exact: loading an export and exporting again yields the same bytes.
    const QByteArray exported = m_service.exportSeed();
    ASSERT_TRUE(m_service.loadSeed(exported, &error)) << error.toStdString();
    EXPECT_EQ(m_service.exportSeed(), exported) << "export and load are inverse";

    // The bad seeds are text that is not JSON, an unknown kind, a parent that does not exist, and
    // a document: resource id declared as a folder.
    const std::vector<QByteArray> bad = {
        "not json",
        R"({"documents": [{"kind": "scroll", "title": "x"}]})",
        R"({"documents": [{"kind": "document", "parents": ["folder:none"]}]})",
        R"({"documents": [{"resourceId": "document:1", "kind": "folder"}]})",
    };
    for (const QByteArray& b : bad) {
        error.clear();
        EXPECT_FALSE(m_service.loadSeed(b, &error)) << b.toStdString();
        EXPECT_FALSE(error.isEmpty());
        // Each refused load is compared with the last good export. A load that fails partway
        // therefore must not leave anything behind.
        EXPECT_EQ(m_service.exportSeed(), exported) << "a bad seed changes nothing";
    }
}

TEST_F(ContactsAndSeedTest, GeneratedAccountIsDeterministicAndVaried)
{
    // 400 documents plus 20 collections give the 420 entries counted below, since collections are
    // exported under documents too.
    localservice::GenerateOptions options;
    options.documents = 400;
    options.collections = 20;
    options.contacts = 50;
    m_service.generate(options);
    const QByteArray first = m_service.exportSeed();
    // The same options must reproduce the same export. Only changing options.seed may change it.
    m_service.generate(options);
    EXPECT_EQ(m_service.exportSeed(), first);
    options.seed = 2;
    m_service.generate(options);
    EXPECT_NE(m_service.exportSeed(), first);

    const QJsonObject root = QJsonDocument::fromJson(first).object();
    const QJsonArray docs = root.value(QStringLiteral("documents")).toArray();
    EXPECT_EQ(docs.size(), 420);
    EXPECT_EQ(root.value(QStringLiteral("contacts")).toArray().size(), 50);
    QSet<QString> kinds, scopes, extras;
    int foreign = 0, nested = 0;
    for (const QJsonValue& v : docs) {
        const QJsonObject o = v.toObject();
        kinds.insert(o.value(QStringLiteral("kind")).toString());
        // An entry with no owner field also counts here, because a missing value reads as an empty
        // string.
        foreign += o.value(QStringLiteral("owner")).toString() != QStringLiteral("demo@tavrel.test") ? 1 : 0;
        nested += !o.value(QStringLiteral("parents")).toArray().isEmpty() ? 1 : 0;
        for (const QJsonValue& a : o.value(QStringLiteral("acl")).toArray()) {
            const QJsonObject ao = a.toObject();
            scopes.insert(ao.value(QStringLiteral("scope")).toString() + QLatin1Char('/') +
                          ao.value(QStringLiteral("role")).toString());
            if (ao.contains(QStringLiteral("key")))
                extras.insert(QStringLiteral("key"));
            if (ao.contains(QStringLiteral("additionalRoles")))
                extras.insert(QStringLiteral("commenter"));
        }
    }
    // Eight distinct kinds must occur among the generated entries.
    EXPECT_EQ(kinds.size(), 8);
    EXPECT_GT(foreign, 0);
    EXPECT_GT(nested, 0);
    for (const char* s :
         {"user/owner", "user/writer", "user/reader", "group/reader", "domain/reader", "default/reader"})
        EXPECT_TRUE(scopes.contains(QString::fromLatin1(s))) << s;
    // extras can only ever hold the two markers "key" and "commenter". Size 2 therefore means at
    // least one ACL with a key and one with additionalRoles were generated.
    EXPECT_EQ(extras.size(), 2);
}

// The pictures the service sends are pictures: a document's thumbnail and the demo people's photos
// are larger than one pixel (one grey pixel showed as a flat grey square in the rows).
TEST_F(ContactsAndSeedTest, ThumbnailsAndPhotosArePictures)
{
    // The width and height a PNG's header states; nothing for what is no PNG.
    const auto pngSize = [](const QByteArray& png) -> std::pair<quint32, quint32> {
        // A PNG starts with an 8-byte signature. The IHDR chunk follows, with the width at byte 16
        // and the height at byte 20. Both are four bytes wide, so 24 bytes are the minimum.
        if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 24)
            return {0, 0};
        // Reads four bytes big-endian. Each byte goes through quint8 first so a signed char cannot
        // sign-extend. Bytes 00 00 00 40 give 64.
        const auto number = [&](int at) {
            return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                   (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
        };
        return {number(16), number(20)};
    };
    auto thumbnail = get("/feeds/vt");
    ASSERT_TRUE(thumbnail && thumbnail->status == 200);
    const auto [width, height] = pngSize(QByteArray::fromStdString(thumbnail->body));
    EXPECT_GT(width, 16u);
    EXPECT_GT(height, 16u);

    // Contacts without photoBase64 are skipped. At least one of the 60 must carry a photo, and
    // each photo must be at least 32 by 32.
    generate(10, 0, 60);
    const QJsonObject seed = QJsonDocument::fromJson(m_service.exportSeed()).object();
    int photos = 0;
    for (const QJsonValue& value : seed.value(QStringLiteral("contacts")).toArray()) {
        const QString photo = value.toObject().value(QStringLiteral("photoBase64")).toString();
        if (photo.isEmpty())
            continue;
        ++photos;
        const auto [w, h] = pngSize(QByteArray::fromBase64(photo.toLatin1()));
        EXPECT_GE(w, 32u);
        EXPECT_GE(h, 32u);
    }
    EXPECT_GT(photos, 0);
}

TEST_F(ContactsAndSeedTest, LargeAccountGeneratesAndServesFullPages)
{
    localservice::GenerateOptions options;
    options.documents = 20000;
    options.collections = 200;
    options.contacts = 2000;
    m_service.generate(options);
    // 20000 documents plus 200 collections give 20200 ids.
    EXPECT_EQ(m_service.documentIds().size(), 20200);
    // start-index is 1-based, so this page holds entries 19801 through 20200, 400 in all. That is
    // fewer than max-results=500, so it is the last page and must have no next link.
    auto r = get("/feeds/default/private/"
                 "expandAcl?max-results=500&showfolders=true&showdeleted=true&start-index=19801");
    ASSERT_EQ(r->status, 200);
    auto doc = parse(r->body);
    EXPECT_EQ(count(doc.child("feed"), "entry"), 400);
    EXPECT_TRUE(linkHref(doc.child("feed"), "next").empty());
}

} // namespace
} // namespace tavrel::test
