#pragma once

#include "actions/GDataDocumentHandler.h"

namespace tavrel {

// "FetchFeed", service side: fetches the feed at "feedURL", following its next links. With
// "feedPageHandler" (an invocation), each page goes to it as it arrives instead (see gddmhFileList).
class gddmhFetchFeed : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel
