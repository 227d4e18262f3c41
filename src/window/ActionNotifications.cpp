/*
 * Builds the desktop notifications for finished window requests and posts them to the default
 * external notification center. Each is named kTQActionDidFinishNotification and gets a fresh
 * number from ActionRequests::uniqueNumber as its identifier. records and titleOf pick the store
 * records out of a result and name one of them. titleForCount turns the first item's title and a
 * count into the notification's title, and postUpload and postDownload put title and message
 * together from those.
 */
#include "window/ActionNotifications.h"

#include "model/FileEntryAbstract.h"
#include "notifications/TQExternalNotification.h"
#include "notifications/TQExternalNotificationCenter.h"
#include "platform/ui/StringTable.h"
#include "window/ActionRequests.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tavrel {

QVariantList ActionNotifications::records(const QVariant& result)
{
    QVariantList found;
    // A result that is not a QVariantList is treated as a one-item list, so a lone record gives
    // one entry; items holding no record are dropped.
    const QVariantList list =
        result.metaType() == QMetaType::fromType<QVariantList>() ? result.toList() : QVariantList{result};
    for (const QVariant& item : list)
        if (item.value<ManagedObjectPtr>())
            found.append(item);
    return found;
}

QString ActionNotifications::titleOf(const QVariant& record)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record.value<ManagedObjectPtr>());
    return entry ? entry->title() : QString();
}

QString ActionNotifications::titleForCount(const QString& singleTitle, qsizetype count)
{
    // With three items the title is the "ManyItems" format filled with 3; with one it is that
    // item's own title.
    return count == 1 ? singleTitle : StringTable::format(QStringLiteral("ManyItems"), qint64(count));
}

void ActionNotifications::post(const QString& title, const QString& message)
{
    TQExternalNotificationCenter::defaultCenter()->postExternalNotification(
        TQExternalNotification::notificationWithName(TQExternalNotification::kTQActionDidFinishNotification,
                                                     title, message,
                                                     QString::number(ActionRequests::uniqueNumber())));
}

void ActionNotifications::postUpload(const QVariantList& uploaded)
{
    if (uploaded.isEmpty())
        return;
    post(titleForCount(titleOf(uploaded.constFirst()), uploaded.size()),
         StringTable::text(QStringLiteral("UploadOneFileFormat")));
}

void ActionNotifications::postDownload(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QFileInfo first(paths.constFirst());
    // The first path's folder stands for every path: it is named in the message and opened when
    // the notification is clicked.
    const QString folder = first.absolutePath();
    auto notification = TQExternalNotification::notificationWithName(
        TQExternalNotification::kTQActionDidFinishNotification, titleForCount(first.fileName(), paths.size()),
        StringTable::format(QStringLiteral("DownloadFinishedFormat"), QDir::toNativeSeparators(folder)),
        QString::number(ActionRequests::uniqueNumber()));
    notification.setOpenURL(QUrl::fromLocalFile(folder));
    TQExternalNotificationCenter::defaultCenter()->postExternalNotification(notification);
}

} // namespace tavrel
