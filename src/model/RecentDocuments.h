#pragma once

#include <QStringList>

namespace tavrel {

// The list of documents opened most recently (TQPreferencesManager::kRecentFilesKey), changed under
// one lock, so that a change written off the main thread loses none made on it. Any thread.
class RecentDocuments
{
public:
    // Each identifier in turn moves or goes to the front (the last ends first), at most
    // TQPreferencesManager::kMaximumRecents kept, written once; null identifiers are passed over.
    static void add(const QStringList& identifiers);
    static void remove(const QStringList& identifiers);
};

} // namespace tavrel
