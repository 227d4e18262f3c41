#include "model/FileCachedFile.h"

#include "model/File.h"
#include "model/ISessionRequests.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/GDataConstants.h"

namespace tavrel {

std::shared_ptr<File> FileCachedFile::file() const
{
    return toOne<File>(QStringLiteral("file"));
}

QString FileCachedFile::ownerETag() const
{
    const auto owner = file();
    return owner ? owner->eTag() : QString();
}

void FileCachedFile::updateWithPriority(int priority)
{
    auto* master = qobject_cast<TQMOCMaster*>(managedObjectContext());
    const auto owner = file();
    if (!master || !owner || owner->eTag() == lastRequestedETag())
        return;
    ISessionRequests* session = master->sessionRequests();
    // Nothing is asked while the account waits for a sign-in: the first read after it asks.
    if (session && session->waitsForSignIn())
        return;
    setLastRequestedETag(owner->eTag());
    if (session)
        session->requestFile(owner, priority);
    else
        forgetRequest(); // nobody to ask: the next read tries again
}

void FileCachedFile::getFileDidFinishWithURL(const QUrl& url, const Error& error)
{
    if (error.isNull())
        cacheFetchedURL(url);
    // A body past the bounds it may have (one that inflates without end) comes alike every time, as does
    // the answer that the service no longer has the document (deleted elsewhere, until a synchronisation
    // takes its record out): that version is not asked for again, or every row drawn would fetch it anew.
    else if (!(error.domain() == kGTMHTTPFetcherErrorDomain &&
               error.code() == kGTMHTTPFetcherErrorBodyTooLarge) &&
             !((error.domain() == kGTMHTTPFetcherStatusDomain ||
                error.domain() == kGDataServiceErrorDomain) &&
               error.code() == 404))
        forgetRequest();
}

void FileCachedFile::setValueForKey(const QString& key, const QVariant& value)
{
    ManagedObject::setValueForKey(key, value);
    const bool path = key == QLatin1String("value");
    if (!path && key != QLatin1String("eTag"))
        return;
    if (auto owner = file())
        owner->didChangeValueForKey(path ? "filePath" : "isFilePathConsistent");
}

} // namespace tavrel
