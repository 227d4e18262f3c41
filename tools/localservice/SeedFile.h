#pragma once

#include <QByteArray>
#include <QString>

namespace tavrel::localservice {

// A save written to its file whole or not at all: every write is checked (a short one is an error),
// and the file takes the place of the one before only once all of it is on the disk. Whatever fails,
// the previous file stays as it was and no temporary file is left beside it.
class SeedFile
{
public:
    // False with `error` naming the file and the system's reason.
    static bool write(const QString& path, const QByteArray& bytes, QString* error);
};

} // namespace tavrel::localservice
