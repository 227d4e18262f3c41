#include "documents/ChangeOwnerMenu.h"

#include "model/Contact.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QAction>
#include <QMenu>
#include <QSet>

namespace tavrel {

namespace {

// A candidate's entry: "Name <address>", as the people field writes a person, or the address alone
// when no name is known; an ampersand stays one, not a mnemonic.
QString personTitle(const Mail& person)
{
    const QString address = person.address();
    const QString name = person.displayName().trimmed();
    QString title = name.isEmpty() || name.compare(address, Qt::CaseInsensitive) == 0
                        ? address
                        : QStringLiteral("%1 <%2>").arg(name, address);
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void ChangeOwnerMenu::setup(QObject* item, const QList<ManagedObjectPtr>& documents,
                            ManagedObjectContext* context, QObject* target)
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    const QString username = session ? session->username() : QString();
    const auto contact = Contact::contactWithAddress(username, context);
    const QList<std::shared_ptr<Mail>> ownMails = contact ? contact->mails() : QList<std::shared_ptr<Mail>>();
    const auto isOwnMail = [&](const std::shared_ptr<Mail>& mail) {
        if (!mail)
            return false;
        for (const auto& own : ownMails)
            if (own == mail)
                return true;
        // The user's own address counts even before the user's contact is stored.
        return SharingRoles::sameAddress(mail->address(), username);
    };

    bool enabled = true;
    // Each person once, in the order first met (a stable order for the menu). More than a menu can show
    // are not listed at all: the item then opens the dialog, where any of them can be named.
    QList<std::shared_ptr<Mail>> candidates;
    QSet<ManagedObjectID> met;
    bool tooMany = false;
    const auto addAll = [&](const QList<std::shared_ptr<Mail>>& people) {
        for (const auto& person : people) {
            if (tooMany)
                return;
            if (!person || met.contains(person->objectID()))
                continue;
            met.insert(person->objectID());
            candidates.append(person);
            tooMany = candidates.size() > kMostListed;
        }
    };
    for (const ManagedObjectPtr& record : documents) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
        if (!entry)
            continue;
        const QString resourceId = entry->resourceId();
        const bool kindAllowed = resourceId.startsWith(QLatin1String("document")) ||
                                 resourceId.startsWith(QLatin1String("spreadsheet")) ||
                                 resourceId.startsWith(QLatin1String("drawing"));
        if (!isOwnMail(entry->owner()) || !kindAllowed) {
            enabled = false;
            break;
        }
        addAll(entry->viewers());
        addAll(entry->commenters());
        addAll(entry->editors());
    }
    UserInterfaceItem::setEnabled(item, enabled);

    auto* action = qobject_cast<QAction*>(item);
    if (action && action->menu()) {
        QMenu* previous = action->menu();
        action->setMenu(nullptr);
        previous->deleteLater();
    }
    if (tooMany)
        candidates.clear();
    if (candidates.isEmpty()) {
        UserInterfaceItem::setTitle(item, StringTable::text(QStringLiteral("ChangeOwner")));
        return;
    }
    UserInterfaceItem::setTitle(item, StringTable::text(QStringLiteral("ChangeOwnerTo")));
    if (!action)
        return;
    auto* submenu = new QMenu(QString(), qobject_cast<QWidget*>(action->parent()));
    // An action outside any menu is the submenu's only holder: the submenu goes with it.
    if (!submenu->parent())
        QObject::connect(action, &QObject::destroyed, submenu, [submenu] { delete submenu; });
    for (const auto& candidate : std::as_const(candidates)) {
        QAction* entry = UserInterfaceItem::makeAction(personTitle(*candidate), Commands::changeOwnership,
                                                       submenu, 0, target);
        UserInterfaceItem::setRepresentedObject(entry, QVariant::fromValue(ManagedObjectPtr(candidate)));
        submenu->addAction(entry);
    }
    submenu->addSeparator();
    submenu->addAction(UserInterfaceItem::makeAction(StringTable::text(QStringLiteral("AddAnotherOwner")),
                                                     Commands::changeOwnership, submenu, 0, target));
    action->setMenu(submenu);
}

} // namespace tavrel
