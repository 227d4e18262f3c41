#pragma once

#include <QStringList>

namespace tavrel {

// The share-with dialog opened for files dropped from the desktop: it uploads them, then shares what
// it uploaded.
class IUploadingShareView
{
public:
    virtual ~IUploadingShareView() = default;
    virtual void setFilesToUpload(const QStringList& files) = 0;
};

} // namespace tavrel
