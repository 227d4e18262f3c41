/*
 * Builds the content view of the document modes around an embedded document list. The constructors
 * wrap a list, and setController gives that list this view as its owner, a filter that asks the
 * list for its place predicate at each fetch, and a title search format, then hands it to the base
 * view. The static builders join each place's conditions with the hidden-files rule and, only for
 * a list with no provider search format, a title search, all through placePredicate. The sort menu
 * comes from a fixed table turned into shown titles and descriptors. Edit, share, delete and
 * reactivate go on to the wrapped controller when there is one, and the command table enables
 * commands only as that controller allows.
 */
#include "documents/TQAllItemsFilteringViewController.h"

#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsController.h"
#include "model/Category.h"
#include "model/File.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"

namespace tavrel {

namespace {

// The sort entries in menu order: title key, sort key, ascending.
struct SortEntry
{
    const char* titleKey;
    const char* key;
    bool ascending;
};
// The titles are looked up in the string table and used as map keys, so two entries whose texts
// came out the same would share one map slot while orderedKeys listed the title twice.
const SortEntry kSortEntries[] = {
    {"SortLastModified", "updatedDate", false},
    {"SortOwner", "owner", true},
    {"SortVisibility", "visibility", false},
    {"SortSharings", "sharings", false},
    {"SortName", "title", true},
    {"SortClass", "class", false},
    {"SortSize", "size", false},
    {"SortCollections", "collections", false},
};

// The place's own conditions, then the hidden-files rule and the search every place applies alike.
Predicate placePredicate(const TQAllItemsController& list, QList<Predicate> parts)
{
    // The rule is added as one more AND part. A record that is neither a collection nor a file
    // passes it.
    if (list.hiddenFiles()) {
        // Collections inside collections, and files in any collection, stay out of the list.
        parts << Predicate::withBlock([](const QVariant& object) {
            const ManagedObjectPtr record = object.value<ManagedObjectPtr>();
            // For example, a collection with a parent answers false and is left out, while a
            // top-level collection stays.
            if (auto collection = std::dynamic_pointer_cast<Category>(record))
                return !collection->parent();
            if (auto file = std::dynamic_pointer_cast<File>(record))
                return file->categories().isEmpty();
            return true;
        });
    }
    // The search is the provider's (see setController), so that typing narrows the rows in memory.
    if (list.providerSearchFormat().isEmpty() && !list.searchString().isEmpty())
        parts << Predicate::format(QStringLiteral("title CONTAINS[c] %@"), list.searchString());
    // For example, the trash of a list with hidden files off and no search has one part, which is
    // returned unwrapped; collections start with two parts and are always joined by AND.
    return parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
}

} // namespace

// Delegates to the wrapping constructor with a new all-items list and the "FilteringView" nib
// name.
TQAllItemsFilteringViewController::TQAllItemsFilteringViewController(QObject* parent)
    : TQAllItemsFilteringViewController(new TQAllItemsController, QStringLiteral("FilteringView"), parent)
{}

TQAllItemsFilteringViewController::TQAllItemsFilteringViewController(TQAllItemsController* list,
                                                                     const QString& nibName, QObject* parent)
    : TQFilteringViewController(nibName, parent)
{
    setTitle(StringTable::text(QStringLiteral("AllItemsBack")));
    // Called from the constructor body, so this class's override runs even if a subclass overrides
    // setController again.
    setController(list);
}

TQAllItemsFilteringViewController::~TQAllItemsFilteringViewController() = default;

TQAllItemsController* TQAllItemsFilteringViewController::list() const
{
    // Null when nothing is wrapped or the wrapped controller is not a document list.
    return qobject_cast<TQAllItemsController*>(controller());
}

void TQAllItemsFilteringViewController::setController(TQViewController* wrapped)
{
    if (auto* documents = qobject_cast<TQAllItemsController*>(wrapped)) {
        documents->setOwner(this);
        // The filter reads the list at each fetch; the list outlives neither.
        documents->setFilter([documents] { return documents->placePredicate(); });
        // A plain case-insensitive substring of the title: no diacritic folding, no word splitting.
        documents->setProviderSearchFormat(QStringLiteral("title CONTAINS[c] %@"));
    }
    // A controller of another kind is passed on unchanged, with no owner, filter or search format.
    TQFilteringViewController::setController(wrapped);
}

Predicate TQAllItemsFilteringViewController::allItemsPredicate(const TQAllItemsController& list)
{
    // Not trashed; the hidden-files rule and search may still be added by placePredicate.
    return placePredicate(list, {Predicate::format(QStringLiteral("isTrashed == %@"), false)});
}

Predicate TQAllItemsFilteringViewController::starredPredicate(const TQAllItemsController& list)
{
    return placePredicate(
        list, {Predicate::format(QStringLiteral("isTrashed == %@ AND isStarred == %@"), false, true)});
}

Predicate TQAllItemsFilteringViewController::collectionsPredicate(const TQAllItemsController& list)
{
    // The collection test is a block because the kind of record is a C++ type, not a stored
    // attribute.
    return placePredicate(list, {Predicate::format(QStringLiteral("isTrashed == %@"), false),
                                 Predicate::withBlock(&TQAllItemsFilteringViewController::isCollection)});
}

Predicate TQAllItemsFilteringViewController::trashPredicate(const TQAllItemsController& list)
{
    return placePredicate(list, {Predicate::format(QStringLiteral("isTrashed == %@"), true)});
}

bool TQAllItemsFilteringViewController::isCollection(const QVariant& record)
{
    // A variant that holds no record gives a null pointer, and the cast of null is null, so the
    // answer is false.
    return std::dynamic_pointer_cast<Category>(record.value<ManagedObjectPtr>()) != nullptr;
}

QMap<QString, SortDescriptorRef>
TQAllItemsFilteringViewController::searchDescriptorsWithOrderedKeys(QStringList* orderedKeys)
{
    QMap<QString, SortDescriptorRef> descriptors;
    // Optional; it is cleared so it holds only the titles of this call.
    if (orderedKeys)
        orderedKeys->clear();
    for (const SortEntry& entry : kSortEntries) {
        const QString title = StringTable::text(QString::fromLatin1(entry.titleKey));
        // For example, {"SortName", "title", true} becomes an ascending sort on "title", filed
        // under the shown text of SortName.
        descriptors.insert(
            title, std::make_shared<const SortDescriptor>(QString::fromLatin1(entry.key), entry.ascending));
        if (orderedKeys)
            orderedKeys->append(title);
    }
    return descriptors;
}

void TQAllItemsFilteringViewController::reactivate()
{
    if (controller())
        controller()->reactivate();
    // The search is cleared after the controller reactivates, so the mode comes back unfiltered.
    setSearchString(QString());
}

void TQAllItemsFilteringViewController::viewDidInstall()
{
    TQFilteringViewController::viewDidInstall();
    // Runs after the base install, which is when this view's navigation controller is passed to
    // the list.
    if (controller())
        controller()->setNavigationController(navigationController());
}

void TQAllItemsFilteringViewController::editEntity(QObject* sender)
{
    if (controller())
        controller()->editEntity(sender);
}

void TQAllItemsFilteringViewController::share(QObject* sender)
{
    if (controller())
        controller()->share(sender);
}

void TQAllItemsFilteringViewController::deleteEntity(QObject* sender)
{
    if (controller())
        controller()->deleteEntity(sender);
}

const CommandTable& TQAllItemsFilteringViewController::commands()
{
    // Built once, on the first call, by extending the base table's commands.
    static const CommandTable table =
        CommandTableOf<TQAllItemsFilteringViewController>(TQFilteringViewController::commands())
            // The list decides about what it answers itself (it is also where these commands go).
            .guard([](TQAllItemsFilteringViewController& view, QObject* item) {
                // A command is enabled only if the wrapped controller allows it for that item.
                return DocumentCommandSupport::allowedBy(view.controller(), item);
            });
    return table;
}

} // namespace tavrel
