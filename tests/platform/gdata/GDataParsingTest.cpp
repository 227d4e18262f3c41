/*
 * Runs GData XML, from test-data fixtures or inline text, through GDataObjectFactory and
 * GDataXMLDocument, and checks the typed objects and values that come back. The fixture helper
 * loads bytes, and parse<T> wraps the factory call, checks that it gave no error, and casts to the
 * class a test expects. Most tests then write the object again and parse the result, checking that
 * namespaces, unknown elements and escaped text survive. Other tests cover refused input,
 * character references, upload range headers, entries built in code, merged pages and lookup of
 * links and categories.
 */
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataEntryACL.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryDocListMetadata.h"
#include "platform/gdata/GDataEntryFileDoc.h"
#include "platform/gdata/GDataEntryFolderDoc.h"
#include "platform/gdata/GDataEntryPDFDoc.h"
#include "platform/gdata/GDataEntryPresentationDoc.h"
#include "platform/gdata/GDataEntrySpreadsheetDoc.h"
#include "platform/gdata/GDataEntryStandardDoc.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/gdata/GDataFeedContact.h"
#include "platform/gdata/GDataFeedDocChange.h"
#include "platform/gdata/GDataFeedDocList.h"
#include "platform/gdata/GDataObjectFactory.h"
#include "platform/gdata/GDataResumableUpload.h"
#include "platform/gdata/GDataXMLDocument.h"
#include "support/TestData.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// Reads a file from the gdata folder of the test-data directory. If the open fails, the failed
// expectation is recorded and the test goes on with whatever readAll gives, so the parse that
// follows fails visibly instead of hiding the cause.
QByteArray fixture(const char* name)
{
    // The name is taken as Latin-1, so fixture names are expected to be plain ASCII file names.
    QFile file(tavrel::test::testDataDir() + QStringLiteral("/gdata/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Parses with the factory and returns the object cast to T. Because this helper returns a value it
// can only use EXPECT, not ASSERT, so a caller must ASSERT_TRUE the result before using it. A
// wrong class gives a null pointer and one "unexpected class" failure.
template <class T>
std::shared_ptr<T> parse(const QByteArray& data,
                         GDataObjectFactory::FeedHint hint = GDataObjectFactory::FeedHint::None)
{
    Error error;
    // The hint defaults to None, so the factory has to work out the class from the document itself
    // unless a test passes a hint.
    GDataObjectPtr object = GDataObjectFactory::objectWithXMLData(data, &error, hint);
    // The error must stay null; its description is printed so a failed parse shows the reader's
    // reason.
    EXPECT_TRUE(error.isNull()) << error.description().toStdString();
    auto typed = std::dynamic_pointer_cast<T>(object);
    EXPECT_TRUE(typed) << "unexpected class";
    return typed;
}

} // namespace

TEST(GDataParsing, DocumentsFeedGivesEntriesOfTheirKindWithEveryReadValue)
{
    auto feed = parse<GDataFeedDocList>(fixture("documents-feed.xml"));
    ASSERT_TRUE(feed);
    // The W/ weak-validator form of the feed ETag is kept as written, with its quotes.
    EXPECT_EQ(feed->ETag(), QStringLiteral("W/\"Feed7Qx1\""));
    EXPECT_EQ(feed->batchLink().URL(),
              QUrl(QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/batch")));
    // The declared total matches the four entries in the fixture; the two are read separately.
    EXPECT_EQ(feed->totalResults(), 4);
    const QList<GDataEntryPtr> entries = feed->entries();
    ASSERT_EQ(entries.size(), 4);
    // Each entry gets its own class from its own kind, so a single feed holds four different entry
    // classes in document order.
    EXPECT_TRUE(std::dynamic_pointer_cast<GDataEntryStandardDoc>(entries[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<GDataEntrySpreadsheetDoc>(entries[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<GDataEntryFolderDoc>(entries[2]));
    EXPECT_TRUE(std::dynamic_pointer_cast<GDataEntryFileDoc>(entries[3]));

    auto doc = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[0]);
    EXPECT_EQ(doc->resourceID(), QStringLiteral("document:1Report"));
    EXPECT_EQ(doc->kind(), QStringLiteral("document"));
    EXPECT_EQ(doc->title(), QStringLiteral("Quarterly Report"));
    EXPECT_EQ(doc->ETag(), QStringLiteral("\"Doc1Etag\""));
    // Timestamps are compared to the millisecond in UTC, so any loss of fractional seconds or a
    // local-time shift would fail here.
    EXPECT_EQ(doc->editedDate(), QDateTime(QDate(2026, 3, 1), QTime(14, 51, 56, 318), Qt::UTC));
    EXPECT_EQ(doc->publishedDate(), QDateTime(QDate(2026, 2, 27), QTime(10, 0, 1, 336), Qt::UTC));
    EXPECT_EQ(doc->lastViewed(), QDateTime(QDate(2026, 3, 1), QTime(15, 0), Qt::UTC));
    EXPECT_EQ(doc->lastCommented(), QDateTime(QDate(2026, 3, 1), QTime(16, 20), Qt::UTC));
    EXPECT_TRUE(doc->isStarred());
    EXPECT_TRUE(doc->isViewed());
    EXPECT_FALSE(doc->isDeleted());
    EXPECT_FALSE(doc->isHidden());
    EXPECT_EQ(doc->writersCanInvite(), true);
    // A document that reports no quota use reads as 0. Compare the spreadsheet below, which reads
    // 2048.
    EXPECT_EQ(doc->quotaBytesUsed(), 0);
    ASSERT_TRUE(doc->lastModifiedBy());
    EXPECT_EQ(doc->lastModifiedBy()->email(), QStringLiteral("bruno@tavrel.test"));
    EXPECT_EQ(doc->alternateLink().href(), QStringLiteral("http://127.0.0.1:8088/document/d/1Report/edit"));
    EXPECT_EQ(doc->editLink().href(),
              QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/document%3A1Report"));
    EXPECT_EQ(
        doc->uploadEditLink().href(),
        QStringLiteral(
            "http://127.0.0.1:8088/feeds/upload/create-session/default/private/full/document%3A1Report"));
    EXPECT_EQ(doc->thumbnailLink().href(),
              QStringLiteral("http://127.0.0.1:8088/feeds/vt?id=1Report&sz=s220"));
    EXPECT_EQ(doc->content().sourceURI(),
              QStringLiteral("http://127.0.0.1:8088/feeds/download/documents/export/Export?id=1Report"));
    ASSERT_EQ(doc->parentLinks().size(), 1);
    EXPECT_EQ(doc->parentLinks()[0].title(), QStringLiteral("Projects"));

    auto sheet = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[1]);
    EXPECT_TRUE(sheet->isDeleted());
    EXPECT_TRUE(sheet->isHidden());
    EXPECT_FALSE(sheet->isStarred());
    EXPECT_EQ(sheet->writersCanInvite(), false);
    EXPECT_EQ(sheet->quotaBytesUsed(), 2048);
    EXPECT_FALSE(sheet->lastModifiedBy());
    ASSERT_TRUE(sheet->ACLFeedLink());
    // A feed link without inline content gives a link object whose feed() is null, so callers must
    // check both levels.
    EXPECT_FALSE(sheet->ACLFeedLink()->feed()) << "not expanded: no inline list";

    auto folder = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[2]);
    // The folder is recognised by its kind category term, the same constant the factory uses to
    // choose the class.
    EXPECT_EQ(folder->kindCategory().term(), kGDataCategoryFolderDoc);
    EXPECT_FALSE(folder->writersCanInvite());
    EXPECT_EQ(folder->resumableCreateLink().href(),
              QStringLiteral("http://127.0.0.1:8088/feeds/upload/create-session/default/private/full/"
                             "folder%3A0Projects/contents"));

    auto file = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[3]);
    EXPECT_EQ(file->kind(), QStringLiteral("file"));
    // filename and suggestedFilename are separate fields: here one has a space and the other does
    // not.
    EXPECT_EQ(file->filename(), QStringLiteral("holiday.ogg"));
    EXPECT_EQ(file->suggestedFilename(), QStringLiteral("holiday clip.ogg"));
    EXPECT_EQ(file->md5Checksum(), QStringLiteral("0f343b0931126a20f133d67c2b018a3b"));
    EXPECT_EQ(file->fileSize(), 96839);
    // A file can sit in more than one folder, so it has more than one parent link.
    EXPECT_EQ(file->parentLinks().size(), 2);
}

TEST(GDataParsing, InlineAccessListCarriesScopesRolesKeysAndAdditionalRoles)
{
    auto feed = parse<GDataFeedDocList>(fixture("documents-feed.xml"));
    ASSERT_TRUE(feed);
    auto doc = std::dynamic_pointer_cast<GDataEntryDocBase>(feed->entries().first());
    ASSERT_TRUE(doc->ACLFeedLink());
    EXPECT_EQ(doc->ACLFeedLink()->href(),
              QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/document%3A1Report/acl"));
    // The access list inline inside the feed link is parsed into a GDataFeedACL of its own, with
    // its own batch link.
    auto acl = std::dynamic_pointer_cast<GDataFeedACL>(doc->ACLFeedLink()->feed());
    ASSERT_TRUE(acl);
    EXPECT_EQ(
        acl->batchLink().href(),
        QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/document%3A1Report/acl/batch"));
    const QList<GDataEntryPtr> entries = acl->entries();
    ASSERT_EQ(entries.size(), 4);

    struct Row
    {
        QString type, value, role;
        QStringList additional;
    };
    // Expected rows in document order. The last is a default scope with an empty value and the
    // role "none".
    const QList<Row> expected = {
        {"user", "ana@tavrel.test", "owner", {}},
        {"user", "bruno@tavrel.test", "writer", {}},
        {"user", "carla@tavrel.test", "reader", {"commenter"}},
        {"default", "", "none", {}},
    };
    for (int i = 0; i < entries.size(); ++i) {
        auto entry = std::dynamic_pointer_cast<GDataEntryACL>(entries[i]);
        ASSERT_TRUE(entry) << i;
        ASSERT_TRUE(entry->scope()) << i;
        EXPECT_EQ(entry->scope()->type(), expected[i].type) << i;
        EXPECT_EQ(entry->scope()->value(), expected[i].value) << i;
        // role() is dereferenced without a check, so every entry of this fixture must carry a
        // plain role.
        EXPECT_EQ(entry->role()->value(), expected[i].role) << i;
        QStringList additional;
        for (const auto& role : entry->additionalRoles())
            additional << role.value();
        EXPECT_EQ(additional, expected[i].additional) << i;
    }
    // Only the fourth entry carries a keyed role. It has its own role and additional roles, apart
    // from the entry's plain role.
    auto keyed = std::dynamic_pointer_cast<GDataEntryACL>(entries[3])->keyedRole();
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->key(), QStringLiteral("k3yW1thL1nk"));
    EXPECT_EQ(keyed->role().value(), QStringLiteral("reader"));
    ASSERT_EQ(keyed->additionalRoles().size(), 1);
    EXPECT_EQ(keyed->additionalRoles()[0].value(), QStringLiteral("commenter"));
    EXPECT_FALSE(std::dynamic_pointer_cast<GDataEntryACL>(entries[0])->keyedRole());
}

TEST(GDataParsing, PrefixesAreResolvedByNamespaceNotByName)
{
    auto entry = parse<GDataEntryPresentationDoc>(fixture("odd-prefixes-entry.xml"));
    ASSERT_TRUE(entry);
    // The fixture binds the gd prefix to some other URI, so a reader that matched prefixes by name
    // would read the wrong element here.
    EXPECT_EQ(entry->resourceID(), QStringLiteral("presentation:9Deck"))
        << "the decoy gd: prefix is another namespace";
    EXPECT_EQ(entry->ETag(), QStringLiteral("\"OddEtag\""));
    EXPECT_EQ(entry->title(), QStringLiteral("Kick-off deck"));
    EXPECT_EQ(entry->writersCanInvite(), true);
    // IANA relation URIs read as their short names.
    EXPECT_EQ(entry->editLink().href(),
              QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/presentation%3A9Deck"));
    EXPECT_EQ(entry->alternateLink().href(),
              QStringLiteral("http://127.0.0.1:8088/presentation/d/9Deck/edit"));

    // Written again, every namespace is declared and the unknown parts survive a second parse.
    const QString xml = entry->XMLString();
    // Written out again, the entry declares Atom as its default namespace at the start, whatever
    // prefixes the source used.
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<entry xmlns=\"http://www.w3.org/2005/Atom\"")))
        << xml.toStdString();
    auto again = parse<GDataEntryPresentationDoc>(xml.toUtf8());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->resourceID(), QStringLiteral("presentation:9Deck"));
    EXPECT_TRUE(xml.contains(QStringLiteral("urn:tavrel:test:extension")));
    EXPECT_TRUE(xml.contains(QStringLiteral("urn:not:the:gdata:namespace")));
    // An element in no namespace inside the Atom default has to be written with xmlns="" or it
    // would read back as Atom.
    EXPECT_TRUE(xml.contains(QStringLiteral("<plain xmlns=\"\">no namespace at all</plain>")))
        << xml.toStdString();
    // Only the local name and text are checked, because the prefix the writer picks for the
    // unknown namespace is not fixed.
    EXPECT_TRUE(xml.contains(QStringLiteral(":note>not modelled, kept<"))) << xml.toStdString();
}

namespace {
// The names of an element and its descendants, with the document's own prefixes.
QStringList elementNames(const pugi::xml_node& element)
{
    QStringList names{QString::fromUtf8(element.name())};
    for (const pugi::xml_node& child : element.children())
        if (child.type() == pugi::node_element)
            names += elementNames(child);
    return names;
}
} // namespace

// Written and read again, every element keeps its namespace, also a root in none around Atom elements.
TEST(GDataParsing, WrittenDocumentsReadAgainAsTheSameTree)
{
    // Three trees: a root in no namespace around an Atom feed, an Atom entry around an element in
    // no namespace, and a prefixed root with an unprefixed child. With no default namespace
    // declared, that child is also in none.
    const QList<QByteArray> bodies = {
        "<feed><title>none</title><entry><feed "
        "xmlns='http://www.w3.org/2005/Atom'><id>atom</id></feed></entry>"
        "</feed>",
        "<entry xmlns='http://www.w3.org/2005/Atom'><plain "
        "xmlns=''><id>none</id></plain><id>atom</id></entry>",
        "<a:x xmlns:a='urn:a'><y><z xmlns='http://www.w3.org/2005/Atom'/></y></a:x>",
    };
    for (const QByteArray& body : bodies) {
        // A null reason pointer is accepted; only success is checked here.
        const auto first = GDataXMLDocument::parse(body, nullptr);
        ASSERT_TRUE(first) << body.constData();
        const QByteArray written = first->serialize(first->root());
        const auto second = GDataXMLDocument::parse(written, nullptr);
        ASSERT_TRUE(second) << written.constData();
        // Writing the second tree gives the same bytes as writing the first, so one round trip
        // reaches a fixed point.
        EXPECT_EQ(second->serialize(second->root()), written) << body.constData();
        // Equal stored names mean each element was put back in the same namespace, not just given
        // the same text.
        EXPECT_EQ(elementNames(second->root()), elementNames(first->root())) << written.constData();
    }
    const auto none = GDataXMLDocument::parse(bodies.first(), nullptr);
    // A root with no default namespace is stored under the "_nons" prefix, which is how the reader
    // marks "no namespace".
    EXPECT_STREQ(none->root().name(), "_nons:feed") << "a root without a default namespace is in none";
}

TEST(GDataParsing, UnknownElementsSurviveAnUpdateRoundTrip)
{
    auto feed = parse<GDataFeedDocList>(fixture("documents-feed.xml"));
    ASSERT_TRUE(feed);
    // An entry taken out of the feed, changed as an update would change it, written and read back.
    auto entry = feed->entries().first()->copyAs<GDataEntryStandardDoc>();
    ASSERT_TRUE(entry);
    entry->setTitleWithString(QStringLiteral("Quarterly Report & Annex <draft>"));
    // "*" is an ETag that matches any version; it has to survive as written.
    entry->setETag(QStringLiteral("*"));
    entry->setIsStarred(false);
    entry->setIsDeleted(true);
    entry->setWritersCanInvite(false);

    const QByteArray written = entry->XMLData();
    // XMLData puts an XML declaration with single quotes in front of the element text that
    // XMLString gives.
    EXPECT_TRUE(written.startsWith(
        "<?xml version='1.0' encoding='UTF-8'?><entry xmlns=\"http://www.w3.org/2005/Atom\""));
    // Each prefix the entry uses must be declared on the entry itself, since it no longer sits
    // inside the feed that declared them.
    for (const char* ns : {"xmlns:gd=", "xmlns:docs=", "xmlns:gAcl=", "xmlns:app="})
        EXPECT_TRUE(written.contains(ns)) << ns;

    auto back = parse<GDataEntryStandardDoc>(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("Quarterly Report & Annex <draft>"));
    EXPECT_EQ(back->ETag(), QStringLiteral("*"));
    EXPECT_FALSE(back->isStarred());
    EXPECT_TRUE(back->isDeleted());
    // isViewed was not touched, so it keeps the fixture's value through the copy and the round
    // trip.
    EXPECT_TRUE(back->isViewed());
    EXPECT_EQ(back->writersCanInvite(), false);
    EXPECT_EQ(back->resourceID(), QStringLiteral("document:1Report"));
    // The element the model does not know keeps its prefix, attribute and text exactly.
    EXPECT_TRUE(back->XMLString().contains(
        QStringLiteral("<docs:futureFlag mode=\"fast\">kept as is</docs:futureFlag>")));
    auto acl = back->ACLFeedLink()->feed();
    ASSERT_TRUE(acl);
    // The inline access list is copied along with the entry, still with four entries.
    EXPECT_EQ(acl->entryCount(), 4);
    // The copy is independent of the feed it came from.
    EXPECT_EQ(feed->entries().first()->title(), QStringLiteral("Quarterly Report"));
}

TEST(GDataParsing, BatchAnswersReportIdsOperationsStatusesAndInterruption)
{
    // A batch answer is parsed with the Documents hint, so its entries are read as document
    // entries.
    auto feed = parse<GDataFeedDocList>(fixture("documents-batch-answer.xml"),
                                        GDataObjectFactory::FeedHint::Documents);
    ASSERT_TRUE(feed);
    struct Row
    {
        QString id, operation;
        int code;
        QString reason;
        bool interrupted;
    };
    // Expected answers in document order. Status reasons are kept verbatim, including quotes and
    // brackets.
    const QList<Row> rows = {
        {"3", "update", 200, "Success", false},
        {"2", "delete", 400, "Missing entry id", false},
        {"1", "update", 412, "Mismatch: etags = [\"Stale1\"], version = [abc]", false},
        {"4", "delete", 503, "Too many requests", true},
    };
    const QList<GDataEntryPtr> entries = feed->entries();
    ASSERT_EQ(entries.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(entries[i]->batchIDString(), rows[i].id) << i;
        EXPECT_EQ(entries[i]->batchOperation(), rows[i].operation) << i;
        ASSERT_TRUE(entries[i]->batchStatus()) << i;
        EXPECT_EQ(entries[i]->batchStatus()->code(), rows[i].code) << i;
        EXPECT_EQ(entries[i]->batchStatus()->reason(), rows[i].reason) << i;
        // batchInterrupted is a pointer that is set only where the answer has an interrupted
        // element, here the last entry.
        EXPECT_EQ(bool(entries[i]->batchInterrupted()), rows[i].interrupted) << i;
    }
    // The counts come from the interrupted element's attributes as written, not from counting the
    // entries above.
    EXPECT_EQ(entries[3]->batchInterrupted()->successCount(), 1);
    EXPECT_EQ(entries[3]->batchInterrupted()->errorCount(), 3);
    EXPECT_EQ(entries[3]->batchInterrupted()->totalCount(), 5);
    EXPECT_EQ(std::dynamic_pointer_cast<GDataEntryDocBase>(entries[0])->resourceID(),
              QStringLiteral("document:1Report"));

    // With the Contacts hint the same batch elements give a GDataFeedContact. The created entry
    // (201) is a full contact with its e-mail addresses.
    auto contacts =
        parse<GDataFeedContact>(fixture("contacts-batch-answer.xml"), GDataObjectFactory::FeedHint::Contacts);
    ASSERT_TRUE(contacts);
    ASSERT_EQ(contacts->entryCount(), 2);
    EXPECT_EQ(contacts->entries()[0]->batchStatus()->code(), 400);
    auto created = std::dynamic_pointer_cast<GDataEntryContact>(contacts->entries()[1]);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->batchStatus()->code(), 201);
    EXPECT_EQ(created->emailAddresses().first().address(), QStringLiteral("eva@home.test"));
}

TEST(GDataParsing, ChangesFeedAndMetadataCarryChangestamps)
{
    auto changes = parse<GDataFeedDocChange>(fixture("changes-feed.xml"));
    ASSERT_TRUE(changes);
    // The feed's largest changestamp, 5148, is read apart from the entries' own changestamps, such
    // as 5140 on the first entry.
    EXPECT_EQ(changes->largestChangestamp(), 5148);
    const QList<GDataEntryPtr> entries = changes->entries();
    ASSERT_EQ(entries.size(), 2);
    auto changed = std::dynamic_pointer_cast<GDataEntryStandardDoc>(entries[0]);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->changestamp(), 5140);
    EXPECT_FALSE(changed->isRemoved());
    auto removed = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[1]);
    // An entry marked removed may carry no kind category; it is still read as a documents entry
    // with its resource id.
    ASSERT_TRUE(removed) << "a removed entry without kind is still a documents entry";
    EXPECT_TRUE(removed->isRemoved());
    EXPECT_EQ(removed->resourceID(), QStringLiteral("pdf:7Old"));

    auto metadata = parse<GDataEntryDocListMetadata>(fixture("metadata-entry.xml"));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->largestChangestamp(), 5148);
    // 16106127360 is larger than 2^31, so quota totals must be held in 64 bits.
    EXPECT_EQ(metadata->quotaBytesTotal(), 16106127360LL);
    EXPECT_EQ(metadata->quotaBytesUsed(), 98887);
    EXPECT_EQ(metadata->quotaBytesUsedInTrash(), 2048);
}

