/*
 * Keeps one access-list permission of a file entry as record values (type, role, hasLink) beside
 * the entry's XML text read through xml() and setXml(). fillAttributeFromGDataEntry takes all four
 * from a parsed access-list entry and derives the role with generalACLRoleForGDataEntryACL.
 * gdataEntry parses the stored text back into an entry. adapterObjectForUsername copies the same
 * four values into a new adapter made for one user name.
 */
#include "model/GeneralACLPermission.h"

#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/RecordValue.h"
#include "platform/gdata/GDataBatchElements.h"

namespace tavrel {

QString GeneralACLPermission::type() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("type")));
}

void GeneralACLPermission::setType(const QString& type)
{
    setValueForKey(QStringLiteral("type"), recordvalue::stringOrNil(type));
}

QString GeneralACLPermission::role() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("role")));
}

void GeneralACLPermission::setRole(const QString& role)
{
    setValueForKey(QStringLiteral("role"), recordvalue::stringOrNil(role));
}

QVariant GeneralACLPermission::hasLink() const
{
    return recordvalue::boolOrNil(valueForKey(QStringLiteral("hasLink")));
}

void GeneralACLPermission::setHasLink(const QVariant& hasLink)
{
    setValueForKey(QStringLiteral("hasLink"), recordvalue::boolOrNil(hasLink));
}

std::shared_ptr<FileEntryAbstract> GeneralACLPermission::entry() const
{
    return toOne<FileEntryAbstract>(QStringLiteral("entry"));
}

std::shared_ptr<GeneralACLPermissionAdapter>
GeneralACLPermission::adapterObjectForUsername(const QString& username) const
{
    // The user name goes only to the adapter's factory. The adapter then takes copies of the
    // record's current values and keeps no link back to this record.
    auto adapter = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(username);
    adapter->setType(type());
    adapter->setRole(role());
    adapter->setHasLink(hasLink());
    adapter->setXml(xml());
    return adapter;
}

void GeneralACLPermission::fillAttributeFromGDataEntry(const GDataEntryPtr& entry)
{
    const auto acl = std::dynamic_pointer_cast<GDataEntryACL>(entry);
    // An entry of any other class is ignored and leaves the record unchanged.
    if (!acl)
        return;
    const auto scope = acl->scope();
    // An entry without a scope writes an empty type.
    setType(scope ? scope->type() : QString());
    setRole(generalACLRoleForGDataEntryACL(*acl));
    const auto keyed = acl->keyedRole();
    // True only when a keyed role exists and its key is non-null, so an empty key that is not null
    // still counts as a link.
    setHasLink(bool(keyed && !keyed->key().isNull()));
    // The stored text declares every prefix the entry uses, and those of access lists.
    acl->addNamespaces(GDataEntryACL::ACLNamespaces());
    // Batch elements are stripped before storing. If nothing is left, the previously stored text
    // is kept.
    if (const QString text = GDataBatchElements::XMLStringWithoutBatchElements(*acl); !text.isEmpty())
        setXml(text);
}

GDataEntryACLPtr GeneralACLPermission::gdataEntry() const
{
    // Gives nothing when the stored text is empty or does not parse as an entry.
    return entryFromXml<GDataEntryACL>(xml());
}

QString GeneralACLPermission::generalACLRoleForGDataEntryACL(const GDataEntryACL& entry)
{
    // Example: role "none" with a keyed role "reader" that lists the additional role "commenter"
    // gives "commenter". Role "writer" is returned as it is, even when a keyed role is present.
    const auto role = entry.role();
    const auto keyed = entry.keyedRole();
    QString result = role ? role->value() : QString();
    // Access by link carries its role inside the key's element, with no role of its own beside it.
    if ((result.isEmpty() || result == QLatin1String("none")) && keyed)
        result = keyed->role().value();
    // Commenter is reported only in place of reader. Additional roles beside any other role are
    // ignored.
    if (result == QLatin1String("reader") && keyed) {
        for (const auto& additional : keyed->additionalRoles())
            if (additional.value() == QLatin1String("commenter"))
                return QStringLiteral("commenter");
    }
    return result;
}

} // namespace tavrel
