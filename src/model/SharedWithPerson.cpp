#include "model/SharedWithPerson.h"

#include "model/Mail.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/TQLog.h"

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
    const Predicate kept = Predicate::format(QStringLiteral("isTrashed == %@"), false);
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
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    request.setPredicate(predicate(person, me));
    Error error;
    const qint64 found = context->countForFetchRequest(request, &error);
    if (!error.isNull() || found < 0) {
        TQLog("E: Cannot count the items shared with %@: %@", person->address(), error.description());
        return 0;
    }
    return int(found);
}

} // namespace tavrel
