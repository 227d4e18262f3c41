#include "model/SharedWithPerson.h"

#include "model/Mail.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/TQLog.h"

#include <QSet>

namespace tavrel {

namespace {

// The address reads or edits the item (comments alone do not count, as in the owner grouping).
Predicate readsOrEdits(const QString& address)
{
    return Predicate::format(QStringLiteral("ANY viewers.address == %@ OR ANY editors.address == %@"),
                             address, address);
}

} // namespace

Predicate SharedWithPerson::predicate(const std::shared_ptr<Mail>& person, const QString& me)
{
    if (!person)
        return Predicate::falsePredicate();
    const ManagedObjectPtr record = person;
    const Predicate names = Predicate::format(
        QStringLiteral("owner == %@ OR ANY editors == %@ OR ANY viewers == %@ OR ANY commenters == %@"),
        record, record, record, record);
    // "Not trashed" said as "!= YES": SQLite then looks the person's items up by the links that name
    // them rather than walk every item of the account in date order.
    const Predicate kept = Predicate::format(QStringLiteral("isTrashed != YES"));
    const Predicate mine = Predicate::format(QStringLiteral("owner.address == %@"), me);
    const QString address = person->address();
    Predicate reachable;
    if (address == me) {
        reachable = Predicate::orPredicate({mine, readsOrEdits(me)});
    } else {
        const Predicate theirs = Predicate::andPredicate(
            {Predicate::format(QStringLiteral("owner.address == %@"), address), readsOrEdits(me)});
        // An owner other than either of the two (or none known).
        const Predicate others =
            Predicate::andPredicate({Predicate::format(QStringLiteral("writersCanInvite == %@"), true),
                                     readsOrEdits(me), readsOrEdits(address)});
        reachable = Predicate::orPredicate({mine, theirs, others});
    }
    return Predicate::andPredicate({names, kept, reachable});
}

int SharedWithPerson::count(ManagedObjectContext* context, const std::shared_ptr<Mail>& person,
                            const QString& me)
{
    if (!context || !person)
        return 0;
    // The store answers for the items the person's own lists name, by key, rather than for every
    // item; a person on most of the account (the user) is counted over the whole table.
    constexpr qsizetype kMostNamed = 2000;
    QSet<ManagedObjectID> named;
    for (const char* key : {"owns", "edits", "views", "comments"}) {
        for (const ManagedObjectID& id : person->toManyIDs(QString::fromLatin1(key)))
            named.insert(id);
        if (named.size() > kMostNamed)
            break;
    }
    Predicate rule = predicate(person, me);
    if (named.size() <= kMostNamed) {
        QVariantList records;
        records.reserve(named.size());
        for (const ManagedObjectID& id : std::as_const(named))
            if (const ManagedObjectPtr record = context->objectWithID(id))
                records.append(QVariant::fromValue(record));
        rule = Predicate::andPredicate({Predicate::format(QStringLiteral("SELF IN %@"), records), rule});
    }
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    request.setPredicate(rule);
    Error error;
    const qint64 found = context->countForFetchRequest(request, &error);
    if (!error.isNull() || found < 0) {
        TQLog("E: Cannot count the items shared with %@: %@", person->address(), error.description());
        return 0;
    }
    return int(found);
}

} // namespace tavrel