TEST(GDataParsing, AnswersOfSingleEntryCalls)
{
    auto acl = parse<GDataEntryACL>(fixture("acl-entry-created.xml"));
    ASSERT_TRUE(acl);
    EXPECT_EQ(acl->scope()->type(), QStringLiteral("default"));
    EXPECT_TRUE(acl->scope()->value().isEmpty());
    EXPECT_EQ(acl->role()->value(), QStringLiteral("none"));
    // The key is read as written, with its space, and its role is read apart from the entry's
    // plain role "none".
    EXPECT_EQ(acl->keyedRole()->key(), QStringLiteral("with link"));
    EXPECT_EQ(acl->keyedRole()->role().value(), QStringLiteral("reader"));
    EXPECT_EQ(acl->additionalRoles().size(), 1);
    EXPECT_EQ(
        acl->editLink().href(),
        QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/spreadsheet%3A0Budget/acl/default"));

    auto uploaded = parse<GDataEntryPDFDoc>(fixture("uploaded-file-entry.xml"));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->fileSize(), 5242880);
    EXPECT_EQ(uploaded->md5Checksum(), QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
    EXPECT_EQ(uploaded->authors().first().email(), QStringLiteral("ana@tavrel.test"));

    auto contact = parse<GDataEntryContact>(fixture("contact-entry.xml"));
    ASSERT_TRUE(contact);
    // The contact's identifier keeps its percent-encoding as written.
    EXPECT_EQ(contact->identifier(),
              QStringLiteral("http://127.0.0.1:8088/m8/feeds/contacts/ana%40tavrel.test/base/5c1a9e08"));
    EXPECT_EQ(contact->title(), QStringLiteral("Dora Lima"));
    EXPECT_EQ(contact->fullName(), QStringLiteral("Dora Lima"));
    EXPECT_EQ(contact->givenName(), QStringLiteral("Dora"));
    const QList<GDataEmail> mails = contact->emailAddresses();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].rel(), kGDataEmailWork);
    EXPECT_FALSE(mails[0].isPrimary());
    EXPECT_EQ(mails[1].label(), QStringLiteral("Club"));
    ASSERT_TRUE(contact->primaryEmailAddress());
    EXPECT_EQ(contact->primaryEmailAddress()->address(), QStringLiteral("dora@club.test"));
    EXPECT_EQ(contact->photoLink().ETag(), QStringLiteral("\"PhotoTag7\""));
    // A non-ASCII character in an attribute value is written back as the character itself, not as
    // a reference.
    EXPECT_TRUE(contact->XMLString().contains(QStringLiteral("value=\"£10\"")));

    Error error;
    // The photo entry is only checked through GDataEntryBase, for its ETag; no concrete class is
    // assumed.
    auto photo = GDataObjectFactory::objectWithXMLData(fixture("photo-entry.xml"), &error);
    ASSERT_TRUE(photo);
    EXPECT_EQ(std::dynamic_pointer_cast<GDataEntryBase>(photo)->ETag(), QStringLiteral("\"PhotoTag8\""));

    // The ACL hint makes an access-list feed a GDataFeedACL, whose entries have group and other
    // scopes and which has a post link for new rules.
    auto aclFeed = parse<GDataFeedACL>(fixture("acl-feed.xml"), GDataObjectFactory::FeedHint::ACL);
    ASSERT_TRUE(aclFeed);
    EXPECT_EQ(std::dynamic_pointer_cast<GDataEntryACL>(aclFeed->entries()[0])->scope()->type(),
              QStringLiteral("group"));
    EXPECT_EQ(aclFeed->postLink().href(),
              QStringLiteral("http://127.0.0.1:8088/feeds/default/private/full/document%3A1Report/acl"));
}

