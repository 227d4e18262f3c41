/*
 * Builds progress sessions by name and keeps their running totals. sessionWithName looks the name
 * up in several tables: the class to create, the key of its display name, its priority and whether
 * it counts documents. The key is turned into text through the Localizable translation, with an
 * English fallback. Actions are held by identifier; adding, updating and removing one adjusts the
 * summed part and total and emits the change, and adding or removing also lets a subclass rename
 * the session through actionsDidChange.
 */
#include "progress/TQProgressSession.h"

#include "platform/system/TQLog.h"
#include "progress/TQSavingProgressSession.h"
#include "progress/TQUpdateFinishedProgressSession.h"
#include "progress/TQUploadProgressSession.h"

#include <QCoreApplication>
#include <QSet>
#include <mutex>

namespace tavrel {

namespace {

// English texts of the keys the progress model shows, for when no translation is loaded.
const QHash<QString, QString>& englishTexts()
{
    // The placeholders in the last five texts are left in place for callers to fill, as the saving
    // session does with a record's title or a count.
    static const QHash<QString, QString> texts{
        {"Updating", "Updating"},
        {"CreatingDocument", "Creating document"},
        {"CreatingContact", "Creating contact"},
        {"CreatingGroup", "Creating group"},
        {"Syncing", "Syncing"},
        {"CheckingForChanges", "Checking for changes"},
        {"Uploading", "Uploading"},
        {"Saving", "Saving"},
        {"Associating", "Adding to collection"},
        {"Unassociating", "Removing from collection"},
        {"AddingToFavorites", "Adding to favorites"},
        {"RemovingFromFavorites", "Removing from favorites"},
        {"AssigningToGroup", "Assigning to group"},
        {"ChangingPermission", "Changing permission"},
        {"ChangingFavoriteState", "Changing favorite state"},
        {"GettingLinkToShare", "Getting link to share"},
        {"Sharing", "Sharing"},
        {"Loading", "Loading"},
        {"MovingToTrash", "Moving to trash"},
        {"Restoring", "Restoring"},
        {"DeletingContact", "Deleting contact"},
        {"DeletingGroup", "Deleting group"},
        {"DeletingDocument", "Deleting document"},
        {"Renaming", "Renaming"},
        {"RemovePermissions", "Removing permissions"},
        {"MarkingAsViewed", "Marking as viewed"},
        {"UploadingOne", "Uploading %@"},
        {"UploadingMany", "Uploading %lu files"},
        {"SavingOne", "Saving %@"},
        {"SavingMany", "Saving %lu documents"},
        {"UpdatedAt", "Updated %@"},
    };
    return texts;
}

// What priorityFor gives a name: its rank among sessions and whether it shows a progress bar.
struct PriorityRow
{
    quint64 priority;
    bool hasProgress;
};

// The acts on a selection of documents: their progress counts documents done of the total.
bool countsDocumentsByName(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("StarredDocuments"),        QStringLiteral("TrashDocuments"),
        QStringLiteral("DeleteDocuments"),         QStringLiteral("UntrashDocuments"),
        QStringLiteral("UntrashAndStarDocuments"), QStringLiteral("UntrashAndShareDocuments"),
        QStringLiteral("AssignCollections"),       QStringLiteral("UnassignCollections"),
        QStringLiteral("SetPermissions"),          QStringLiteral("SetGeneralACLPermissions"),
        QStringLiteral("RemovePermissions"),
    };
    return names.contains(name);
}

// Full synchronisation ranks highest, then the fast one, then UploadFiles and GetFiles (1000),
// then UploadFile and GetFile (100); every other name gets 0, and a bar only if it counts
// documents.
PriorityRow priorityFor(const QString& name)
{
    if (name == QLatin1String("FullCoreDataUpdateOperation"))
        return {TQProgressSession::kFullUpdatePriority, false};
    if (name == QLatin1String("FastCoreDataUpdateOperation"))
        return {TQProgressSession::kFastUpdatePriority, false};
    if (name == QLatin1String("UploadFiles") || name == QLatin1String("GetFiles"))
        return {1000, true};
    if (name == QLatin1String("UploadFile") || name == QLatin1String("GetFile"))
        return {100, true};
    return {0, false};
}

} // namespace

QString TQProgressSession::localizedString(const QString& key)
{
    const QByteArray utf8 = key.toUtf8();
    // translate() returns the source text when it has no translation for it, so a result equal to
    // the key means untranslated; a key that is also missing from the English table is shown as it
    // stands.
    const QString translated = QCoreApplication::translate("Localizable", utf8.constData());
    if (translated != key)
        return translated;
    return englishTexts().value(key, key);
}

const QHash<QString, TQProgressSession::Factory>& TQProgressSession::implementersMap()
{
    static std::once_flag once;
    static QHash<QString, Factory>* map = nullptr;
    // The table is built once, even when the first calls come from several threads at once.
    std::call_once(once, [] {
        map = new QHash<QString, Factory>{
            {QStringLiteral("UploadFiles"), [] { return new TQUploadProgressSession(); }},
            {QStringLiteral("GetFiles"), [] { return new TQSavingProgressSession(); }},
            {QStringLiteral("UpdateFinished"), [] { return new TQUpdateFinishedProgressSession(); }},
        };
    });
    return *map;
}

