#include "session/AutomaticFavorites.h"

#include "model/Mail.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipReads.h"

#include <QSet>
#include <algorithm>

namespace tavrel {

namespace {

bool isDocument(const ManagedObjectID& id)
{
    return id.entity() && id.entity()->name().startsWith(QLatin1String("File"), Qt::CaseInsensitive);
}

} // namespace

AutomaticFavorites::Choice AutomaticFavorites::choose(const std::weak_ptr<PersistentStoreCoordinator>& store,
                                                      const QString& user, int most,
                                                      const std::atomic<bool>* cancelled)
{
    Choice choice;
    const auto givenUp = [&] {
        choice.cancelled = choice.cancelled || (cancelled && cancelled->load());
        return choice.cancelled;
    };
    // Held only while the choice is made: a store closed meanwhile is never opened again from here.
    const std::shared_ptr<PersistentStoreCoordinator> coordinator = store.lock();
    if (!coordinator) {
        choice.cancelled = true;
        return choice;
    }
    if (givenUp())
        return choice;
    ManagedObjectContext context(coordinator);
    FetchRequest favorites(QStringLiteral("Mail"));
    favorites.setPredicate(Predicate::format(QStringLiteral("favorite == %@"), true));
    const qint64 existing = context.countForFetchRequest(favorites, &choice.error);
    if (!choice.error.isNull())
        return choice;
    if (existing > 0) {
        choice.favoritesExist = true;
        return choice;
    }
    if (givenUp())
        return choice;
    // The user's own documents: the owner's whole address, letter case ignored (a prefix would also
    // take in someone whose address merely starts like the user's).
    FetchRequest mine(QStringLiteral("File"));
    mine.setPredicate(Predicate::comparison(QStringLiteral("owner.address"), Predicate::Operator::Equal, user,
                                            Predicate::CaseInsensitive));
    const QList<ManagedObjectID> documents = context.executeFetchRequestForIDs(mine, &choice.error);
    if (!choice.error.isNull() || documents.isEmpty() || givenUp())
        return choice;
    QVariantList records;
    records.reserve(documents.size());
    for (const ManagedObjectID& id : documents)
        records.append(QVariant::fromValue(context.objectWithID(id)));
    // The people they name, looked up by the join tables' indexes in one statement.
    FetchRequest named(QStringLiteral("Mail"));
    named.setPredicate(
        Predicate::format(QStringLiteral("ANY edits IN %@ OR ANY views IN %@ OR ANY comments IN %@"), records,
                          records, records));
    const QList<std::shared_ptr<Mail>> people = context.executeFetchRequest<Mail>(named, &choice.error);
    if (!choice.error.isNull() || givenUp())
        return choice;
    struct Candidate
    {
        ManagedObjectID id;
        QString address;
        qsizetype sharings = 0;
    };
    QList<Candidate> candidates;
    candidates.reserve(people.size());
    // Their documents, read for all of them in a few statements per relationship.
    const QList<ManagedObjectPtr> persons(people.cbegin(), people.cend());
    for (const char* key : {"edits", "views", "owns"}) {
        if (givenUp())
            return choice;
        RelationshipReads::read(context, persons, QString::fromLatin1(key));
    }
    for (const std::shared_ptr<Mail>& person : people) {
        // The documents (not collections) each edits, views or owns, whoever's they are.
        QSet<ManagedObjectID> linked;
        for (const char* key : {"edits", "views", "owns"})
            for (const ManagedObjectID& id : person->toManyIDs(QString::fromLatin1(key)))
                if (isDocument(id))
                    linked.insert(id);
        candidates.append({person->objectID(), person->address(), linked.size()});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.sharings != b.sharings ? a.sharings > b.sharings : a.address < b.address;
    });
    for (const Candidate& candidate : std::as_const(candidates)) {
        if (choice.people.size() >= most)
            break;
        choice.people.append(candidate.id);
    }
    return choice;
}

} // namespace tavrel