TEST(GDataParsing, BadInputGivesAnErrorAndNoObject)
{
    // Each body must give no object plus the parse error. The cases are: empty, cut off, not Atom,
    // no namespace, an undeclared prefix, no XML at all, and names with extra colons, a bad first
    // character, or an empty prefix, on elements, attributes and declarations.
    const QList<QByteArray> bodies = {
        "",
        "<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>cut off",
        "<html><body>Service unavailable</body></html>",
        "<feed><entry/></feed>", // no namespace: not an Atom feed
        "<entry xmlns='http://www.w3.org/2005/Atom'><gd:resourceId>x</gd:resourceId></entry>", // undeclared
        "Not XML at all",
        // Names that are no qualified names: read, they would be written back as names nobody can read.
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:a='urn:a'><a:b:c/></entry>",
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:a='urn:a'><a:.x/></entry>",
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:a='urn:a'><a:-x/></entry>",
        "<entry xmlns='http://www.w3.org/2005/Atom'><title :x='1'/></entry>",
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:a='urn:a'><title a:x:y='1'/></entry>",
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:='urn:a'><title/></entry>",
        "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005'>"
        "<entry><gd:a:b/></entry></feed>",
    };
    for (const QByteArray& body : bodies) {
        Error error;
        EXPECT_FALSE(GDataObjectFactory::objectWithXMLData(body, &error)) << body.constData();
        // Every refusal reports the same domain and code, so callers can tell bad data apart from
        // transport errors.
        EXPECT_EQ(error.domain(), kGDataServiceErrorDomain) << body.constData();
        EXPECT_EQ(error.code(), kGDataServiceErrorParse) << body.constData();
    }
    // The string entry point has no error output; a cut-off or empty string just gives a null
    // entry.
    EXPECT_FALSE(GDataObjectFactory::entryWithXMLString(QStringLiteral("<entry")));
    EXPECT_FALSE(GDataObjectFactory::entryWithXMLString(QString()));
}

