#pragma once

#include <QString>

namespace tavrel::localservice {

class LocalServiceState;

// How many of the account's documents and collections meet every condition of an expression, for a
// benchmark or a script to check what an act left at the service: conditions joined by "+", each one of
//   trashed untrashed starred unstarred viewed unviewed hidden unhidden own others folders files
//   in:FOLDERID        inside that collection
//   shared:ADDRESS     a rule of the address's own, any role
//   linked             a rule that holds with a link key
// ("own+untrashed+starred"). Documents the account left are none of its own. -1, with the reason, for
// an expression it cannot read.
class DocumentCensus
{
public:
    static qint64 count(const LocalServiceState& state, const QString& expression, QString* error);
};

} // namespace tavrel::localservice
