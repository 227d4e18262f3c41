/*
 * Opens a document in a desktop application. The request first starts the document manager's
 * "GetFile" operation on this thread, and that operation's answer resumes the original invocation,
 * which was carried inside its own parameters. The answer step then finds or makes a monitored
 * local copy, sets the copy's write permission from the user's edit rights, and hands it to the
 * desktop opener. Each failing stage becomes an error in this handler's domain with a localized
 * description. m_invocation holds the requester only while the download runs.
 */
#include "actions/dmhOpenDocument.h"

#include "actions/DocumentManager.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "pipeline/ActionRequest.h"
#include "pipeline/TQBackgroundHandlerOperation.h"
#include "pipeline/TQOperation.h"
#include "pipeline/TQSessionProtocol.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/system/DesktopApplications.h"
#include "platform/system/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhOpenDocument)

namespace {

// Empty addresses never match, so an owner or editor without an address grants nothing to an empty
// user name.
bool sameAddress(const QString& a, const QString& b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void dmhOpenDocument::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto record = TransferSupport::recordOf<File>(parameters.value(TransferKeys::kDocumentEntity));
    // The session's document manager is preferred; without a session, the handler's own manager is
    // used.
    VUvodozuManager* documents = session() ? session()->documentManager() : manager();
    if (!record || !documents) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    // Kept so that openFileCallbackWithDict can still answer the requester when the download hands
    // back no invocation.
    m_invocation = invocation;
    QVariantMap request = TransferSupport::stepArguments(parameters);
    // The original invocation travels inside the download's parameters and comes back in its
    // answer dictionary; that is how the callback resumes it.
    request.insert(TransferKeys::kOpenDocumentInvocation, QVariant::fromValue(invocation));
    const InvocationPtr answer =
        Invocation::invocationForMethod(this, &dmhOpenDocument::openFileCallbackWithDict);
    const std::shared_ptr<TQOperation> download =
        documents->operationByActionName(QStringLiteral("GetFile"), answer, request);
    // A null operation means nothing can download, so the requester gets an unexpected error and
    // nothing starts.
    if (!download) {
        callExternalInvocation(invocation, QVariant(),
                               VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("No download")));
        return;
    }
    // The download runs here, on this request's thread, and answers here when it ends.
    download->setOriginThread(nullptr);
    download->start();
    // Answered by now; the handler no longer holds its own chain.
    m_invocation.reset();
}

void dmhOpenDocument::openFileCallbackWithDict(const QVariant& dictionary, const QVariant& error)
{
    QVariantMap answer = dictionary.toMap();
    InvocationPtr invocation = answer.value(TransferKeys::kOpenDocumentInvocation).value<InvocationPtr>();
    // The invocation must not hold itself among its arguments, or it is never freed.
    answer.remove(TransferKeys::kOpenDocumentInvocation);
    // A dictionary that is empty once the invocation is removed means the download gave back
    // nothing usable. Its error is forwarded, or a generic one when it passed none.
    if (!invocation || answer.isEmpty()) {
        // The download failed and gave back no dictionary: the requester gets its error.
        callExternalInvocation(m_invocation, QVariant(),
                               TransferSupport::isError(error)
                                   ? TransferSupport::errorOf(error)
                                   : VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("No copy")));
        return;
    }
    // The answer, now free of the invocation, is set as argument 4, and the resumed invocation
    // runs.
    invocation->setArgument(4, answer);
    invocation->invoke();
}

QVariantMap dmhOpenDocument::defaultCallbackForParams(const QVariantMap& result)
{
    QVariantMap answer = result;
    answer.remove(TransferKeys::kOpenDocumentInvocation);
    // On a failed download the error stays and the feed is cleared, so no local file is opened.
    if (TransferSupport::isError(result.value(kErrorKey))) {
        answer.insert(kFeedKey, QVariant());
        return answer;
    }
    const auto record = TransferSupport::recordOf<File>(result.value(TransferKeys::kDocumentEntity));
    auto* documents = session() ? qobject_cast<DocumentManager*>(session()->documentManager()) : nullptr;
    FileMonitor* monitor = documents ? documents->fileMonitor() : nullptr;
    const QUrl downloaded = result.value(TransferKeys::kFileURL).toUrl();
    // A monitored copy that still exists on disk is reused. Otherwise the download is copied to a
    // fresh unique path, and that path is registered with the monitor for this record when a
    // monitor exists.
    QUrl copy = record && monitor ? monitor->URLMonitoredFileForFileEntity(*record) : QUrl();
    if (copy.isEmpty() || !QFileInfo::exists(copy.toLocalFile())) {
        copy = TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(downloaded);
        if (copy.isEmpty()) {
            answer.insert(kFeedKey, QVariant());
            answer.insert(kErrorKey,
                          QVariant::fromValue(TransferSupport::copyFailedError(downloaded.fileName())));
            return answer;
        }
        if (monitor)
            monitor->addFileToMonitorAtPath(copy.toLocalFile(), record);
    }
    // Permissions are set on every open, including a reused copy, so rights gained or lost since
    // the last open take effect.
    if (record)
        updatePermissionForFileAtURL(copy, *record);
    // The desktop's opener tells on the main thread, when it ends, that it opened nothing.
    const InvocationPtr late = result.value(ActionRequest::kLateFailureKey).value<InvocationPtr>();
    const QString copyName = copy.fileName();
    // The lambda captures the invocation and the name by value, because it may run after this
    // method has returned. Without a late invocation it does nothing.
    const auto failedLate = [late, copyName](const DesktopApplications::OpenFailure& failure) {
        if (!late)
            return;
        late->setArgument(Invocation::kFirstArgument, QVariant::fromValue(openError(copyName, failure)));
        late->invoke();
    };
    DesktopApplications::OpenFailure failure;
    // A failure the opener sees at once is answered here; a failure it only finds later goes
    // through failedLate.
    if (!openFileAtURL(copy, result.value(TransferKeys::kApplicationURL).toUrl(), &failure, failedLate)) {
        answer.insert(kFeedKey, QVariant());
        answer.insert(kErrorKey, QVariant::fromValue(openError(copy.fileName(), failure)));
        return answer;
    }
    answer.insert(kFeedKey, copy);
    answer.insert(kErrorKey, QVariant());
    return answer;
}