// A reference to U+0000 is refused as a stray NUL is: the reader took it and cut its text short there,
// so that what it wrote back read as another document. So is one to no character at all (a surrogate,
// U+FFFE, U+FFFF, past Unicode), which it wrote back as bytes that are no UTF-8. References to the
// other control characters read back as they were written, as services write them. References are
// text in comments, CDATA sections and processing instructions, and only there: an attribute value or a
// document type holding what opens one opens none.
TEST(GDataParsing, ReferencesToNulOrToNoCharacterAreRefused)
{
    // Wraps text in the title of an Atom entry, so each case tests only the reference inside it.
    const auto body = [](const QByteArray& text) {
        return "<entry xmlns='http://www.w3.org/2005/Atom'><title>" + text + "</title></entry>";
    };
    // Re-encodes a case as UTF-16LE with a byte-order mark, so the same checks run on input that
    // is not UTF-8.
    const auto utf16 = [](const QByteArray& text) {
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder(QString::fromUtf8(text)));
    };
    const struct
    {
        QByteArray body;
        bool taken;
    } cases[] = {
        {body("&#0;"), false},
        {body("a&#x0;b"), false},
        {body("&#0000;"), false},
        {body("&#4294967296;"), false}, // wraps round to U+0000 in the parser's arithmetic
        {body("&#x100000000;"), false},
        {body("&#xFFFE;"), false},
        {body("&#65535;"), false},
        {body("&#xD800;"), false},
        {body("&#xDFFF;"), false},
        {body("&#x110000;"), false},
        {"<entry xmlns='http://www.w3.org/2005/Atom'><title type='&#0;'>t</title></entry>", false},
        {utf16(body("&#0;")), false},
        {utf16(body("&#xFFFD;x")), true},
        {body("a&#9;&#xA;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;"), true},
        {body("a&#1;&#8;&#xB;&#xc;&#xE;&#x1F;\x01\x1f"), true},
        {body("\t\r\n\xef\xbf\xbd\xed\x9f\xbf\xee\x80\x80"), true},
        {body("<![CDATA[&#0;]]>"), true},
        {body("<!-- &#0; -->x"), true},
        {body("<?pi &#0;?>x"), true},
        {body("&#;&#x;&#65&#X41;"), true}, // no references: text as it stands
        {"<f a=\"<!--\"><t>&#0;</t></f>", false},
        {"<f a=\"<?\"><t>&#0;</t></f>", false},
        {"<f a=\"<![CDATA[\"><t>&#0;</t></f>", false},
        {"<f a='<!--' b='&#0;'/>", false},
        {"<!DOCTYPE f [<!ENTITY e \"<!--\">]><f>&#0;</f>", false},
        {"<!DOCTYPE f [<![IGNORE[ \" ]]>]><f>&#0;</f>", false},
        {utf16("<f a=\"<!--\"><t>&#0;</t></f>"), false},
        {"<f a=\"<!--\"><t>x</t><!-- &#0; --></f>", true},
        {"<!DOCTYPE f [<!ENTITY e \"&#0;\">]><f>x</f>", true}, // a document type is not read
    };
    for (const auto& c : cases) {
        // Percent-encoding everything but the listed characters makes control bytes and non-ASCII
        // visible as %XX in a failure message.
        SCOPED_TRACE(c.body.toPercentEncoding(" <>/='!?[]-;&#:").constData());
        QString reason;
        const auto first = GDataXMLDocument::parse(c.body, &reason);
        if (!c.taken) {
            EXPECT_FALSE(first);
            // The reason must mention "character", which tells these refusals apart from other
            // parse errors.
            EXPECT_TRUE(reason.contains(QStringLiteral("character"))) << reason.toStdString();
            Error error;
            // The factory refuses the same body with the general parse error code, not only the
            // low-level reader.
            EXPECT_FALSE(GDataObjectFactory::objectWithXMLData(c.body, &error));
            EXPECT_EQ(error.code(), kGDataServiceErrorParse);
            continue;
        }
        ASSERT_TRUE(first) << reason.toStdString();
        const QByteArray written = first->serialize(first->root());
        const auto second = GDataXMLDocument::parse(written, &reason);
        ASSERT_TRUE(second) << reason.toStdString();
        // The written bytes must parse and write back identically. A lost or cut character would
        // change the second serialization.
        EXPECT_EQ(second->serialize(second->root()), written);
    }
}

