#pragma once

#include "actions/DocumentManagerHandler.h"
#include "platform/system/DesktopApplications.h"

#include <QUrl>

namespace tavrel {

class File;

// "OpenDocument": opens a document on this machine. Its copy comes from "GetFile" (the cache or a
// download), which runs inside this request on its own thread, so that opens never wait for queue slots
// their own downloads need. The copy goes into a private folder (or the copy already watched for this
// version is reused), the file monitor watches it so that saves come back as revisions, it is made
// read-only unless the user may edit the document, and it is opened with "applicationURL" (a .desktop
// file or a program) or the default application of its type. The requester receives the copy's URL.
class dmhOpenDocument : public DocumentManagerHandler
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
    QString handlerOperationClass() const override;

    // The download's answer.
    void openFileCallbackWithDict(const QVariant& dictionary, const QVariant& error);

    // Whether the user (the session's address) may edit: the owner or an editor, whole addresses
    // compared without regard to letter case.
    static bool userMayEdit(const File& record, const QString& username);
    void updatePermissionForFileAtURL(const QUrl& url, const File& record) const;
    static void setReadPermissionForFileAtURL(const QUrl& url);
    static void setWritePermissionForFileAtURL(const QUrl& url);
    static bool openFileAtURL(const QUrl& url, const QUrl& applicationURL,
                              DesktopApplications::OpenFailure* failure = nullptr,
                              const DesktopApplications::LateFailure& late = {});
    // What the requester is told when the copy could not be opened, at once or late (the desktop's
    // opener answers when it ends): an error of kErrorDomain, since the copy is there and trying again
    // opens nothing, while another application chosen for it may.
    static Error openError(const QString& fileName, const DesktopApplications::OpenFailure& failure);
    static inline const QString kErrorDomain = QStringLiteral("OpenDocument");
    static constexpr qint64 kNoApplicationErrorCode = 1; // nothing here opens the document's kind
    static constexpr qint64 kNotOpenedErrorCode = 2;     // the application did not open it
    static constexpr qint64 kNoTerminalErrorCode = 3;    // it runs in a terminal, and there is none

private:
    InvocationPtr m_invocation;
};

} // namespace tavrel
