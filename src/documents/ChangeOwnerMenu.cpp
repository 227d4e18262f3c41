/*
 * Sets up the change-owner item of the row menus. The first setup reads all the given documents
 * and decides itself whether the item is enabled. The second takes that answer from its caller and
 * draws documents from a callback until there are too many people. Both gather people into
 * Candidates: viewers, commenters, then editors, each person once by object ID and only up to a
 * cap. fill then gives the item its title and a new submenu.
 */
#include "documents/ChangeOwnerMenu.h"

#include "model/Contact.h"
#include "model/DocumentFacts.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/ui/MenuTitles.h"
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
    return name.isEmpty() || name.compare(address, Qt::CaseInsensitive) == 0
               ? address
               : QStringLiteral("%1 <%2>").arg(name, address);
}

} // namespace

namespace {

// The people who could become the owner, each once in the order first met; more than a menu can show
// are not listed at all: the item then opens the dialog, where any of them can be named.
class Candidates
{
public:
    // In this order, a person with several roles keeps the place of the first list that names
    // them.
    void addPeopleOf(const FileEntryAbstract& document)
    {
        addAll(document.viewers());
        addAll(document.commenters());
        addAll(document.editors());
    }
    bool tooMany() const { return m_tooMany; }
    QList<std::shared_ptr<Mail>> listed() const
    {
        // Past the cap the list is empty, so fill builds no submenu.
        return m_tooMany ? QList<std::shared_ptr<Mail>>() : m_people;
    }

private:
    void addAll(const QList<std::shared_ptr<Mail>>& people)
    {
        for (const auto& person : people) {
            // Once over the cap, nothing more is added, not even from the lists that follow.
            if (m_tooMany)
                return;
            if (!person || m_met.contains(person->objectID()))
                continue;
            m_met.insert(person->objectID());
            m_people.append(person);
            // Turns true only when the count goes past kMostListed: 40 people are still listed,
            // and the 41st sets it.
            m_tooMany = m_people.size() > ChangeOwnerMenu::kMostListed;
        }
    }

    QList<std::shared_ptr<Mail>> m_people;
    QSet<ManagedObjectID> m_met;
    bool m_tooMany = false;
};

// Declared here so both setups can call it; the definition follows them.
void fill(QObject* item, bool enabled, const QList<std::shared_ptr<Mail>>& candidates, QObject* target);

} // namespace

void ChangeOwnerMenu::setup(QObject* item, const QList<ManagedObjectPtr>& documents,
                            ManagedObjectContext* context, QObject* target)
{
    // With no session the username is empty, and no contact is found for it.
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    const QString username = session ? session->username() : QString();
    const auto contact = Contact::contactWithAddress(username, context);
    const QList<std::shared_ptr<Mail>> ownMails = contact ? contact->mails() : QList<std::shared_ptr<Mail>>();
    // A mail is the user's own when it is the very object of one of the contact's mails, or has
    // the same address as the user.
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
    Candidates candidates;
    // Records that are not file entries are skipped. The first document the user does not own, or
    // whose owner may not change, disables the item and stops the loop, but the people gathered so
    // far are still passed on.
    for (const ManagedObjectPtr& record : documents) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
        if (!entry)
            continue;
        if (!isOwnMail(entry->owner()) || !DocumentFacts::ownerMayChange(entry->resourceId())) {
            enabled = false;
            break;
        }
        candidates.addPeopleOf(*entry);
    }
    fill(item, enabled, candidates.listed(), target);
}

void ChangeOwnerMenu::setup(QObject* item, bool enabled, const std::function<ManagedObjectPtr()>& next,
                            QObject* target)
{
    Candidates candidates;
    // Stops at the cap or when next returns null, so documents past the cap are never read.
    while (!candidates.tooMany()) {
        const ManagedObjectPtr record = next();
        if (!record)
            break;
        if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record))
            candidates.addPeopleOf(*entry);
    }
    fill(item, enabled, candidates.listed(), target);
}

namespace {

void fill(QObject* item, bool enabled, const QList<std::shared_ptr<Mail>>& candidates, QObject* target)
{
    UserInterfaceItem::setEnabled(item, enabled);

    // Only an action can carry a submenu; any other item gets only its enabled state and title.
    auto* action = qobject_cast<QAction*>(item);
    // The old submenu is detached first and deleted after the current event, so the action never
    // points at a deleted menu.
    if (action && action->menu()) {
        QMenu* previous = action->menu();
        action->setMenu(nullptr);
        previous->deleteLater();
    }
    // No candidates (none at all, or too many): the plain title and no submenu.
    if (candidates.isEmpty()) {
        UserInterfaceItem::setTitle(item, StringTable::text(QStringLiteral("ChangeOwner")));
        return;
    }
    UserInterfaceItem::setTitle(item, StringTable::text(QStringLiteral("ChangeOwnerTo")));
    if (!action)
        return;
    // Parented to the action's widget, if it has one.
    auto* submenu = new QMenu(QString(), qobject_cast<QWidget*>(action->parent()));
    // An action outside any menu is the submenu's only holder: the submenu goes with it.
    if (!submenu->parent())
        QObject::connect(action, &QObject::destroyed, submenu, [submenu] { delete submenu; });
    for (const auto& candidate : std::as_const(candidates)) {
        QAction* entry =
            UserInterfaceItem::makeAction(QString(), Commands::changeOwnership, submenu, 0, target);
        MenuTitles::setTitle(entry, personTitle(*candidate), submenu);
        // Each entry carries its candidate; the closing "AddAnotherOwner" entry carries none.
        UserInterfaceItem::setRepresentedObject(entry, QVariant::fromValue(ManagedObjectPtr(candidate)));
        submenu->addAction(entry);
    }
    submenu->addSeparator();
    submenu->addAction(UserInterfaceItem::makeAction(StringTable::text(QStringLiteral("AddAnotherOwner")),
                                                     Commands::changeOwnership, submenu, 0, target));
    action->setMenu(submenu);
}

} // namespace

} // namespace tavrel