TEST(GDataParsing, UploadRangesAreReadOnlyWhenTheyFitTheUpload)
{
    // Each row gives a Range header, the upload's total size and how many bytes that says the
    // service holds; nullopt means the header is not taken.
    const struct
    {
        const char* range;
        qint64 total;
        std::optional<qint64> held;
    } rows[] = {
        {"", 10, 0},
        {"bytes=0-4", 10, 5},
        {"bytes = 0 - 8", 10, 9},
        {"bytes=0-9", 10, std::nullopt},  // all of it, yet "incomplete"
        {"bytes=0-19", 10, std::nullopt}, // more than the upload has
        {"bytes=0-99999999999999999999", 10, std::nullopt},
        {"bytes=2-4", 10, std::nullopt}, // the service keeps bytes from the start
        {"bytes=0-", 10, std::nullopt},
        {"items=0-4", 10, std::nullopt},
        {"", 0, std::nullopt}, // an empty upload is never incomplete
    };
    for (const auto& row : rows) {
        EXPECT_EQ(GDataResumableUpload::bytesHeldFromRange(row.range, row.total), row.held)
            << row.range << " of " << row.total;
    }
}

TEST(GDataParsing, BuiltEntriesAndBatchFeedsDeclareEveryNamespaceTheyUse)
{
    // An access-list entry as the sharing actions build it.
    auto rule = GDataEntryACL::ACLEntry();
    rule->setScope(GDataACLScope(QStringLiteral("domain"), QStringLiteral("tavrel.test")));
    rule->setKeyedRole(GDataACLKeyedRole(QStringLiteral("with link"), GDataACLRole(QStringLiteral("reader")),
                                         {GDataACLAdditionalRole(QStringLiteral("commenter"))}));
    // The namespaces must be set on a built entry before writing; ACLNamespaces includes batch so
    // the rule can go into a batch feed.
    rule->setNamespaces(GDataEntryACL::ACLNamespaces());
    EXPECT_EQ(rule->namespaces().value(QStringLiteral("batch")), kGDataNamespaceBatch);
    const QString text = rule->XMLString();
    for (const char* declaration :
         {"xmlns=\"http://www.w3.org/2005/Atom\"", "xmlns:gAcl=", "xmlns:batch=", "xmlns:gd="})
        EXPECT_TRUE(text.contains(QLatin1String(declaration))) << declaration << " in " << text.toStdString();
    auto back = std::dynamic_pointer_cast<GDataEntryACL>(GDataObjectFactory::entryWithXMLString(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->scope()->value(), QStringLiteral("tavrel.test"));
    // Only a keyed role was set, so reading back must not invent a plain role from it.
    EXPECT_FALSE(back->role()) << "no plain role was set";
    EXPECT_EQ(back->keyedRole()->additionalRoles().size(), 1);

    // A batch feed gathering entries parsed from documents that named their namespaces differently.
    Error error;
    // An entry whose source used unusual prefixes, added to a new feed to check that its own
    // namespaces go with it.
    auto odd = std::dynamic_pointer_cast<GDataEntryBase>(
        GDataObjectFactory::objectWithXMLData(fixture("odd-prefixes-entry.xml"), &error));
    ASSERT_TRUE(odd);
    auto batch = GDataFeedDocList::documentFeed();
    // addEntry returns the entry as held by the feed, so the batch id and operation are set on
    // that, not on odd.
    auto added = batch->addEntry(*odd);
    added->setBatchIDWithString(QStringLiteral("7"));
    added->setBatchOperation(kGDataBatchOperationUpdate);
    auto bare = GDataEntryDocBase::documentEntry();
    bare->setIdentifier(QStringLiteral("http://127.0.0.1:8088/feeds/id/document%3A1Report"));
    bare->setETag(QStringLiteral("*"));
    bare->setBatchIDWithString(bare->identifier());
    bare->setBatchOperation(kGDataBatchOperationDelete);
    batch->addEntry(*bare);

    auto reread = std::dynamic_pointer_cast<GDataFeedDocList>(
        GDataObjectFactory::objectWithXMLData(batch->XMLData(), &error));
    ASSERT_TRUE(reread) << error.description().toStdString();
    const QList<GDataEntryPtr> entries = reread->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<GDataEntryDocBase>(entries[0])->resourceID(),
              QStringLiteral("presentation:9Deck"));
    EXPECT_EQ(entries[0]->batchOperation(), kGDataBatchOperationUpdate);
    // The extension namespace of the first entry is still declared after being moved into a feed
    // that never declared it.
    EXPECT_TRUE(entries[0]->XMLString().contains(QStringLiteral("urn:tavrel:test:extension")));
    EXPECT_EQ(entries[1]->ETag(), QStringLiteral("*"));
    EXPECT_EQ(entries[1]->batchIDString(), entries[1]->identifier());
    EXPECT_EQ(entries[1]->batchOperation(), kGDataBatchOperationDelete);
}

