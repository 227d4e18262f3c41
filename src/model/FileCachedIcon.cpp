/*
 * Keeps a document's thumbnail current. updateWithPriority asks the session for a thumbnail of the
 * document's local copy. A watch on the document's "filePath" asks again only when that stored
 * copy itself changes. The watch is set when the record is fetched and removed before it turns
 * into a fault. lastRequestedETag marks the version that was asked for.
 */
#include "model/FileCachedIcon.h"

#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/ISessionRequests.h"
#include "model/TQMOCMaster.h"
#include "platform/system/TQLog.h"

namespace tavrel {

namespace {
const QString kFilePath = QStringLiteral("filePath");
} // namespace

std::shared_ptr<File> FileCachedIcon::file() const
{
    return toOne<File>(QStringLiteral("file"));
}

QString FileCachedIcon::ownerETag() const
{
    const auto owner = file();
    return owner ? owner->eTag() : QString();
}

void FileCachedIcon::updateWithPriority(int priority)
{
    auto* master = qobject_cast<TQMOCMaster*>(managedObjectContext());
    const auto owner = file();
    if (!master || !owner)
        return;
    // Reading the copy's path may itself ask for the newer copy; its arrival asks again (the watch).
    const QString path = owner->filePath();
    if (path.isEmpty())
        return;
    // The previous mark is kept so that, with no session to ask, it is put back and no request is
    // recorded that was never sent.
    const QString previous = lastRequestedETag();
    setLastRequestedETag(owner->eTag());
    if (ISessionRequests* session = master->sessionRequests())
        session->requestThumbnail(owner, QUrl(path), priority);
    else
        setLastRequestedETag(previous);
}

void FileCachedIcon::registerWatch()
{
    // m_registered keeps a second fetch from adding a second observer; outside a TQMOCMaster
    // context no watch is set.
    if (m_registered || !qobject_cast<TQMOCMaster*>(managedObjectContext()))
        return;
    const auto owner = file();
    if (!owner)
        return;
    m_registered = true;
    m_watched = owner;
    const auto copy = owner->fileCachedFile();
    // The copy's value at registration is the baseline: a later notification that finds the same
    // value asks for nothing.
    m_watchedCopy = copy ? copy->storedValue() : QString();
    owner->addObserver(kFilePath, this, [this](ManagedObject*, const QString&) { copyMayHaveChanged(); });
}

void FileCachedIcon::copyMayHaveChanged()
{
    // "filePath" also changes with the version tag; only a new copy on disk makes a new thumbnail, and
    // the watch never asks for a download itself.
    auto* master = qobject_cast<TQMOCMaster*>(managedObjectContext());
    const auto owner = file();
    const auto cached = owner ? owner->fileCachedFile() : nullptr;
    const QString copy = cached ? cached->storedValue() : QString();
    if (!master || copy.isEmpty() || copy == m_watchedCopy)
        return;
    m_watchedCopy = copy;
    setLastRequestedETag(owner->eTag());
    if (ISessionRequests* session = master->sessionRequests())
        session->requestThumbnail(owner, QUrl(copy), kLowPriority);
}

void FileCachedIcon::unregister()
{
    if (!m_registered)
        return;
    m_registered = false;
    // m_watched is weak, so an owner that is already gone needs no observer removed.
    if (const auto watched = m_watched.lock())
        watched->removeObserver(kFilePath, this);
    m_watched.reset();
}

void FileCachedIcon::generatePreviewDidFinishWithURL(const QUrl& url, const Error& error)
{
    if (error.isNull()) {
        cacheFetchedURL(url);
    } else if (error.code() == -1002) {
        setETag(lastRequestedETag());
    } else {
        forgetRequest();
        TQLog("E: Got error on fileCachedIcon operation: %@", error.localizedDescription());
    }
}

void FileCachedIcon::setValueForKey(const QString& key, const QVariant& value)
{
    ManagedObject::setValueForKey(key, value);
    if (key == QLatin1String("value"))
        if (auto owner = file())
            owner->didChangeValueForKey(QStringLiteral("iconPath"));
}

void FileCachedIcon::awakeFromFetch()
{
    ManagedObject::awakeFromFetch();
    registerWatch();
}

void FileCachedIcon::willTurnIntoFault()
{
    unregister();
    ManagedObject::willTurnIntoFault();
}

} // namespace tavrel
