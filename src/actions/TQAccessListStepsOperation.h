#pragma once

#include "actions/TQStepChainOperation.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/store/ManagedObject.h"

namespace tavrel {

// One document's access-list change in three steps: read its current access list ("FetchFeed" of the
// entry's access-list feed link, in pages), change it (the subclass's step, given the list as "feedACL"), and
// re-read the document into the store ("FetchDocument"). The keys each step is given accumulate in
// the operation's arguments. A missing address or list is left out, so the step refuses (701). A list
// longer than a page is not asked for inline again: the document is re-read without it, and the list
// read and stored on its own ("FetchAccessList"). A change made before the re-read failed is only read
// back by a later run (TQStepChainOperation).
class TQAccessListStepsOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    GDataFeedPtr fetchedFeed() const;
    ManagedObjectPtr fetchedDocument() const;

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;

    virtual void fetchFeedDidFinishWithResult(const QVariant& result, const QVariant& error);
    void fetchDocumentDidFinishWithResults(const QVariant& result, const QVariant& error);

protected:
    virtual QString changeAction() const = 0;
    // The subclass's method that answers the change (answerBy(&Class::method)).
    virtual InvocationPtr changeAnswer() = 0;
    // Whether the steps report their progress to the requester's consumer.
    virtual bool stepsReportProgress() const { return false; }
    QVariant resultForCaller() const override;
    Error errorForCaller() const override;

private:
    // Whether the list came in more than one page: too long to come back inline with the document.
    bool listInPages() const;

    GDataFeedPtr m_fetchedFeed;
    ManagedObjectPtr m_fetchedDocument;
};

} // namespace tavrel
