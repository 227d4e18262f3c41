/*
 * Writes one vCard file per mail record into a chosen folder and returns the paths it actually
 * wrote. fileNameFor builds each file name from the display name through
 * TransferSupport::safeFileName with a "vcf" extension. writeVCards skips null records and records
 * whose generated card is empty. It then asks TQCopyHelper::freePathFor for a free variant of the
 * wanted path and writes the card there.
 */
#include "contacts/ContactVCards.h"

#include "actions/TransferSupport.h"
#include "common/TQCopyHelper.h"
#include "model/Mail.h"
#include "model/TQvCardGenerator.h"
#include "platform/system/TQLog.h"

#include <QDir>
#include <QFile>

namespace tavrel {

QString ContactVCards::fileNameFor(const QString& displayName)
{
    // A blank or whitespace-only name becomes "#", so "   " is named "#" before the extension is
    // added. Any other name is passed untrimmed.
    const QString name = displayName.trimmed().isEmpty() ? QStringLiteral("#") : displayName;
    return TransferSupport::safeFileName(name, QStringLiteral("vcf"));
}

QStringList ContactVCards::writeVCards(const QList<std::shared_ptr<Mail>>& mails, const QString& folder)
{
    QStringList written;
    const QDir directory(folder);
    for (const auto& mail : mails) {
        if (!mail)
            continue;
        const QByteArray card = TQvCardGenerator::vCardForContact(mail);
        if (card.isEmpty())
            continue;
        TQLog("\tGenerated vCard for: %@", mail->displayName());
        const QString wanted = directory.filePath(fileNameFor(mail->displayName()));
        // Created only where nothing exists, so a file that appears meanwhile is never replaced.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QFile file(TQCopyHelper::freePathFor(wanted));
            // If the path was taken between freePathFor and open, the loop asks for a new path.
            // After 100 failed opens the card is left out of the returned list.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                continue;
            // A short write or a failed flush removes the partial file, so only complete cards are
            // listed. Either outcome ends the attempts for this record.
            if (file.write(card) == card.size() && file.flush()) {
                written.append(file.fileName());
            } else {
                TQLog("E: Cannot write vCard: %@", file.fileName());
                file.remove();
            }
            break;
        }
    }
    return written;
}

} // namespace tavrel
