#pragma once

#include <QString>

class QObject;
class QWidget;

namespace tavrel {

// What a command that sends a change of a document needs before anything may offer it: a right of the
// user over the records it acts on (the rights of DocumentRights, which the service checks alike) and,
// for a command that sends at once, a connection. It is declared once, with the command's name (of()),
// never with a class that answers it: CommandTable::validate checks it before the table's guards and
// the entry's validator, so that no responder, and no subclass naming the command again, offers a
// change that the service would refuse or that cannot go out.
class CommandRight
{
public:
    enum Right {
        None,
        // Give people access and change their roles.
        Share,
        // Change the access by link or by domain.
        ChangeGeneralAccess,
        // Decide whether writers may share (owner only).
        ChangeSharingSettings,
        ChangeOwner,
        Rename,
    };
    // Over several records: the command acts on those that allow it, so some must; or it acts on all
    // of them alike, so every one must.
    enum Extent { SomeRecord, EveryRecord };

    Right right = None;
    Extent extent = SomeRecord;
    bool onlineOnly = false;

    bool isDeclared() const { return right != None || onlineOnly; }

    // The declaration of the command; nothing for a command that sends no change of a document.
    static CommandRight of(const QString& command);

    // Whether the responder may offer the item's command now: a responder answering a command that
    // declares something must be a CommandRightsSource, which holds the records; any other never may.
    bool isMetBy(QObject* responder, QObject* item) const;
};

// A responder that answers commands declaring a right: it knows the records an item's command acts on
// (the selection, the row a menu or a row's control was used on, its one record) and the view whose
// online flag (OnlineFlag) its commands follow.
class CommandRightsSource
{
public:
    virtual ~CommandRightsSource() = default;
    // Whether the records the item's command would act on give the user the right: some or every one
    // of them, as the declaration says.
    virtual bool grantsRight(const CommandRight& declared, QObject* item) = 0;
    virtual const QWidget* onlineView() = 0;
};

} // namespace tavrel
