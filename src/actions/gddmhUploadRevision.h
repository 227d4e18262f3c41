#pragma once

#include "actions/GDataDocumentHandler.h"

namespace tavrel {

// "UploadRevision", service side: sends the saved copy at "filePath" as a new revision of the
// document "documentEntity" (If-Match "*": whatever the service holds is overwritten), through the
// resumable protocol in chunks read from the file, to the entry's resumable-edit address in the
// access-list-expanding projection. Documents of the service's own kinds are converted.
// The service answers new content with the entry as it stood before, its old ETag included: the entry is
// read again once the revision is in, so that later changes are sent with the ETag it has now.
class gddmhUploadRevision : public GDataDocumentHandler
{
    Q_OBJECT
public:
    static inline const QString kInvalidInputParameterException = QStringLiteral("InvalidInputParameter");
    static inline const QString kFileNotFoundException = QStringLiteral("FileNotFound");

    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;

private:
    // The upload's answer: a failure ends the action; otherwise the entry is read again and the action
    // ends with what that read gives, or with the upload's answer when the read fails (the revision is
    // in all the same).
    void revisionDidUpload(const GDataServiceTicketPtr& ticket, const GDataObjectPtr& object,
                           const Error& error);
};

} // namespace tavrel
