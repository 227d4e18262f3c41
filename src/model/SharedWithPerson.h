#pragma once

#include "platform/store/Predicate.h"

#include <QString>
#include <memory>

namespace tavrel {

class Mail;
class ManagedObjectContext;

// The items the user and one person share, as the person's page lists them and their row in the
// contacts counts them: one rule for both, so the count never promises what the page leaves out.
// An item names the person (as its owner, an editor, a viewer or a commenter; the record itself,
// not its address), is not in the trash, and is one both can reach: the user's own; the person's,
// which the user reads or edits; another owner's, which both read or edit and whose writers may
// invite. On the user's own page, every item the user owns, reads or edits.
class SharedWithPerson
{
public:
    // Over "FileEntryAbstract" records (documents and collections); the store reads it in SQL.
    static Predicate predicate(const std::shared_ptr<Mail>& person, const QString& me);
    // The number of items the predicate takes in the context (its unsaved changes included); 0
    // without a person or a context, or when the store cannot answer.
    static int count(ManagedObjectContext* context, const std::shared_ptr<Mail>& person, const QString& me);
};

} // namespace tavrel
