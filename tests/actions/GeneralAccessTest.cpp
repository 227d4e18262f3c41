/*
 * Tests for the actions that set a document's general access, the rules for people not named one
 * by one, such as anyone at a domain or anyone with the link. Each test runs an action against the
 * fixture's local service and checks several things: the requests in the service journal, the XML
 * of the posted access-list batch as parsed by batchOperations, the access list the service holds
 * afterwards, and the stored record. Access rules appear as strings such as "domain=writer";
 * people's rules contain an "@" and general rules do not.
 */
#include "DocumentChangesFixture.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "pipeline/VUvodozuManager.h"

#include <pugixml.hpp>

namespace tavrel::test {

namespace {

// Wraps an adapter for the demo account in a QVariant, which is the form the actions take as their
// "generalACLPermission" parameter; type is the scope, such as "default" or "domain".
QVariant permission(const QString& type, const QString& role, bool withLink)
{
    auto value = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(
        QStringLiteral("demo@tavrel.test"));
    value->setType(type);
    value->setRole(role);
    value->setHasLink(withLink);
    return QVariant::fromValue(value);
}

// "operation scope" of each entry of a posted batch, in order.
QStringList batchOperations(const QByteArray& body)
{
    QStringList operations;
    pugi::xml_document doc;
    // If the body does not parse, document_element() is an empty node, so the loop runs zero times
    // and the list comes back empty.
    doc.load_buffer(body.constData(), size_t(body.size()));
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) {
        // Compares names without their namespace prefix: section(':', -1) turns "batch:operation"
        // into "operation" and leaves an unprefixed name as it is.
        if (QString::fromUtf8(e.name()).section(QLatin1Char(':'), -1) != QLatin1String("entry"))
            continue;
        QString operation, scope;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            const QString name = QString::fromUtf8(c.name()).section(QLatin1Char(':'), -1);
            if (name == QLatin1String("operation"))
                operation = QString::fromUtf8(c.attribute("type").value());
            else if (name == QLatin1String("scope"))
                scope = QString::fromUtf8(c.attribute("type").value());
        }
        // An entry that lacks either child still adds a line with that side empty, so a missing
        // scope shows up as a mismatch instead of being dropped.
        operations.append(operation + QLatin1Char(' ') + scope);
    }
    return operations;
}

} // namespace

using GeneralAccessTest = DocumentChangesTest;

TEST_F(GeneralAccessTest, ReplacesTheGeneralEntriesInOneBatch)
{
    struct Row
    {
        const char* name;
        QString document;
        QVariant permission; // invalid: private
        QStringList operations;
        QStringList generalAfter;
    };
    // One row per case: the first replaces both existing general rules on alpha, the second
    // empties the general rules of a public document, and the third adds the first rule to beta.
    const QList<Row> rows = {
        {"DomainWithLinkOverBoth",
         QStringLiteral("document:alpha"),
         permission(QStringLiteral("domain"), QStringLiteral("writer"), true),
         {QStringLiteral("delete default"), QStringLiteral("delete domain"), QStringLiteral("insert domain")},
         {QStringLiteral("domain=writer")}},
        {"PrivateKeepsPeople",
         QStringLiteral("document:public"),
         QVariant(),
         {QStringLiteral("delete default"), QStringLiteral("delete domain")},
         {}},
        {"FirstGeneralAccess",
         QStringLiteral("document:beta"),
         permission(QStringLiteral("default"), QStringLiteral("reader"), false),
         {QStringLiteral("insert default")},
         {QStringLiteral("default=reader")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap parameters = {{QStringLiteral("documentEntities"), recordValues({row.document})}};
        // Leaving the parameter out, as the invalid QVariant of the private row does, asks for no
        // general access.
        if (row.permission.isValid())
            parameters.insert(QStringLiteral("generalACLPermission"), row.permission);
        // Only people's rules contain "@", so this snapshot lets the test check that the batch
        // never touches them.
        const QStringList peopleBefore = serviceAccessList(row.document).filter(QStringLiteral("@"));
        // Clearing the journal first means journal() below counts only this action's requests.
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("SetGeneralACLPermissions"), requester, parameters));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        ASSERT_EQ(requester.result().toList().size(), 1);

        const QList<localservice::JournalEntry> sent = journal();
        // Exactly three requests are expected, and the second of them must be the batch post to
        // the document's acl/batch feed.
        ASSERT_EQ(sent.size(), 3);
        EXPECT_EQ(sent.at(1).path, QStringLiteral("/feeds/default/private/full/") + row.document +
                                       QStringLiteral("/acl/batch"));
        // The batch order is checked exactly, for example "delete default", "delete domain",
        // "insert domain" for the first row.
        EXPECT_EQ(batchOperations(sent.at(1).body), row.operations);
        const QStringList after = serviceAccessList(row.document);
        EXPECT_EQ(after.filter(QStringLiteral("@")), peopleBefore) << "people keep their entries";
        QStringList general = after;
        // Removing every rule that contains "@" leaves only the general rules, such as
        // "domain=writer".
        general.removeIf([](const QString& rule) { return rule.contains(QLatin1Char('@')); });
        EXPECT_EQ(general, row.generalAfter);
        const auto stored = record(row.document);
        // The record has a general ACL exactly when the service holds a general rule afterwards.
        EXPECT_EQ(bool(stored->generalACL()), !row.generalAfter.isEmpty()) << "the store follows the service";
    }
    // Checked once after all rows: none of the runs posts a notification.
    EXPECT_TRUE(m_notifications.takeAll().isEmpty());
}

