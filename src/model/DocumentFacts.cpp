/*
 * Works out per-document flags in two ways that must agree. column builds one predicate per flag
 * for the store to compute as bits, and fromColumn turns that value back into Facts, moving it up
 * one place and adding Collection from the record's entity. of computes the same flags from a
 * loaded record, and rights maps flags to DocumentRights.
 */
#include "model/DocumentFacts.h"

#include "model/FileEntryAbstract.h"
#include "model/SharingRoles.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Predicate.h"

namespace tavrel {

namespace {

const QLatin1String kOwnerChangeableKinds[] = {QLatin1String("document"), QLatin1String("spreadsheet"),
                                               QLatin1String("drawing")};

bool isCollectionEntity(const EntityDescription* entity)
{
    // Walks the entity's inheritance, so entities below Category count as collections too.
    for (; entity; entity = entity->parent())
        if (entity->name() == QLatin1String("Category"))
            return true;
    return false;
}

} // namespace

FetchColumn DocumentFacts::column(const QString& user)
{
    // In the order of the facts after Collection, one bit each; an empty user owns nothing (an empty
    // address would match records without one).
    const auto mine = [&user](const char* format) {
        return user.isEmpty() ? Predicate::falsePredicate()
                              : Predicate::format(QString::fromLatin1(format), user);
    };
    QList<Predicate> kinds;
    for (const QLatin1String& kind : kOwnerChangeableKinds)
        kinds.append(Predicate::format(QStringLiteral("resourceId BEGINSWITH %@"), QString(kind)));
    return FetchColumn::flags({
        Predicate::format(QStringLiteral("isStarred == YES")),
        Predicate::format(QStringLiteral("isNew == YES")),
        mine("owner.address ==[c] %@"),
        mine("writersCanInvite == YES AND ANY editors.address ==[c] %@"),
        Predicate::format(QStringLiteral("accessListUnavailable == YES")),
        Predicate::orPredicate(kinds),
        // Someone among the people, asked as "not all of them missing": the store answers that from
        // the join's index, row by row, where "ANY editors != nil" reads every document's people first.
        Predicate::format(QStringLiteral("NOT (ALL editors == nil AND ALL commenters == nil AND "
                                         "ALL viewers == nil)")),
    });
}

DocumentFacts::Facts DocumentFacts::fromColumn(qint64 value, const ManagedObjectID& id)
{
    // The column's bits move up one place and the mask drops any bit at or above kCombinations: a
    // value of 5 becomes 10 before Collection is added.
    return Facts((value << 1) & (kCombinations - 1)) | (isCollectionEntity(id.entity()) ? Collection : 0);
}

DocumentFacts::Facts DocumentFacts::of(const FileEntryAbstract& record, const QString& user)
{
    Facts facts = 0;
    // Only ever sets bits; a false test leaves the flag at zero.
    const auto set = [&facts](Fact fact, bool on) {
        if (on)
            facts |= fact;
    };
    set(Collection, isCollectionEntity(record.entity()));
    set(Starred, record.isStarred());
    set(New, record.isNew());
    set(Owned, SharingRoles::isOwner(record, user));
    set(InvitingWriter, record.writersCanInvite() && SharingRoles::isEditor(record, user));
    set(AccessUnknown, record.accessListUnavailable());
    set(OwnerChangeable, ownerMayChange(record.resourceId()));
    set(People, !record.editors().isEmpty() || !record.commenters().isEmpty() || !record.viewers().isEmpty());
    return facts;
}

DocumentRights DocumentFacts::rights(Facts facts)
{
    // Rights depend only on ownership, the inviting-writer standing and whether the access list is
    // known.
    return DocumentRights::ofStanding(facts & Owned, facts & InvitingWriter, !(facts & AccessUnknown));
}

bool DocumentFacts::ownerMayChange(const QString& resourceId)
{
    // A case-sensitive prefix test, so an empty resourceId matches no kind.
    for (const QLatin1String& kind : kOwnerChangeableKinds)
        if (resourceId.startsWith(kind))
            return true;
    return false;
}

} // namespace tavrel
