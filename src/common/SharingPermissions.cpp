/*
 * Turns role codes, general-access types and privacy indexes into the keys, icon names and
 * permissions the sharing views show or send, and folds a person's roles over several items into
 * one code. Most functions are pure mappings over the constants below, so the views agree by
 * asking here. readItems fetches the records' relationships in batches; shareableItems runs it
 * first when there is more than one item, so the per-item rights checks then read loaded data. The
 * anonymous helpers hold state shared by several functions: the type and role strings, the link
 * test, the denial banner and the RoleFlags behind roleOverItems and roleFlagsText.
 */
#include "common/SharingPermissions.h"

#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GDataMail.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/runtime/Invocation.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipReads.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionError.h"
#include "window/TQNotificationController.h"

#include <QSet>
#include <QWidget>

namespace tavrel {

namespace {

// Compared exactly, case and all, against a permission's type() and role(); "default" marks public
// access and "domain" access within the domain.
const QString kDefault = QStringLiteral("default");
const QString kDomain = QStringLiteral("domain");
const QString kReader = QStringLiteral("reader");
const QString kCommenter = QStringLiteral("commenter");
const QString kWriter = QStringLiteral("writer");

// hasLink() answers a QVariant, and toBool makes an unset value count as no link.
bool hasLinkOf(const IGeneralACLPermission& permission)
{
    return permission.hasLink().toBool();
}

// Both denial messages go through the shared notification controller, with the localised
// "RequestRightsAction" text as the banner's action.
void showDenied(const char* messageKey)
{
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->setMessage(StringTable::text(QLatin1String(messageKey)), QString(),
                       StringTable::text(QStringLiteral("RequestRightsAction")));
    banner->showNotification();
}

} // namespace

// Commenter is -1, so code -1 gives 1; Owner (2), OtherAccess (4) and any unknown code fall
// through to 2, as Writer does.
int SharingPermissions::aclRoleForRoleCode(int code)
{
    if (code == Reader)
        return 0;
    if (code == Commenter)
        return 1;
    return 2;
}

QString SharingPermissions::generalRoleForRoleCode(int code)
{
    if (code == Reader)
        return kReader;
    if (code == Commenter)
        return kCommenter;
    return kWriter;
}

// The comparison is exact: "Writer" or "owner" give no code.
std::optional<int> SharingPermissions::roleCodeForGeneralRole(const QString& role)
{
    if (role == kWriter)
        return Writer;
    if (role == kCommenter)
        return Commenter;
    if (role == kReader)
        return Reader;
    return std::nullopt;
}

// The order decides overlaps: an address listed as both editor and viewer reports Writer, and
// viewer beats commenter.
std::optional<int> SharingPermissions::roleCodeForPerson(const FileEntryAbstract& item,
                                                         const QString& address)
{
    if (SharingRoles::isEditor(item, address))
        return Writer;
    if (SharingRoles::isViewer(item, address))
        return Reader;
    if (SharingRoles::isCommenter(item, address))
        return Commenter;
    return std::nullopt;
}

QString SharingPermissions::roleName(int code)
{
    if (code == Reader)
        return QStringLiteral("Viewer");
    if (code == Commenter)
        return QStringLiteral("Commenter");
    return QStringLiteral("Editor");
}

// Reader has no case of its own and shares "CanView" with every unknown code.
QString SharingPermissions::tooltipKeyForRoleCode(int code)
{
    switch (code) {
    case Commenter:
        return QStringLiteral("CanComment");
    case Writer:
        return QStringLiteral("CanEdit");
    case Owner:
        return QStringLiteral("SortOwner");
    case OtherAccess:
        return QStringLiteral("OtherAccess");
    default:
        return QStringLiteral("CanView");
    }
}

// OtherAccess has no image case, so its row shows the viewer icon.
QString SharingPermissions::regularImageForRoleCode(int code)
{
    switch (code) {
    case Commenter:
        return QStringLiteral("icon-comment-regular");
    case Writer:
        return QStringLiteral("icon-edit-regular");
    case Owner:
        return QStringLiteral("icon-owner-regular");
    default:
        return QStringLiteral("icon-viewer-regular");
    }
}

// Derived by renaming: "icon-edit-regular" becomes "icon-edit-active"; the mode images use
// underscores, hence "_regular" below.
QString SharingPermissions::activeImageForRoleCode(int code)
{
    QString name = regularImageForRoleCode(code);
    return name.replace(QStringLiteral("-regular"), QStringLiteral("-active"));
}

// Precedence is owner, then editor, then commenter; with all three flags false the row is a
// reader's.
int SharingPermissions::rowIconRole(bool isOwner, bool isEditor, bool isCommenter)
{
    if (isOwner)
        return Owner;
    if (isEditor)
        return Writer;
    if (isCommenter)
        return Commenter;
    return Reader;
}

int SharingPermissions::linkRowIconRole(const QString& generalRole)
{
    if (generalRole == kWriter)
        return Writer;
    if (generalRole == kCommenter)
        return Commenter;
    return Reader;
}

// Any type other than "default", unknown ones included, takes the domain keys, unlike
// popoverTitleKey and privacyIndex, which check "domain" exactly.
QString SharingPermissions::modeKey(const IGeneralACLPermission& permission)
{
    const bool link = hasLinkOf(permission);
    if (permission.type() == kDefault)
        return link ? QStringLiteral("AnyoneWithLink") : QStringLiteral("PublicOnWeb");
    return link ? QStringLiteral("DomainWithLink") : QStringLiteral("AnyoneOnDomain");
}

QString SharingPermissions::regularImageForMode(const IGeneralACLPermission& permission)
{
    const bool link = hasLinkOf(permission);
    if (permission.type() == kDefault)
        return link ? QStringLiteral("icon_link_regular") : QStringLiteral("icon_public_regular");
    return link ? QStringLiteral("icon_domain_link_regular") : QStringLiteral("icon_domain_regular");
}

QString SharingPermissions::activeImageForMode(const IGeneralACLPermission& permission)
{
    QString name = regularImageForMode(permission);
    return name.replace(QStringLiteral("_regular"), QStringLiteral("_active"));
}

std::optional<QString> SharingPermissions::popoverTitleKey(const IGeneralACLPermission& permission)
{
    const bool link = hasLinkOf(permission);
    if (permission.type() == kDefault)
        return link ? QStringLiteral("DefaultACLWithLink") : QStringLiteral("DefaultACL");
    if (permission.type() == kDomain)
        return link ? QStringLiteral("DomainACLWithLink") : QStringLiteral("DomainACL");
    return std::nullopt;
}

// An item without a general permission passes nullptr and so reads as private, 0.
int SharingPermissions::privacyIndex(const FileEntryAbstract& item)
{
    const auto permission = item.generalACL();
    return privacyIndex(permission.get());
}

// Example: type "domain" with a link gives 3; type "default" without one gives 2; any other type
// gives 0.
int SharingPermissions::privacyIndex(const IGeneralACLPermission* permission)
{
    if (!permission)
        return 0;
    const bool link = hasLinkOf(*permission);
    if (permission->type() == kDefault)
        return link ? 1 : 2;
    if (permission->type() == kDomain)
        return link ? 3 : 4;
    return 0;
}

// The inverse of privacyIndex: index 3 gives type "domain" with a link, 2 gives "default" without
// one. Index 5 returns nullptr just as 0 does, and the role is always "reader", whatever the
// current permission grants.
std::shared_ptr<GeneralACLPermissionAdapter>
SharingPermissions::generalPermissionForPrivacyIndex(int index, const QString& username,
                                                     const IGeneralACLPermission* current)
{
    if (index <= 0 || index > 4)
        return nullptr;
    auto permission = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(username);
    permission->setRole(kReader);
    permission->setType(index <= 2 ? kDefault : kDomain);
    permission->setHasLink(index == 1 || index == 3);
    if (current)
        permission->setXml(current->xml());
    return permission;
}

// False only when the user owns the item and the account lacks domain permissions; for items the
// user does not own the domain entries are always offered.
bool SharingPermissions::offersDomainEntries(const FileEntryAbstract& item, const QString& username)
{
    return !(SharingRoles::isOwner(item, username) && !GDataMail::accountSupportsDomainPermissions(username));
}

bool SharingPermissions::mayChangeVisibility(const FileEntryAbstract& item, const QString& username)
{
    return DocumentRights::of(item, username).mayChangeGeneralAccess();
}

// Items without a record or a context are skipped; the context used is that of the last item that
// has one. Order matters: the items themselves are fired first, then their to-many lists are read,
// and only then are the IDs of the linked records known to fire them in one call.
void SharingPermissions::readItems(const Items& items, bool people)
{
    ManagedObjectContext* context = nullptr;
    QList<ManagedObjectID> ids;
    QList<ManagedObjectPtr> records;
    ids.reserve(items.size());
    records.reserve(items.size());
    for (const auto& item : items) {
        if (!item || !item->managedObjectContext())
            continue;
        context = item->managedObjectContext();
        ids.append(item->objectID());
        records.append(item);
    }
    if (!context)
        return;
    // Editors and the owner are always read because the rights checks need them; `people` adds
    // what the detail rows show.
    QStringList lists{QStringLiteral("editors")};
    QStringList links{QStringLiteral("owner")};
    if (people) {
        lists << QStringLiteral("viewers") << QStringLiteral("commenters") << QStringLiteral("others");
        links << QStringLiteral("generalACL");
    }
    context->fireFaults(ids);
    for (const QString& key : std::as_const(lists))
        RelationshipReads::read(*context, records, key);
    QList<ManagedObjectID> named;
    // Gathers the targets of every to-one link and every to-many list into one list, so the linked
    // records load in a single fireFaults call.
    for (const ManagedObjectPtr& record : std::as_const(records)) {
        for (const QString& key : std::as_const(links))
            if (const ManagedObjectPtr linked = record->toOne(key))
                named.append(linked->objectID());
        for (const QString& key : std::as_const(lists))
            named += record->toManyIDs(key);
    }
    context->fireFaults(named);
}

SharingPermissions::Items SharingPermissions::shareableItems(const Items& items, const QString& username)
{
    // A single item is not prefetched; its rights read it as needed.
    if (items.size() > 1)
        readItems(items);
    Items permitted;
    for (const auto& item : items)
        if (DocumentRights::of(item, username).mayShare())
            permitted.append(item);
    return permitted;
}

void SharingPermissions::showVisibilityDenied()
{
    showDenied("ChangeVisibilityDeniedMessage");
}

void SharingPermissions::showShareDenied()
{
    showDenied("ShareDeniedMessage");
}

namespace {

struct RoleFlags
{
    bool owner = false;
    bool editor = false;
    bool viewer = false;
    bool none = false;
};

// Each flag is ORed over the items. `none` turns on for any item where the address is neither
// owner, editor nor viewer, so a commenter counts as none here.
RoleFlags roleFlags(const SharingPermissions::Items& items, const QString& address)
{
    RoleFlags flags;
    for (const auto& item : items) {
        if (!item)
            continue;
        const bool owner = SharingRoles::isOwner(*item, address);
        const bool editor = SharingRoles::isEditor(*item, address);
        const bool viewer = SharingRoles::isViewer(*item, address);
        flags.owner = flags.owner || owner;
        flags.editor = flags.editor || editor;
        flags.viewer = flags.viewer || viewer;
        flags.none = flags.none || !(owner || editor || viewer);
    }
    return flags;
}

QChar mark(bool flag)
{
    return flag ? QLatin1Char('+') : QLatin1Char('-');
}

} // namespace

// Example: editor of one item and viewer of another sets both flags and gives kMixed (-1), the
// same value as Commenter.
int SharingPermissions::roleOverItems(const Items& items, const QString& address)
{
    const RoleFlags flags = roleFlags(items, address);
    if (flags.editor && !flags.viewer && !flags.owner && !flags.none)
        return Writer;
    if (flags.viewer && !flags.editor && !flags.owner && !flags.none)
        return Reader;
    return kMixed;
}

QString SharingPermissions::roleFlagsText(const Items& items, const QString& address)
{
    const RoleFlags flags = roleFlags(items, address);
    return QStringLiteral("[O:%1 E:%2 V:%3 N:%4]")
        .arg(mark(flags.owner), mark(flags.editor), mark(flags.viewer), mark(flags.none));
}

// Owners are collected lower-cased, so "Ann@x" and "ann@x" count as one. Example: owners a@x and
// b@x with address a@x give kOneOfOwners (3); items without an owner address are ignored.
int SharingPermissions::ownershipOverItems(const Items& items, const QString& address)
{
    if (address.isEmpty())
        return 0;
    QSet<QString> owners;
    bool ownsOne = false;
    for (const auto& item : items) {
        const auto owner = item ? item->owner() : nullptr;
        if (!owner || owner->address().isEmpty())
            continue;
        owners.insert(owner->address().toLower());
        ownsOne = ownsOne || SharingRoles::sameAddress(owner->address(), address);
    }
    if (owners.isEmpty())
        return 0;
    if (!ownsOne)
        return kOwnsNone;
    return owners.size() == 1 ? kSoleOwner : kOneOfOwners;
}

QString SharingPermissions::ownershipTitle(int ownership)
{
    if (ownership == kSoleOwner)
        return StringTable::text(QStringLiteral("OWNER"));
    if (ownership == kOneOfOwners)
        return StringTable::text(QStringLiteral("VARIES"));
    return QString(QStringLiteral(""));
}

// An item without a general permission makes the result Writer when no other item grants writer or
// reader, else mixed. Roles other than "writer" and "reader" set neither flag.
int SharingPermissions::generalRoleOverItems(const Items& items)
{
    bool general = false;
    bool writer = false;
    bool reader = false;
    for (const auto& item : items) {
        const auto permission = item ? item->generalACL() : nullptr;
        if (!permission) {
            general = true;
            continue;
        }
        writer = writer || permission->role() == kWriter;
        reader = reader || permission->role() == kReader;
    }
    if (general)
        return (writer || reader) ? kMixed : Writer;
    if (reader && writer)
        return kMixed;
    return reader ? Reader : Writer;
}

QString SharingPermissions::username()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

// The error is taken from the invocation's argument at index 3 and handed to ActionError, which
// raises the banner.
std::shared_ptr<Invocation> SharingPermissions::bannerCallback()
{
    return Invocation::invocationWithFunction(QString(), [](Invocation& invocation) {
        ActionError::processActionError(ActionError::errorFromValue(invocation.argument(3)));
        return QVariant();
    });
}

// The pointer's numeric value makes the suffix: verb "share" and an object at address 0x10 give
// "share_16".
QString SharingPermissions::statusIdentifier(const QString& verb, const void* object)
{
    return QStringLiteral("%1_%2").arg(verb).arg(quint64(quintptr(object)));
}

QVariantList SharingPermissions::recordValues(const Items& items)
{
    QVariantList values;
    for (const auto& item : items)
        values.append(recordValue(item));
    return values;
}

// Upcast to ManagedObject so the QVariant holds the type the actions read records as.
QVariant SharingPermissions::recordValue(const std::shared_ptr<FileEntryAbstract>& item)
{
    return QVariant::fromValue(std::static_pointer_cast<ManagedObject>(item));
}

// dynamic_pointer_cast drops records that are not file entries, keeping the rest in order.
SharingPermissions::Items SharingPermissions::entriesOf(const QList<ManagedObjectPtr>& records)
{
    Items entries;
    for (const ManagedObjectPtr& record : records)
        if (auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record))
            entries.append(entry);
    return entries;
}

} // namespace tavrel