TEST_F(GeneralAccessTest, ANewEntryRefusedAfterTheDeletionsIsReportedNotSuccess)
{
    // The service takes the deletions and refuses the new entry inside the same batch: the document is
    // private now, and the user must hear that the change failed.
    ActionRequester requester;
    ASSERT_TRUE(runAction(QStringLiteral("SetGeneralACLPermission"), requester,
                          {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("document:alpha"))},
                           {QStringLiteral("generalACLPermission"),
                            permission(QStringLiteral("default"), QStringLiteral("admin"), false)}}));
    // A refusal inside a batch that the service answers with success must still come back as this
    // fetch error.
    EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kSomeFetchErrorCode);
    EXPECT_FALSE(requester.result().isValid());
}

TEST_F(GeneralAccessTest, OnlyWhoMayShareChangesWhoMayOpenADocument)
{
    // A writer whose writers may not invite is refused; the user's own document beside it is opened.
    const QStringList before = serviceAccessList(QStringLiteral("document:closed"));
    ActionRequester refused;
    ASSERT_TRUE(
        runAction(QStringLiteral("SetGeneralACLPermissions"), refused,
                  {{QStringLiteral("documentEntities"),
                    recordValues({QStringLiteral("document:closed"), QStringLiteral("document:beta")})},
                   {QStringLiteral("generalACLPermission"),
                    permission(QStringLiteral("default"), QStringLiteral("reader"), true)}}));
    EXPECT_EQ(refused.error().code(), VUvodozuManager::kSomeFetchErrorCode);
    // Only beta's record is in the result; the refused closed document is left out of it.
    ASSERT_EQ(refused.result().toList().size(), 1);
    EXPECT_EQ(refused.result().toList().first().value<ManagedObjectPtr>(),
              std::static_pointer_cast<ManagedObject>(record(QStringLiteral("document:beta"))));
    // The refused document's whole access list, people and general rules alike, is the same as
    // before.
    EXPECT_EQ(serviceAccessList(QStringLiteral("document:closed")), before);
    EXPECT_TRUE(
        serviceAccessList(QStringLiteral("document:beta")).contains(QStringLiteral("default=reader")));

    // A writer whose writers may invite opens the document to anyone with the link.
    ActionRequester taken;
    ASSERT_TRUE(
        runAction(QStringLiteral("SetGeneralACLPermissions"), taken,
                  {{QStringLiteral("documentEntities"), recordValues({QStringLiteral("document:shared")})},
                   {QStringLiteral("generalACLPermission"),
                    permission(QStringLiteral("default"), QStringLiteral("reader"), true)}}));
    EXPECT_TRUE(taken.error().isNull()) << taken.error().description().toStdString();
    EXPECT_TRUE(
        serviceAccessList(QStringLiteral("document:shared")).contains(QStringLiteral("default=reader")));
}

} // namespace tavrel::test