const QHash<QString, QString>& TQProgressSession::namesMap()
{
    static const QHash<QString, QString> map{
        {"CreateEmptyDocument", "CreatingDocument"},
        {"CreateContact", "CreatingContact"},
        {"CreateGroup", "CreatingGroup"},
        {"FullCoreDataUpdateOperation", "Syncing"},
        {"FastCoreDataUpdateOperation", "CheckingForChanges"},
        {"UploadFiles", "Uploading"},
        {"GetFiles", "Saving"},
        {"UploadFile", "Uploading"},
        {"UploadRevision", "Uploading"},
        {"GetFile", "Saving"},
        {"AssignCollections", "Associating"},
        {"UnassignCollections", "Unassociating"},
        {"StarContacts", "AddingToFavorites"},
        {"UnstarContacts", "RemovingFromFavorites"},
        {"AssignGroupsToContacts", "AssigningToGroup"},
        {"SetPermissions", "ChangingPermission"},
        {"Starred", "ChangingFavoriteState"},
        {"StarredDocuments", "ChangingFavoriteState"},
        {"SetGeneralACLPermissions", "GettingLinkToShare"},
        {"SetGeneralACLPermission", "Sharing"},
        {"OpenDocument", "Loading"},
        {"TrashDocuments", "MovingToTrash"},
        {"UntrashDocuments", "Restoring"},
        {"DeleteContacts", "DeletingContact"},
        {"DeleteGroups", "DeletingGroup"},
        {"DeleteDocuments", "DeletingDocument"},
        {"RenameDocument", "Renaming"},
        {"RemovePermission", "RemovePermissions"},
        {"UntrashAndStarDocuments", "AddingToFavorites"},
        {"UntrashAndShareDocuments", "Sharing"},
        {"MarkAsViewed", "MarkingAsViewed"},
    };
    return map;
}

TQProgressSession* TQProgressSession::sessionWithName(const QString& name)
{
    // Only a null name is refused: an empty one makes a plain session with an empty name, shown as
    // Updating.
    if (name.isNull()) {
        TQLog("E: Called sessionWithName:nil");
        return nullptr;
    }
    const Factory factory = implementersMap().value(name);
    TQProgressSession* session = factory ? factory() : new TQProgressSession();
    session->setName(name);
    session->setHumanReadableName(localizedString(namesMap().value(name, QStringLiteral("Updating"))));
    // Example: TrashDocuments has no factory, so it becomes a plain session shown as Moving to
    // trash (untranslated), with priority 0; it counts documents, so it still gets a progress bar.
    // UploadFiles instead becomes a TQUploadProgressSession of priority 1000, shown as Uploading.
    const PriorityRow row = priorityFor(name);
    session->setPriority(row.priority);
    session->setCountsDocuments(countsDocumentsByName(name));
    session->setHasProgress(row.hasProgress || session->countsDocuments());
    return session;
}

void TQProgressSession::setProgressPart(quint64 part)
{
    m_progressPart = part;
    // Emits on every call, even when the value is unchanged, unlike setHumanReadableName.
    emit progressChanged();
}

void TQProgressSession::setProgressTotal(quint64 total)
{
    m_progressTotal = total;
    emit progressChanged();
}

void TQProgressSession::setHumanReadableName(const QString& name)
{
    if (m_humanReadableName == name)
        return;
    m_humanReadableName = name;
    emit humanReadableNameChanged(name);
}

void TQProgressSession::addAction(const TQProgressActionPtr& action)
{
    if (!action)
        return;
    // A repeated identifier keeps the held action and the totals, but actionsDidChange still runs.
    if (!m_actions.contains(action->identifier())) {
        m_actions.insert(action->identifier(), action);
        emit numberOfActionsChanged(numberOfActions());
        // The action's current part is not added to the session's part; updateAction later adds
        // only the difference from it.
        setProgressTotal(m_progressTotal + action->progressTotal());
        TQLog("Progress session [%@] added action <%@> (%llu:%llu)", m_name, action->identifier(),
              QString::number(m_progressPart), QString::number(m_progressTotal));
    }
    actionsDidChange();
}

void TQProgressSession::updateAction(const TQProgressActionPtr& action)
{
    if (!action)
        return;
    // An action the session does not hold, or one already removed, is ignored.
    const TQProgressActionPtr held = m_actions.value(action->identifier());
    if (!held)
        return;
    // Unsigned and wrapping: a smaller new value lowers the sum.
    if (action->progressTotal() != held->progressTotal()) {
        m_progressTotal += action->progressTotal() - held->progressTotal();
        held->setProgressTotal(action->progressTotal());
    }
    // The part follows the same wrapping rule and is applied on every call: with 30 held and 10
    // arriving, the session's part drops by 20.
    m_progressPart += action->progressPart() - held->progressPart();
    // The held action takes the new values, so the next update's difference is measured from them.
    held->setProgressPart(action->progressPart());
    emit progressChanged();
    TQLog("Progress session [%@] updated action <%@> (%llu:%llu)", m_name, action->identifier(),
          QString::number(m_progressPart), QString::number(m_progressTotal));
}

void TQProgressSession::removeAction(const TQProgressActionPtr& action)
{
    if (action) {
        m_actions.remove(action->identifier());
        // Emitted even when the identifier was not held.
        emit numberOfActionsChanged(numberOfActions());
    }
    // Checked even for a null action. A session whose last action goes is marked completed, and
    // none of the action methods clears the flag when another action is added later.
    if (m_actions.isEmpty())
        m_isCompleted = true;
    actionsDidChange();
}

} // namespace tavrel
