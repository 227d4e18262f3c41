#pragma once

#include "pipeline/ActionRequest.h"
#include "platform/store/ManagedObject.h"

#include <QVariantList>
#include <optional>

namespace tavrel {

// The contact manager's actions as requesters ask for them: one function per action, which names the
// action and fills its parameters from the keys its handler declares (see DocumentActions).
class ContactActions
{
public:
    using Progress = ActionRequest::Progress;

    static inline const QString kCreateMail = QStringLiteral("CreateMail");
    static inline const QString kUpdateMails = QStringLiteral("UpdateMails");
    static inline const QString kCreateGroup = QStringLiteral("CreateGroup");
    static inline const QString kGetAvatar = QStringLiteral("GetAvatar");
    // The group's name: no handler of the group exists yet to declare it.
    static inline const QString kGroupTitleKey = QStringLiteral("title");

    // A new address book entry; an empty address or label is left out.
    static ActionRequest createMail(const Progress& progress, const QString& address, const QString& label,
                                    bool favorite);

    // What an update changes on every one of the mails; what is not set stays as it is.
    struct MailChange
    {
        std::optional<QString> address;
        std::optional<QString> label;
        std::optional<bool> favorite;
        std::optional<bool> visible;

        // A change of the favourite mark, or of the visibility, alone.
        static MailChange ofFavorite(bool favorite);
        static MailChange ofVisible(bool visible);
    };
    static ActionRequest updateMails(const Progress& progress, const QVariantList& mails,
                                     const MailChange& change);

    static ActionRequest createGroup(const Progress& progress, const QString& title);
    // The contact's photo, into the photo cache.
    static ActionRequest getAvatar(const Progress& progress, const ManagedObjectPtr& contact);
};

} // namespace tavrel
