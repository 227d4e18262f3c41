#pragma once

#include "platform/runtime/Error.h"
#include "platform/store/ManagedObject.h"

#include <QList>
#include <QUrl>
#include <QVariantMap>

namespace tavrel {

// The parts of an upload of several items that stopped at one ("UploadFiles", and a folder's content in
// "UploadFolderAndContent"), named in the error's user info (TransferKeys::kUploadArrived ...): what
// arrived, the file that failed, what was not tried, what a try again sends, the sessions it asks first,
// and the collection each item to send goes in. A failing item that is itself a folder stopped at one of
// its entries: its parts come first, so a try again sends only the entries that did not arrive, into
// the collection already made for them, at any depth. A file that arrived but whose sharing failed is
// sent again as its record alone ("uploadedDocuments"), so that only its sharing is done again.
class UploadParts
{
public:
    // The items that could not be read (opened, or listed) when their upload began: said, passed over
    // by the walk, and sent again by a try again, each into the collection it was to go in
    // (`targets`, when not the request's own).
    struct Unreadable
    {
        QList<QUrl> items;
        QVariantMap targets;
        bool isEmpty() const { return items.isEmpty(); }
        // Those of a folder within, after these.
        void add(const Unreadable& other);
    };

    // `error` of the item at `failed` of `items` (the URLs of one level's steps, in order), with the items
    // that arrived before it; `collections` maps an item's URL (as text) to the collection it goes in,
    // when not the request's own. The words of `error` are left as they are.
    static Error withParts(const Error& error, const QList<QUrl>& items, qsizetype failed,
                           const QList<QUrl>& arrived, const QVariantMap& collections);
    // `error` of an item that cannot be sent again (`failed`; none when nothing failed, only something
    // was left out), with the items that arrived: nothing to try again.
    static Error withoutRetry(const Error& error, const QUrl& failed, const QList<QUrl>& arrived);
    // `error` (with its parts) with the unreadable items too: named (TransferKeys::kUploadUnreadable),
    // and added to what a try again sends, in their collections.
    static Error withUnreadable(const Error& error, const Unreadable& unreadable);
    // `error` of an item whose collection the service no longer has (404, ServiceRefusal::kGoneKey: the
    // upload of a file into it, or the making of a folder's collection in it) without the items to send
    // again into that collection (each item's own, TransferKeys::kUploadTargets, else
    // `requestCollection`): nothing could take them. The words are left as they are.
    static Error withoutGoneCollections(const Error& error, const QVariant& requestCollection);
    static bool hasParts(const Error& error);
    static QList<QUrl> urls(const QVariant& list);

    // The error of a step after the upload of one file (its sharing) that failed once the file arrived
    // as `record`: it says so in the words of `wordsKey` (with the file's name), names the record as
    // done, and holds what remains: `action` with `arguments` and the record as "uploadedDocument".
    static Error sharingFailedAfterUpload(const Error& error, const QString& action,
                                          const QVariantMap& arguments, const ManagedObjectPtr& record,
                                          const QString& wordsKey);
};

} // namespace tavrel
