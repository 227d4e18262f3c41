#pragma once

#include "DocInput.h"

#include <QByteArray>
#include <QString>

namespace tavrel::localservice {

// What a request to a document's edit-media link carries: the new content alone (its type in the
// request's Content-Type), or a multipart/related body of an Atom entry and then the content.
struct MediaBody
{
    QByteArray content;
    QString mime;
    DocInput entry;
    bool hasEntry = false;

    // Empty when the body was read into `out`; otherwise why it cannot be.
    static QByteArray read(const QString& contentType, const QByteArray& body, MediaBody* out);
};

} // namespace tavrel::localservice
