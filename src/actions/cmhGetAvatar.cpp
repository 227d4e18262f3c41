/*
 * Answers a contact's photo. A photo already in the session's avatar cache is answered at once;
 * otherwise "GetAvatar" is forwarded with the contact's entry. The callback then takes the written
 * file into the cache and records the outcome on the contact through the master updater. The
 * contact entity travels with the forwarded parameters so that the callback can find the record
 * again.
 */
#include "actions/cmhGetAvatar.h"

#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/Contact.h"
#include "model/TQCacheManager.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/TQBackgroundHandlerOperation.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

#include <QFile>

namespace tavrel {

TAVREL_REGISTER_CLASS(cmhGetAvatar)

namespace {

// Carries the missing-parameter code with the "UnexpectedError" words. The callback answers every
// failed fetch with it, whatever the fetch's own error was.
Error unexpectedError()
{
    return Error(VUvodozuManager::kErrorDomain, VUvodozuManager::kMissingParameterErrorCode,
                 {{Error::kLocalizedDescriptionKey,
                   TQLocalizedStrings::localizedStringForKey(QStringLiteral("UnexpectedError"))}});
}

} // namespace

void cmhGetAvatar::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto contact = TransferSupport::recordOf<Contact>(parameters.value(TransferKeys::kContactEntity));
    if (!contact) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    TQCacheManager* cache = session() ? session()->cacheManager() : nullptr;
    // With no session or no cache manager there is never a hit, and the photo is fetched.
    const QUrl cached = cache ? cache->searchObject(contact.get(), kTQCacheTypeContactAvatar) : QUrl();
    if (!cached.isEmpty()) {
        callExternalInvocation(
            invocation,
            QVariantMap{{TransferKeys::kCachedImageURL, cached},
                        {TransferKeys::kContactEntity, parameters.value(TransferKeys::kContactEntity)}},
            Error());
        return;
    }
    const GDataEntryContactPtr entry = contact->gdataEntry();
    // A link without a photo version leads to no photo.
    if (!entry || entry->photoLink().URL().isEmpty() || contact->avatarETag().isEmpty()) {
        // Without an entry, a photo link or a photo version there is nothing to fetch, so the
        // requester gets the missing-parameter error.
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("GetAvatar"), invocation,
                  {{TransferKeys::kContact, GDataResultValues::valueForObject(entry)},
                   {TransferKeys::kContactEntity, parameters.value(TransferKeys::kContactEntity)}});
}

QVariantMap cmhGetAvatar::defaultCallbackForParams(const QVariantMap& result)
{
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    // A hit is recognised by a feed map that holds kCachedImageURL; anything else is handled as
    // the fetch's result.
    const QVariantMap hit = result.value(kFeedKey).toMap();
    if (hit.contains(TransferKeys::kCachedImageURL)) {
        // A hit is recorded too: the photo of this version is there.
        const auto contact = TransferSupport::recordOf<Contact>(hit.value(TransferKeys::kContactEntity));
        if (updater && contact)
            updater->contact(contact, hit.value(TransferKeys::kCachedImageURL).toUrl(), Error());
        return result;
    }
    const auto contact = TransferSupport::recordOf<Contact>(result.value(TransferKeys::kContactEntity));
    const QUrl written = result.value(TransferKeys::kImageURL).toUrl();
    QUrl avatar;
    TQCacheManager* cache = session() ? session()->cacheManager() : nullptr;
    // The fetched file is offered to the cache only when the contact, the cache and a written URL
    // are all present. Otherwise avatar stays empty and the failure branch runs.
    if (contact && cache && !written.isEmpty())
        avatar = cache->addData({{kTQCacheTypeContactAvatar, written}}, contact.get())
                     .value(kTQCacheTypeContactAvatar);
    // The written file is removed whether or not the cache took it.
    if (!written.isEmpty() && QFile::exists(written.toLocalFile()))
        QFile::remove(written.toLocalFile());
    QVariantMap answer;
    if (avatar.isEmpty()) {
        // Told to the record, so that a later read asks again instead of never.
        const Error error = TransferSupport::isError(result.value(kErrorKey))
                                ? TransferSupport::errorOf(result.value(kErrorKey))
                                : unexpectedError();
        if (updater && contact)
            updater->contact(contact, QUrl(), error);
        answer.insert(kFeedKey, QVariant());
        answer.insert(kErrorKey, QVariant::fromValue(unexpectedError()));
        return answer;
    }
    if (updater)
        updater->contact(contact, avatar, Error());
    answer.insert(kFeedKey, avatar);
    answer.insert(kErrorKey, QVariant());
    return answer;
}

QString cmhGetAvatar::handlerOperationClass() const
{
    // Runs in the background operation class, as the header's heavy operations do.
    return TQBackgroundHandlerOperation::kClassName;
}

QStringList cmhGetAvatar::parameterKeys() const
{
    return {TransferKeys::kContactEntity};
}

} // namespace tavrel