QString dmhOpenDocument::handlerOperationClass() const
{
    return TQBackgroundHandlerOperation::kClassName;
}

// The owner or any listed editor may edit, matched by address without regard to letter case.
// Everyone else gets a read-only copy.
bool dmhOpenDocument::userMayEdit(const File& record, const QString& username)
{
    if (const auto owner = record.owner(); owner && sameAddress(owner->address(), username))
        return true;
    for (const auto& editor : record.editors())
        if (editor && sameAddress(editor->address(), username))
            return true;
    return false;
}

void dmhOpenDocument::updatePermissionForFileAtURL(const QUrl& url, const File& record) const
{
    TQMOCManager* store = session() ? session()->mocManager() : nullptr;
    if (userMayEdit(record, store ? store->username() : QString()))
        setWritePermissionForFileAtURL(url);
    else
        setReadPermissionForFileAtURL(url);
}

void dmhOpenDocument::setReadPermissionForFileAtURL(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // Clears all four write bits (owner, user, group, other) and keeps the rest of the mode.
    QFile::setPermissions(path,
                          QFile::permissions(path) & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                       QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

void dmhOpenDocument::setWritePermissionForFileAtURL(const QUrl& url)
{
    const QString path = url.toLocalFile();
    // Adds write only for owner and user; the group and other bits stay as they were.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

bool dmhOpenDocument::openFileAtURL(const QUrl& url, const QUrl& applicationURL,
                                    DesktopApplications::OpenFailure* failure,
                                    const DesktopApplications::LateFailure& late)
{
    return DesktopApplications::openFile(url.toLocalFile(), applicationURL, failure, late);
}

Error dmhOpenDocument::openError(const QString& fileName, const DesktopApplications::OpenFailure& failure)
{
    // When no application was found and the opener gave no kind, the file's suffix names the kind:
    // for example, "report.pdf" gives "pdf".
    if (failure.reason == DesktopApplications::OpenFailure::Reason::NoApplication) {
        const QString kind = failure.kind.isEmpty() ? QFileInfo(fileName).suffix() : failure.kind;
        return Error(
            kErrorDomain, kNoApplicationErrorCode,
            {{Error::kLocalizedDescriptionKey, TQLocalizedStrings::localizedStringForKey(
                                                   QStringLiteral("OpenDocumentNoApplicationForKindError"))
                                                   .arg(kind)}});
    }
    // Otherwise the code is kNoTerminalErrorCode with the application named, or
    // kNotOpenedErrorCode with the file named.
    const bool noTerminal = failure.reason == DesktopApplications::OpenFailure::Reason::NoTerminal;
    const QString description =
        noTerminal
            ? TQLocalizedStrings::localizedStringForKey(QStringLiteral("OpenDocumentNoTerminalError"))
                  .arg(failure.application)
            : TQLocalizedStrings::localizedStringForKey(QStringLiteral("OpenDocumentNoApplicationError"))
                  .arg(fileName);
    return Error(kErrorDomain, noTerminal ? kNoTerminalErrorCode : kNotOpenedErrorCode,
                 {{Error::kLocalizedDescriptionKey, description}});
}

QStringList dmhOpenDocument::parameterKeys() const
{
    // Listing kLateFailureKey lets the late-failure invocation reach defaultCallbackForParams in
    // the result.
    return {TransferKeys::kDocumentEntity, TransferKeys::kApplicationURL, ActionRequest::kLateFailureKey};
}

} // namespace tavrel
