#pragma once

#include "platform/runtime/Invocation.h"
#include "platform/store/ManagedObject.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QObject;
class QWidget;

namespace tavrel {

class TQViewController;

// What the document lists' commands do alike, whichever list sends them (the all-items list acts on
// its selection, the shared-files list on its one selected row): opening, the browser, renaming,
// starring, trashing or removing, changing the owner and the detail view. Each takes the list that
// asks: its view is the progress consumer, its window holds the sheets, its banner shows the tips, its
// general callback hears the answers unless another target is given. Main thread only.
class DocumentCommandSupport
{
public:
    static QString username();
    // "verb_<number unique to the request>".
    static QString identifier(const char* verb);
    static void trackUsage(const QString& category, const QString& name, const QString& value);
    // A command sent by a menu item reports itself first.
    static void trackMenuEvent(QObject* sender, QLatin1String selector);
    // A request's answer: the target's method taking (result, error); nothing once the target is gone.
    template <typename T, typename C>
    static InvocationPtr callback(T* target, void (C::*answer)(const QVariant& result, const QVariant& error))
    {
        return Invocation::invocationForMethod(target, answer);
    }
    static bool isOnline();
    static bool isCollection(const ManagedObjectPtr& record);
    // The user owns it (whole address, any letter case).
    static bool isMine(const ManagedObjectPtr& record);
    // Someone known, not the user, owns it: Delete removes it from the user's list instead of
    // trashing it. A record whose owner is not known yet goes to the trash like the user's own.
    static bool isOthers(const ManagedObjectPtr& record);
    static QString titleOf(const ManagedObjectPtr& record);
    static QVariantList recordValues(const QList<ManagedObjectPtr>& records);
    // The records that may go into the collection, in their order: never the collection itself nor a
    // collection it lies inside. Those left out are said once, in the banner; the rest go on.
    static QList<ManagedObjectPtr> placeableInto(const ManagedObjectPtr& collection,
                                                 const QList<ManagedObjectPtr>& records);
    // Hands a view made by design name its records: one record as itself where the view shows one
    // (IItemView), else all of them standing as one (IItemsView). False when it takes neither.
    static bool setRecords(QObject* view, const QList<ManagedObjectPtr>& records);
    static QWidget* windowOf(TQViewController* list);
    // Whether the responder lets the item's command go: what it says when it answers the command
    // itself (the list behind a view that forwards to it), true when it does not or is gone.
    static bool allowedBy(QObject* responder, QObject* item);

    // More documents than this are opened only once the user said so.
    static constexpr int kOpenWithoutAsking = 10;
    // Documents opened in one turn of the main thread; more go on in the turns after.
    static constexpr qsizetype kOpenedInOneTurn = 50;
    // Opens the documents among the records with the application (a desktop entry or a program), or
    // the kind's default; a native document without one opens in the browser while online (a few
    // openers at a time, the failures said once). More than kOpenWithoutAsking are asked about
    // first ("Open 266 documents?"); `beforeOpening` runs once they are to open. The recent list takes
    // them in one write, off the main thread.
    static void openRecords(TQViewController* list, const QList<ManagedObjectPtr>& records,
                            const QUrl& application, const std::function<void()>& beforeOpening = {});
    // The document's page in the browser, and the tip that local editing exists.
    static void openInBrowser(TQViewController* list, const ManagedObjectPtr& record);
    // Asks which application to open the record with, those for its kind first; `open` gets the
    // chosen one's desktop file once it is chosen.
    static void chooseApplication(TQViewController* list, const ManagedObjectPtr& record,
                                  std::function<void(const QUrl&)> open);
    // Renames the record unless the name is empty or unchanged.
    static void renameRecord(TQViewController* list, const ManagedObjectPtr& record, const QString& newName);
    // Stars them all unless they are all starred or all unstarred alike: then the other way. Only the
    // documents that change are sent.
    static void toggleStar(TQViewController* list, const QList<ManagedObjectPtr>& items);
    // Stars or unstars the records, decided already (of a list's facts).
    static void setStar(TQViewController* list, const QList<ManagedObjectPtr>& toChange, bool starred);
    // The user's own documents go to the trash at once; others' are removed after a confirmation
    // (unless the user asked not to be asked again). The answers go to the target's
    // documentsDidTrashWithResult() and documentsDidDeleteWithResult().
    // The records known to be the user's (owned) are not read again: only the others' owners are.
    template <typename T>
    static void trashOrRemove(TQViewController* list, T* target, const QList<ManagedObjectPtr>& records,
                              const QList<ManagedObjectPtr>& owned = {})
    {
        trashOrRemove(list,
                      RemovalAnswers{callback(target, &T::documentsDidTrashWithResult),
                                     callback(target, &T::documentsDidDeleteWithResult)},
                      records, owned);
    }
    struct RemovalAnswers
    {
        InvocationPtr trashed;
        InvocationPtr deleted;
    };
    static void trashOrRemove(TQViewController* list, const RemovalAnswers& answers,
                              const QList<ManagedObjectPtr>& records,
                              const QList<ManagedObjectPtr>& owned = {});
    // Makes the sender's represented person the owner of the records after a confirmation (a warning
    // first when the person is of another domain, if asked for), or opens the change-owner dialog
    // without one.
    static void changeOwnership(TQViewController* list, QObject* sender,
                                const QList<ManagedObjectPtr>& records, bool warnOfOtherDomains = true);
    // Pushes the detail view of the record on the list's stack, on the tab of the filter (0 preview,
    // 1 sharing details, 2 organize).
    static void showDetails(TQViewController* list, const ManagedObjectPtr& record, int filter);
};

} // namespace tavrel
