// Records from entries: every entry of an answer goes into the account's store the way the
// synchronisations put it there, the store saves, and each record's stored entry rebuilds from the store.
#include "FuzzSupport.h"
#include "model/FileEntryAbstract.h"
#include "model/GoogleObject.h"
#include "model/Mail.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/gdata/GDataFeedBase.h"
#include "platform/gdata/GDataObjectFactory.h"
#include "platform/store/FetchRequest.h"

#include <QObject>
#include <QSet>
#include <memory>

using namespace tavrel;

namespace {

// The session carries the account's username for the manager; because members are destroyed in
// reverse order, the manager goes before the session it was built on.
struct Store
{
    QObject session;
    std::unique_ptr<TQMOCManager> manager;
};

Store& store()
{
    // One store for the whole process, shared by every input, which is why each input empties it
    // again before returning.
    static Store instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUpProcess(argc, argv);
    // The username is set before the manager is made from the session.
    store().session.setProperty("username", QStringLiteral("me@example.com"));
    store().manager = std::make_unique<TQMOCManager>(&store().session);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input's length picks one of four feed hints, so a 10-byte input parses with hint 2 and
    // the same kind of text is tried under each hint as lengths vary.
    const auto hint = GDataObjectFactory::FeedHint(size % 4);
    const GDataObjectPtr object =
        GDataObjectFactory::objectWithXMLData(fuzz::bytesOf(data, size), nullptr, hint);
    QList<GDataEntryPtr> entries;
    // A feed gives all its entries and a lone entry is taken by itself; anything else, including a
    // failed parse, leaves the list empty.
    if (const auto feed = std::dynamic_pointer_cast<GDataFeedBase>(object))
        entries = feed->entries();
    else if (const auto entry = std::dynamic_pointer_cast<GDataEntryBase>(object))
        entries = {entry};
    if (entries.isEmpty())
        return 0;

    TQMOCMaster* master = store().manager->masterMOC();
    TQMOCMasterUpdater updater(master);
    for (const GDataEntryPtr& entry : entries) {
        // Only document and contact entries are stored; entries of other kinds are passed over.
        if (std::dynamic_pointer_cast<GDataEntryDocBase>(entry))
            updater.documentCreated(entry);
        else if (std::dynamic_pointer_cast<GDataEntryContact>(entry))
            updater.contactCreated(entry);
    }

    // What the store holds, not what the context remembers.
    master->reset();
    Error error;
    const QList<ManagedObjectPtr> records =
        master->executeFetchRequest(FetchRequest(QStringLiteral("GoogleObject")), &error);
    fuzz::check(!error, "the stored records cannot be fetched", error.description());
    for (const ManagedObjectPtr& record : records) {
        // Each person of an access list holds one role on the document.
        if (const auto file = std::dynamic_pointer_cast<FileEntryAbstract>(record)) {
            // Seeding the set with the owner makes an owner who is also listed as editor, viewer,
            // commenter or other fail the check.
            QSet<ManagedObjectID> people;
            if (const auto owner = file->owner())
                people.insert(owner->objectID());
            for (const auto& role : {file->editors(), file->viewers(), file->commenters(), file->others()})
                for (const auto& person : role) {
                    fuzz::check(!people.contains(person->objectID()),
                                "a person holds two roles on a document", person->address());
                    people.insert(person->objectID());
                }
        }
        // Records that are not GoogleObjects, or that kept no XML, have nothing to rebuild.
        const auto object = std::dynamic_pointer_cast<GoogleObject>(record);
        const QString xml = object ? object->xml() : QString();
        if (xml.isEmpty())
            continue;
        fuzz::check(GDataObjectFactory::entryWithXMLString(xml) != nullptr,
                    "a stored entry does not rebuild its entry", xml);
    }

    // Every input starts from an empty store.
    for (const char* entity : {"FileEntryAbstract", "Contact", "GeneralACLPermission", "Mail"}) {
        for (const ManagedObjectPtr& record :
             master->executeFetchRequest(FetchRequest(QString::fromLatin1(entity)), &error))
            master->deleteObject(record);
    }
    // The qualified call runs ManagedObjectContext's own save, even if TQMOCMaster overrides it,
    // and the error filled by the deleting fetches is reported here.
    fuzz::check(master->ManagedObjectContext::save(&error), "the store cannot be emptied",
                error.description());
    return 0;
}
