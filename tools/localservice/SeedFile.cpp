#include "SeedFile.h"

#include <QSaveFile>

namespace tavrel::localservice {

bool SeedFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        // Not committed: the temporary file goes, the previous save stays.
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("cannot save %1: %2").arg(path, reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // A write may take only part of what it is given (a disk that fills, a size limit): the rest is
    // written again, whose failure then says why.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written < 0)
            return fail(file.errorString());
        if (written == 0)
            return fail(QStringLiteral("only %1 of %2 bytes could be written").arg(done).arg(bytes.size()));
        done += written;
    }
    if (!file.flush())
        return fail(file.errorString());
    if (file.size() != bytes.size())
        return fail(QStringLiteral("%1 of %2 bytes reached the file").arg(file.size()).arg(bytes.size()));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot save %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tavrel::localservice