TEST(GDataParsing, MergedPagesKeepEachEntryAndItsNamespaces)
{
    // Builds a one-entry Atom page. The arg order maps %1 to declarations, %2 to the gd prefix, %3
    // to the id, %4 to the extension name and %5 to the docs prefix.
    auto page = [](const char* declarations, const char* gd, const char* docs, const char* id,
                   const char* extension) {
        return QStringLiteral(
                   "<feed xmlns=\"http://www.w3.org/2005/Atom\" %1><entry><id>%3</id>"
                   "<category scheme=\"http://schemas.google.com/g/2005#kind\" "
                   "term=\"http://schemas.google.com/docs/2007#document\"/>"
                   "<%2:resourceId>document:%3</%2:resourceId><x:%4>kept</x:%4><%5:writersCanInvite "
                   "value=\"true\"/></entry></feed>")
            .arg(QString::fromLatin1(declarations), QString::fromLatin1(gd), QString::fromLatin1(id),
                 QString::fromLatin1(extension), QString::fromLatin1(docs))
            .toUtf8();
    };
    const char* canonical =
        "xmlns:gd=\"http://schemas.google.com/g/2005\" "
        "xmlns:docs=\"http://schemas.google.com/docs/2007\" xmlns:x=\"urn:tavrel:test:one\"";
    // The first page uses the usual prefixes, and x names urn:tavrel:test:one.
    auto merged = parse<GDataFeedDocList>(page(canonical, "gd", "docs", "1First", "one"));
    ASSERT_TRUE(merged);
    // Same prefixes as the first page; then other prefixes, "x" naming another namespace.
    auto same = parse<GDataFeedDocList>(page(canonical, "gd", "docs", "2Same", "one"));
    // This page binds the same GData and Docs URIs to g and d, and rebinds x to
    // urn:tavrel:test:two.
    auto other = parse<GDataFeedDocList>(page("xmlns:g=\"http://schemas.google.com/g/2005\" "
                                              "xmlns:d=\"http://schemas.google.com/docs/2007\" "
                                              "xmlns:x=\"urn:tavrel:test:two\"",
                                              "g", "d", "3Other", "two"));
    ASSERT_TRUE(same && other);
    const QString sameText = same->entries().first()->XMLString();
    merged->appendEntriesOfFeed(*same);
    merged->appendEntriesOfFeed(*other);

    const QList<GDataEntryPtr> entries = merged->entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1]->XMLString(), sameText);
    const struct
    {
        const char* resourceID;
        const char* uri;
        const char* notURI;
    } cases[] = {{"document:1First", "urn:tavrel:test:one", "urn:tavrel:test:two"},
                 {"document:2Same", "urn:tavrel:test:one", "urn:tavrel:test:two"},
                 {"document:3Other", "urn:tavrel:test:two", "urn:tavrel:test:one"}};
    // Each merged entry must carry its own x namespace and not the other page's. The first and
    // third both use the prefix x for different URIs.
    for (int i = 0; i < 3; ++i) {
        auto doc = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[i]);
        ASSERT_TRUE(doc) << i;
        EXPECT_EQ(doc->resourceID(), QLatin1String(cases[i].resourceID));
        EXPECT_EQ(doc->writersCanInvite(), true) << i;
        const QString text = doc->XMLString();
        EXPECT_TRUE(text.contains(QLatin1String(cases[i].uri))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(cases[i].notURI))) << text.toStdString();
        auto back =
            std::dynamic_pointer_cast<GDataEntryDocBase>(GDataObjectFactory::entryWithXMLString(text));
        ASSERT_TRUE(back) << text.toStdString();
        EXPECT_EQ(back->resourceID(), QLatin1String(cases[i].resourceID));
        // Writing, reading and writing again gives the same text, so each merged entry is
        // self-contained.
        EXPECT_EQ(back->XMLString(), text);
    }
}

