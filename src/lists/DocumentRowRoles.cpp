/*
 * Works out what each role of a document row shows, from the row's FileEntryAbstract, as static
 * functions with no state of their own. value() picks the helper for a role. The caller passes the
 * grouping, the size sort and the user's address each time. The role lists say which roles a
 * change of the record, of its access entry or of a person redraws.
 */
#include "lists/DocumentRowRoles.h"

#include "controls/TQBytesToReadableStringTransformer.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/TQUtility.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/StringTable.h"

namespace tavrel {

QString DocumentRowRoles::subtitle(const FileEntryAbstract& entry, const TQGroupWrapperPtr& group,
                                   bool bySize, const QString& me)
{
    // The size sort wins over grouping, so a grouped list sorted by size still shows sizes.
    if (bySize)
        return TQBytesToReadableStringTransformer().transformedValue(entry.quotaBytesUsed()).toString();
    if (group) {
        QString name;
        // The name falls back from display name to address. A matching non-empty address then
        // replaces it with "me", so an empty `me` never matches an editor without an address.
        if (const std::shared_ptr<Mail> editor = entry.lastModifiedBy()) {
            name = editor->displayName();
            if (name.isEmpty())
                name = editor->address();
            if (!editor->address().isEmpty() && editor->address() == me)
                name = StringTable::text(QStringLiteral("OnlyME")).toLower();
        }
        // This covers both a missing editor and an editor with neither name nor address.
        if (name.isEmpty())
            name = StringTable::text(QStringLiteral("UnknownUser"));
        // The group's own date text comes first, then the "ByFormat" text filled with the name.
        return group->stringRepresentationOfDate(entry.updatedDate()) +
               StringTable::format(QStringLiteral("ByFormat"), name);
    }
    // Outside a group, no editor name is shown.
    return TQUtility::sharedShortDateFormatter().stringFromDate(entry.updatedDate());
}

QString DocumentRowRoles::details(const FileEntryAbstract& entry)
{
    // A File with no categories gives an empty string, as does a Category without a parent or any
    // other kind of entry.
    if (const auto* file = dynamic_cast<const File*>(&entry)) {
        QStringList titles;
        for (const std::shared_ptr<Category>& collection : file->categories())
            titles.append(collection->title());
        return titles.join(QStringLiteral(", "));
    }
    if (const auto* collection = dynamic_cast<const Category*>(&entry))
        if (const std::shared_ptr<Category> parent = collection->parent())
            return parent->title();
    return {};
}

QList<ManagedObjectPtr> DocumentRowRoles::people(const FileEntryAbstract& entry, const QString& me)
{
    QList<ManagedObjectPtr> people;
    const std::shared_ptr<Mail> owner = entry.owner();
    // The owner, when kept, is always first and counts toward kMostPeople.
    if (owner && owner->address() != me)
        people.append(owner);
    ManagedObjectContext* context = entry.managedObjectContext();
    // Without a context, the ids cannot be turned into records, so only the owner is returned.
    if (!context)
        return people;
    for (const char* role : {"editors", "viewers", "commenters"})
        for (const ManagedObjectID& id : entry.toManyIDs(QString::fromLatin1(role))) {
            // The cap is checked before each append, so the list never exceeds kMostPeople. An id
            // the context cannot resolve is skipped and does not count.
            if (people.size() >= kMostPeople)
                return people;
            if (ManagedObjectPtr person = context->objectWithID(id))
                people.append(std::move(person));
        }
    return people;
}

int DocumentRowRoles::accessIndex(const FileEntryAbstract& entry)
{
    // What the store may still hold of a list not read yet is no answer to who can read it.
    if (entry.accessListUnavailable())
        return kAccessNotKnown;
    const std::shared_ptr<GeneralACLPermission> acl = entry.generalACL();
    // No general access entry means a private document.
    if (!acl)
        return 1;
    // With a link, "default" gives 2 and any other type gives 4. Without a link, "default" gives 3
    // and any other type gives 5.
    const bool byDefault = acl->type() == QLatin1String("default");
    if (acl->hasLink().toBool())
        return byDefault ? 2 : 4;
    return byDefault ? 3 : 5;
}

int DocumentRowRoles::itemState(const FileEntryAbstract& entry)
{
    // New outranks modified, and modified outranks starred, so a new starred entry is 1.
    if (entry.isNew())
        return 1;
    if (entry.hasChange())
        return 2;
    return entry.isStarred() ? 4 : 3;
}

ManagedObjectPtr DocumentRowRoles::link(const FileEntryAbstract& entry)
{
    const std::shared_ptr<GeneralACLPermission> acl = entry.generalACL();
    // An entry without an alternate link gives null even when it has an access entry.
    return acl && !entry.alternateLink().isEmpty() ? ManagedObjectPtr(acl) : nullptr;
}

QVariant DocumentRowRoles::value(const FileEntryAbstract& entry, int role, const TQGroupWrapperPtr& group,
                                 bool bySize, const QString& me)
{
    switch (role) {
    case Qt::DisplayRole:
    case ListModel::TitleRole:
        return entry.title();
    case ListModel::SubtitleRole:
        return subtitle(entry, group, bySize, me);
    case ListModel::DetailsRole:
        return details(entry);
    case ListModel::PeopleRole:
        return QVariant::fromValue(people(entry, me));
    case ListModel::AccessIndexRole:
        return accessIndex(entry);
    case ListModel::ItemStateRole:
        return itemState(entry);
    case ListModel::StarredRole:
        return entry.isStarred();
    case ListModel::LinkRole:
        return QVariant::fromValue(link(entry));
    // Roles not listed here, ThumbnailRole among them, give an invalid value.
    default:
        return {};
    }
}

QList<int> DocumentRowRoles::recordRoles()
{
    // ThumbnailRole is included so a change of the record also redraws its picture.
    return {Qt::DisplayRole,          ListModel::TitleRole,   ListModel::SubtitleRole,
            ListModel::DetailsRole,   ListModel::PeopleRole,  ListModel::AccessIndexRole,
            ListModel::ItemStateRole, ListModel::StarredRole, ListModel::LinkRole,
            ListModel::ThumbnailRole};
}

QList<int> DocumentRowRoles::accessRoles()
{
    return {ListModel::AccessIndexRole, ListModel::LinkRole};
}

QList<int> DocumentRowRoles::personRoles()
{
    return {ListModel::SubtitleRole, ListModel::PeopleRole};
}

} // namespace tavrel
