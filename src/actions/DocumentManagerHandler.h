#pragma once

#include "actions/DeferredStoreWrites.h"
#include "actions/GDataDocumentManager.h"
#include "pipeline/VUvodozuHandler.h"

namespace tavrel {

// Base of the store-side "dmh" handlers: their actions go on to the session's documents service manager.
//
// Every answer passes here on its way to the handler (mappedResult()): what the service side read of
// documents while it was refused ("readEntries") reaches the store first, and a request the service
// answered 404 meets the item as gone: the item the request named leaves the store, as the next
// synchronisation would take it out, and the error names it (ServiceRefusal::kGoneKey) as a batch
// names its gone entries, so that nothing offers to send it again.
class DocumentManagerHandler : public VUvodozuHandler
{
    Q_OBJECT
public:
    // Among a request's parameters: the record whose resource the request reads or changes when it is
    // not its "documentEntity" (the collection whose contents a step reads).
    static inline const QString kAddressedEntityKey = QStringLiteral("addressedEntity");
    // Among a service answer's: entries the service side read of documents it was refused on, as the
    // service holds them now.
    static inline const QString kReadEntriesKey = QStringLiteral("readEntries");

    // The session's documentManager's service manager (the manager that made this handler when the session
    // names none); nullptr when there is none, as for a session without an authentication.
    GDataDocumentManager* gdataManager() const override;

    QVariantMap mappedResult(const QVariantMap& result) override;

    // Of the request forwarded: the gatherer of its answered entries when its request writes them
    // itself (DeferredStoreWrites), and the record it named as its "documentEntity".
    std::shared_ptr<DeferredStoreWrites> deferredWrites() const { return m_deferredWrites; }
    QVariant requestedRecord() const { return m_requested; }

protected:
    // Passes the action on to the documents service unchanged; without one (a session without an
    // authentication) the requester gets 703 "The session has no documents service".
    void forwardAction(const QString& action, const InvocationPtr& invocation, const QVariantMap& parameters);
    // The record the request's 404 says the service no longer has: "addressedEntity", else
    // "documentEntity"; nothing for a request whose 404 says something else. A collection other than
    // the request's document is said as the folder that is gone.
    virtual QVariant addressedRecord(const QVariantMap& parameters) const;

private:
    // Of the request forwarded, on the operation's thread.
    QVariant m_addressed;
    bool m_addressesOther = false;
    std::shared_ptr<DeferredStoreWrites> m_deferredWrites;
    QVariant m_requested;
};

} // namespace tavrel