// Each entry of a page declares the Atom default and the prefixes it uses itself, with those added to
// it, whichever entry was written before it.
TEST(GDataParsing, EntriesOfAPageDeclareWhatEachUses)
{
    // Three entries that use different prefixes: the first uses gd and x, the second gd and y, and
    // the third x and an element in no namespace.
    auto page = parse<GDataFeedBase>("<feed xmlns='http://www.w3.org/2005/Atom' "
                                     "xmlns:gd='http://schemas.google.com/g/2005' xmlns:x='urn:x' "
                                     "xmlns:y='urn:y'>"
                                     "<entry gd:etag='\"1\"'><id>1</id><x:a>&amp;</x:a></entry>"
                                     "<entry gd:etag='\"2\"'><id>2</id><y:b/></entry>"
                                     "<entry><id>3</id><x:a/><plain xmlns=''><id>p</id></plain></entry>"
                                     "</feed>");
    ASSERT_TRUE(page);
    const QList<GDataEntryPtr> entries = page->entries();
    ASSERT_EQ(entries.size(), 3);
    const auto text = [&](int i) { return entries[i]->XMLString().toStdString(); };
    const std::string atom = "<entry xmlns=\"http://www.w3.org/2005/Atom\" ";
    const std::string gd = "xmlns:gd=\"http://schemas.google.com/g/2005\" ";
    // The first entry declares gd for its etag attribute and x for x:a, but not y, which only the
    // second entry uses.
    const std::string first =
        atom + gd + "xmlns:x=\"urn:x\" gd:etag=\"&quot;1&quot;\"><id>1</id><x:a>&amp;</x:a></entry>";
    EXPECT_EQ(text(0), first);
    EXPECT_EQ(text(1), atom + gd + "xmlns:y=\"urn:y\" gd:etag=\"&quot;2&quot;\"><id>2</id><y:b/></entry>");
    // Checked again after writing entry 1, to show that writing one entry does not change what
    // another declares.
    EXPECT_EQ(text(0), first);
    // The third entry has no etag, so no gd declaration; the element in no namespace gets
    // xmlns="".
    EXPECT_EQ(text(2),
              atom + "xmlns:x=\"urn:x\"><id>3</id><x:a/><plain xmlns=\"\"><id>p</id></plain></entry>");
    // An added namespace is declared even though nothing in the entry uses it, after the ones
    // already there.
    entries[0]->addNamespaces({{QStringLiteral("z"), QStringLiteral("urn:z")}});
    EXPECT_EQ(text(0),
              atom + gd +
                  "xmlns:x=\"urn:x\" xmlns:z=\"urn:z\" gd:etag=\"&quot;1&quot;\"><id>1</id><x:a>&amp;</x:a>"
                  "</entry>");
    // XMLData gives the same entry with the XML declaration put in front.
    EXPECT_TRUE(entries[0]->XMLData().startsWith("<?xml version='1.0' encoding='UTF-8'?><entry xmlns="));
}

