#include "platform/ui/CommandRight.h"

#include "platform/ui/MessageNames.h"
#include "platform/ui/OnlineFlag.h"

#include <QHash>

namespace tavrel {

namespace {

CommandRight declared(CommandRight::Right right, CommandRight::Extent extent, bool onlineOnly)
{
    CommandRight made;
    made.right = right;
    made.extent = extent;
    made.onlineOnly = onlineOnly;
    return made;
}

} // namespace

CommandRight CommandRight::of(const QString& command)
{
    // Online only are the commands of the controls that change something at a click (the star, a
    // role switch, the visibility of a row, a remove button): drawn disabled while offline, they never
    // look usable and do nothing. The others say so when the request cannot go out.
    static const QHash<QString, CommandRight> declarations{
        {Commands::shareWith, declared(Share, SomeRecord, false)},
        {Commands::shareOneWith, declared(Share, SomeRecord, false)},
        {Commands::shareNonTracked, declared(Share, SomeRecord, false)},
        {Commands::addShares, declared(Share, SomeRecord, false)},
        {Commands::togglePermission, declared(Share, SomeRecord, true)},
        {Commands::getLinkToShare, declared(ChangeGeneralAccess, SomeRecord, false)},
        {Commands::toggleGenericPermission, declared(ChangeGeneralAccess, EveryRecord, true)},
        {Commands::changePrivacySettings, declared(ChangeGeneralAccess, SomeRecord, false)},
        {Commands::showSharingSettings, declared(ChangeSharingSettings, EveryRecord, false)},
        {Commands::changeOwnership, declared(ChangeOwner, EveryRecord, false)},
        {Commands::rename, declared(Rename, EveryRecord, false)},
        {Commands::toggleStarState, declared(None, SomeRecord, true)},
        {Commands::toggleStarStateOne, declared(None, SomeRecord, true)},
        {Commands::applyStarState, declared(None, SomeRecord, true)},
        // Taking someone's access away (or the link's) at a click: which rows allow it is the
        // responder's to say, as whose access it is decides.
        {Commands::removePermission, declared(None, SomeRecord, true)},
        {Commands::deleteShareForContact, declared(None, SomeRecord, true)},
    };
    return declarations.value(command);
}

bool CommandRight::isMetBy(QObject* responder, QObject* item) const
{
    if (!isDeclared())
        return true;
    auto* source = dynamic_cast<CommandRightsSource*>(responder);
    if (!source)
        return false;
    if (onlineOnly && !OnlineFlag::isOnline(source->onlineView()))
        return false;
    return right == None || source->grantsRight(*this, item);
}

} // namespace tavrel
