/*
 * Decides which of four quick-share modes a selection gets from the current user's roles on its
 * records. flagsFor walks the selection once and ORs each record's role facts into one Flags
 * value. modeFor maps those flags to a Mode, and decide chains the two, optionally handing the
 * flags back for logging. isPermitted and permittedOnly filter records by the document rights'
 * mayShare answer, apart from the role flags.
 */
#include "lists/QuickShareDecision.h"

#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/SharingRoles.h"

namespace tavrel {

namespace {

// One character per flag for logLine, e.g. an owner-only selection logs "O:+ E:- E+:- V:- N:-";
// the shared flag is not logged.
QChar mark(bool flag)
{
    return flag ? QLatin1Char('+') : QLatin1Char('-');
}

} // namespace

QString QuickShareDecision::Flags::logLine() const
{
    return QStringLiteral("O:%1 E:%2 E+:%3 V:%4 N:%5")
        .arg(mark(owner), mark(editor), mark(editorInvites), mark(viewer), mark(none));
}

QuickShareDecision::Flags QuickShareDecision::flagsFor(const QList<ManagedObjectPtr>& selection,
                                                       const QString& me)
{
    Flags flags;
    for (const ManagedObjectPtr& record : selection) {
        const auto* entry = dynamic_cast<const FileEntryAbstract*>(record.get());
        if (!entry) {
            // Nothing the user could have a role on.
            flags.none = true;
            continue;
        }
        const bool owner = SharingRoles::isOwner(*entry, me);
        const bool viewer = SharingRoles::isViewer(*entry, me);
        const bool editing = SharingRoles::isEditor(*entry, me);
        // An editor on a document whose writers may invite counts as an inviting editor instead of
        // a plain editor, so for one record editor and invites are never both set.
        const bool invites = editing && entry->writersCanInvite();
        const bool editor = editing && !invites;
        flags.owner = flags.owner || owner;
        flags.shared = flags.shared || SharingRoles::isSharedWithPeople(*entry);
        flags.viewer = flags.viewer || viewer;
        flags.editorInvites = flags.editorInvites || invites;
        flags.editor = flags.editor || editor;
        // A record on which the user holds none of the four roles sets none, whatever roles other
        // records of the selection give.
        flags.none = flags.none || !(owner || viewer || editor || invites);
    }
    return flags;
}

QuickShareDecision::Mode QuickShareDecision::modeFor(const Flags& flags)
{
    // Checked first: without an owned document or an inviting editor anywhere, the selection is
    // read-only even when none is set, e.g. two documents the user only views.
    if (!flags.owner && !flags.editorInvites)
        return Mode::ReadOnly;
    // Only when every record has the user as owner and no other role, and none is shared with
    // people yet.
    if (flags.owner && !flags.shared && !flags.editor && !flags.viewer && !flags.editorInvites && !flags.none)
        return Mode::ShareWith;
    // Here the user may share some record; when every record gave some role, the share list shows
    // them all.
    if (!flags.none)
        return Mode::ShareList;
    // Shareable records mixed with role-less ones, e.g. one owned document and one record that is
    // not a file entry.
    return Mode::AskToDrop;
}

QuickShareDecision::Mode QuickShareDecision::decide(const QList<ManagedObjectPtr>& selection,
                                                    const QString& me, Flags* flags)
{
    const Flags found = flagsFor(selection, me);
    if (flags)
        *flags = found;
    return modeFor(found);
}

QString QuickShareDecision::modeLogLine(Mode mode)
{
    static const char letters[] = {'A', 'B', 'C', 'D'};
    // The letter is picked from the four-letter table by the mode's integer value.
    return QStringLiteral("Quick Share Dialog: Mode %1 detected").arg(QLatin1Char(letters[int(mode)]));
}

bool QuickShareDecision::isPermitted(const ManagedObjectPtr& record, const QString& me)
{
    const auto* entry = dynamic_cast<const FileEntryAbstract*>(record.get());
    // A record that is not a file entry is never permitted.
    return entry && DocumentRights::of(*entry, me).mayShare();
}

QList<ManagedObjectPtr> QuickShareDecision::permittedOnly(const QList<ManagedObjectPtr>& selection,
                                                          const QString& me)
{
    QList<ManagedObjectPtr> kept;
    for (const ManagedObjectPtr& record : selection)
        if (isPermitted(record, me))
            kept.append(record);
    return kept;
}

} // namespace tavrel