// Relations are matched in their short form however they are written, and terms as written, without
// reading every link and category into texts first.
TEST(GDataParsing, LinksAndCategoriesAreFoundByRelationAndTerm)
{
    // Relations are written in IANA long form and in short form, and a Docs relation also appears
    // behind the IANA prefix. The categories include a spreadsheet term under another scheme, a
    // real kind, and a non-ASCII label term.
    auto entry = parse<GDataEntryDocBase>(
        "<entry xmlns='http://www.w3.org/2005/Atom'>"
        "<link rel='http://www.iana.org/assignments/relation/alternate' href='a1'/>"
        "<link rel='alternate' href='a2'/><link href='none'/>"
        "<link rel='http://schemas.google.com/docs/2007#parent' href='p1'/>"
        "<link rel='http://www.iana.org/assignments/relation/http://schemas.google.com/docs/2007#parent' "
        "href='p2'/><link rel='edit' href='e'/>"
        "<category scheme='urn:other' term='http://schemas.google.com/docs/2007#spreadsheet'/>"
        "<category scheme='http://schemas.google.com/g/2005#kind' "
        "term='http://schemas.google.com/docs/2007#document' label='document'/>"
        "<category scheme='http://schemas.google.com/g/2005/labels' term='étoilé'/></entry>",
        GDataObjectFactory::FeedHint::Documents);
    ASSERT_TRUE(entry);
    QStringList hrefs;
    for (const GDataLink& link : entry->linksWithRel(QStringLiteral("alternate")))
        hrefs << link.href();
    // Both alternate links match, in document order; the link without rel matches nothing.
    EXPECT_EQ(hrefs, QStringList({"a1", "a2"}));
    hrefs.clear();
    for (const GDataLink& link : entry->parentLinks())
        hrefs << link.href() + QLatin1Char(' ') + link.rel();
    // The parent relation behind the IANA prefix is reported in its short form, the same as the
    // one written plainly.
    EXPECT_EQ(hrefs, QStringList({"p1 http://schemas.google.com/docs/2007#parent",
                                  "p2 http://schemas.google.com/docs/2007#parent"}));
    // Looking up by the long IANA form finds a link written with the short "edit", so both forms
    // compare equal.
    EXPECT_EQ(entry->linkWithRelAttributeValue(kGDataLinkRelIANAPrefix + QStringLiteral("edit")).href(), "e");
    // With two alternate links, alternateLink gives the first in document order.
    EXPECT_EQ(entry->alternateLink().href(), "a1");
    // A relation that is not present gives a null link rather than failing.
    EXPECT_TRUE(entry->linkWithRelAttributeValue(QStringLiteral("next")).isNull());
    // Kind comes only from the category with the kind scheme; the spreadsheet term under urn:other
    // is ignored.
    EXPECT_EQ(entry->kind(), "document");
    EXPECT_EQ(entry->kindCategory().label(), "document");
    // Terms are compared exactly as written, so the unaccented spelling does not match.
    EXPECT_TRUE(entry->hasCategoryWithTerm(QStringLiteral("étoilé")));
    EXPECT_FALSE(entry->hasCategoryWithTerm(QStringLiteral("etoile")));
}
