#pragma once

#include "documents/TQAllItemsCommands.h"
#include "platform/runtime/Invocation.h"

namespace tavrel {

class TQContactSharedFilesController3;

// The commands of a person's shared-files list: the document list's, except that removing acts on the
// person's access (never the trash), plus sharing with people, by link and in the sharing settings,
// and stopping sharing with the person. A document the person owns keeps the person: no request
// removes an owner.
class TQContactSharedFilesCommands : public TQAllItemsCommands
{
    Q_OBJECT
public:
    explicit TQContactSharedFilesCommands(TQContactSharedFilesController3* list);
    ~TQContactSharedFilesCommands() override;

    // The row selected last (the table's current row when selected), -1 when none.
    int selectedRow() const;

    // The document list's commands, with the person's access in place of the trash.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

    // The person loses access to the selected row's document.
    void deleteEntity(QObject* sender) override;
    // The person loses access to the selected documents that are not the person's own.
    void unshare(QObject* sender);
    // The stop-sharing button of a row: that row becomes the selection, then deleteEntity.
    void stopSharingOne(QObject* sender);
    // The share-with dialog for the selection.
    void shareWith(QObject* sender);
    // The links of the selected documents the user may share, to the clipboard; documents without a
    // link get one first.
    void getLinkToShare(QObject* sender);
    void shareLinkWithForSelection(const QList<ManagedObjectPtr>& records);
    void showSharingSettings(QObject* sender);
    // A refused change says so in the banner.
    void toggleGenericPermission(QObject* sender) override;

    // `leaving`: the records (their ids) whose rows showed removed while the request was on its way.
    void deleteDidFinishWithResult(const QVariant& result, const QVariant& error, const QVariant& leaving);
    // The links of the answered documents that have one go to the clipboard.
    void generalPermissionDidFinishWithResult(const QVariant& result, const QVariant& error) override;

private:
    void showDenied(const char* messageKey, const QString& action);
    // The records' rows show removed from now until the answer to the request that takes the person's
    // access to them away (deleteDidFinishWithResult, the callback answered): a second click or Delete
    // finds nothing there to send again.
    InvocationPtr leavingUntilAnswered(const QList<ManagedObjectPtr>& records);
    // Copies the links and announces them; false when there are none.
    static bool copyLinks(const QList<ManagedObjectPtr>& records);

    TQContactSharedFilesController3* m_contactList;
};

} // namespace tavrel
