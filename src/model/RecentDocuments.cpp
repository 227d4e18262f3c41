/*
 * Keeps the recent-documents list in the settings: both calls hold one process-wide mutex from
 * reading the whole list to writing it back.
 */
#include "model/RecentDocuments.h"

#include "model/TQPreferencesManager.h"
#include "platform/system/Settings.h"

#include <mutex>

namespace tavrel {

namespace {
// The list is read, changed and written whole: two changes at once on two threads would lose one.
std::mutex& recentsMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

void RecentDocuments::add(const QStringList& identifiers)
{
    std::lock_guard lock(recentsMutex());
    const QString& key = TQPreferencesManager::kRecentFilesKey;
    const int most = TQPreferencesManager::kMaximumRecents;
    QStringList recents = Settings::stringListValue(key);
    bool changed = false;
    for (const QString& identifier : identifiers) {
        if (identifier.isNull())
            continue;
        recents.removeAll(identifier);
        // Trimming to one below the maximum leaves room for the prepend. With a maximum of 3, [a,
        // b, c] and d give [a, b], then [d, a, b]; adding b to that gives [d, a], then [b, d, a].
        recents = recents.mid(0, most - 1);
        recents.prepend(identifier);
        changed = true;
    }
    if (changed)
        Settings::setValue(key, recents);
}

void RecentDocuments::remove(const QStringList& identifiers)
{
    std::lock_guard lock(recentsMutex());
    const QString& key = TQPreferencesManager::kRecentFilesKey;
    QStringList recents = Settings::stringListValue(key);
    for (const QString& identifier : identifiers)
        recents.removeAll(identifier);
    // Written even when nothing was removed, and trimmed to the maximum.
    Settings::setValue(key, recents.mid(0, TQPreferencesManager::kMaximumRecents));
}

} // namespace tavrel
