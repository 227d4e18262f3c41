/*
 * Reads and writes the application's preferences through Settings, one key per value, and keeps a
 * separate in-memory map of transient values behind a mutex. The string, byte-array and date
 * setters pass an invalid QVariant to Settings for a null or invalid argument instead of an empty
 * value. Recents are added and removed through RecentDocuments but read and cleared here directly.
 * The last-update date is written as ISO 8601 UTC text and read back by dateFromStoredText, which
 * also accepts plainer and locale-formatted texts.
 */
#include "model/TQPreferencesManager.h"

#include "model/RecentDocuments.h"
#include "platform/system/Settings.h"

#include <QLocale>
#include <QTimeZone>

namespace tavrel {

TQPreferencesManager* TQPreferencesManager::sharedManager()
{
    // A function-local static is initialised once, even if the first calls come from several
    // threads at the same time; the object is never deleted.
    static TQPreferencesManager* shared = new TQPreferencesManager; // one for the life of the process
    return shared;
}

// mid(0, kMaximumRecents) keeps at most the first kMaximumRecents names in their stored order, and
// a shorter list comes back whole.
QStringList TQPreferencesManager::allRecents() const
{
    // An older or hand-edited list may be longer than the cap.
    return Settings::stringListValue(kRecentFilesKey).mid(0, kMaximumRecents);
}

void TQPreferencesManager::addRecent(const QString& identifier)
{
    // Passed on as a one-element list; no ordering or trimming happens here.
    RecentDocuments::add({identifier});
}

void TQPreferencesManager::removeRecents(const QStringList& identifiers)
{
    RecentDocuments::remove(identifiers);
}

void TQPreferencesManager::resetRecents()
{
    // Removes the key itself rather than storing an empty list.
    Settings::remove(kRecentFilesKey);
}

QString TQPreferencesManager::applicationsSuite() const
{
    return Settings::stringValue(kAppSuiteKey);
}
void TQPreferencesManager::setApplicationsSuite(const QString& suite)
{
    // Only a null string becomes an invalid QVariant; an empty but non-null string is stored as
    // text.
    Settings::setValue(kAppSuiteKey, suite.isNull() ? QVariant() : QVariant(suite));
}

QByteArray TQPreferencesManager::downloadsBookmark() const
{
    return Settings::dataValue(kDownloadsBookmarkKey);
}
void TQPreferencesManager::setDownloadsBookmark(const QByteArray& bookmark)
{
    // The same rule as for strings: only a null byte array stores an invalid QVariant.
    Settings::setValue(kDownloadsBookmarkKey, bookmark.isNull() ? QVariant() : QVariant(bookmark));
}

QUrl TQPreferencesManager::documentsAppURL() const
{
    return Settings::urlValue(kDocumentsAppURLKey);
}
void TQPreferencesManager::setDocumentsAppURL(const QUrl& url)
{
    // URL preferences go through Settings' own URL accessors, not setValue.
    Settings::setUrlValue(kDocumentsAppURLKey, url);
}
QUrl TQPreferencesManager::presentationsAppURL() const
{
    return Settings::urlValue(kPresentationsAppURLKey);
}
void TQPreferencesManager::setPresentationsAppURL(const QUrl& url)
{
    Settings::setUrlValue(kPresentationsAppURLKey, url);
}
QUrl TQPreferencesManager::spreadsheetsAppURL() const
{
    return Settings::urlValue(kSpreadsheetsAppURLKey);
}
void TQPreferencesManager::setSpreadsheetsAppURL(const QUrl& url)
{
    Settings::setUrlValue(kSpreadsheetsAppURLKey, url);
}
QUrl TQPreferencesManager::formsAppURL() const
{
    return Settings::urlValue(kFormsAppURLKey);
}
void TQPreferencesManager::setFormsAppURL(const QUrl& url)
{
    Settings::setUrlValue(kFormsAppURLKey, url);
}
QUrl TQPreferencesManager::drawingsAppURL() const
{
    return Settings::urlValue(kDrawingsAppURLKey);
}
void TQPreferencesManager::setDrawingsAppURL(const QUrl& url)
{
    Settings::setUrlValue(kDrawingsAppURLKey, url);
}

QDateTime TQPreferencesManager::lastUpdate() const
{
    const QString text = Settings::stringValue(kLastUpdateKey);
    // A null text means nothing is stored, so the date is invalid without any parsing.
    if (text.isNull())
        return QDateTime();
    return dateFromStoredText(text);
}

// An invalid date stores an invalid QVariant rather than text.
void TQPreferencesManager::setLastUpdate(const QDateTime& date)
{
    // ISO 8601 in UTC: the same text in every locale, and exact to the millisecond.
    Settings::setValue(kLastUpdateKey,
                       date.isValid() ? QVariant(date.toUTC().toString(Qt::ISODateWithMs)) : QVariant());
}

// Tries the forms in a fixed order: ISO 8601 with milliseconds, ISO 8601 without, "date time
// ±HHMM", then the long and short locale formats. Whatever parses first is returned in UTC, and
// text that matches none of them gives an invalid date.
QDateTime TQPreferencesManager::dateFromStoredText(const QString& stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return QDateTime();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The plain ISO form accepts text that has no fractional seconds.
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date.toUTC();
    // A date's plain description: "2026-03-04 05:06:07 +0100".
    const QStringList parts = text.split(QLatin1Char(' '));
    // The offset must be exactly a sign and four digits. "2026-03-04 05:06:07 +0100" gives hours 1
    // and minutes 0, an offset of 3600 seconds, and 04:06:07 UTC.
    if (parts.size() == 3 && parts.at(2).size() == 5 &&
        (parts.at(2).startsWith(QLatin1Char('+')) || parts.at(2).startsWith(QLatin1Char('-')))) {
        const QDateTime local = QDateTime::fromString(parts.at(0) + QLatin1Char(' ') + parts.at(1),
                                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        bool okHours = false;
        bool okMinutes = false;
        const int hours = parts.at(2).mid(1, 2).toInt(&okHours);
        const int minutes = parts.at(2).mid(3, 2).toInt(&okMinutes);
        if (local.isValid() && okHours && okMinutes) {
            // The sign applies to the whole offset, so "-0130" gives -(3600 + 1800) = -5400
            // seconds.
            const int sign = parts.at(2).startsWith(QLatin1Char('-')) ? -1 : 1;
            QDateTime zoned(local.date(), local.time(), QTimeZone(sign * (hours * 3600 + minutes * 60)));
            return zoned.toUTC();
        }
    }
    // The locale's own long and short texts, in the current locale, then in English.
    for (const QLocale& locale : {QLocale(), QLocale::c()}) {
        for (QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
            date = locale.toDateTime(text, format);
            if (date.isValid())
                return date.toUTC();
        }
    }
    // Nothing matched: an invalid date.
    return QDateTime();
}

QString TQPreferencesManager::lastVersion() const
{
    return Settings::stringValue(kLastVersionKey);
}
void TQPreferencesManager::setLastVersion(const QString& version)
{
    Settings::setValue(kLastVersionKey, version.isNull() ? QVariant() : QVariant(version));
}

bool TQPreferencesManager::usageStatistics() const
{
    return Settings::boolValue(kUsageStatisticsKey);
}
bool TQPreferencesManager::hiddenFilesInFolder() const
{
    return Settings::boolValue(kHiddenFilesInFolderKey);
}
void TQPreferencesManager::setHiddenFilesInFolder(bool hidden)
{
    Settings::setValue(kHiddenFilesInFolderKey, hidden);
}

qint32 TQPreferencesManager::applicationLaunchPolicy() const
{
    return qint32(Settings::integerValue(kLaunchPolicyKey));
}

void TQPreferencesManager::setApplicationLaunchPolicy(qint32 policy)
{
    Settings::setValue(kLaunchPolicyKey, policy);
}

void TQPreferencesManager::setTransientValue(const QVariant& value, const QString& key)
{
    // The mutex lets any thread read and write transient values; they live only in memory.
    std::lock_guard lock(m_transientMutex);
    // An invalid QVariant removes the key, so reading a removed or never-set key both answer an
    // invalid QVariant.
    if (value.isValid())
        m_transientValues.insert(key, value);
    else
        m_transientValues.remove(key);
}

QVariant TQPreferencesManager::transientValueForKey(const QString& key) const
{
    std::lock_guard lock(m_transientMutex);
    return m_transientValues.value(key);
}

} // namespace tavrel
