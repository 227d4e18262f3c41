/*
 * Finds the record of a failed opening by its request number and shows an application chooser over
 * the window, listing the applications for that record's file name. When the user chooses one,
 * ActionRequests runs the request again with it.
 */
#include "app/OpenWithOtherAction.h"

#include "actions/TransferKeys.h"
#include "common/ApplicationChooser.h"
#include "documents/ApplicationMenu.h"
#include "model/FileEntryAbstract.h"
#include "platform/system/TQLog.h"
#include "window/ActionRequests.h"

namespace tavrel {

void OpenWithOtherAction::execute()
{
    const ManagedObjectPtr record = ActionRequests::failedParameters(m_requestNumber)
                                        .value(TransferKeys::kDocumentEntity)
                                        .value<ManagedObjectPtr>();
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    // The record may have gone, or may not be a file entry; then no chooser appears.
    if (!entry) {
        TQLog("E: The failed opening %@ is no longer kept: no application chosen", m_requestNumber);
        return;
    }
    auto* chooser = new ApplicationChooser(
        m_window, entry->title(),
        ApplicationMenu::applicationsForFileName(ApplicationMenu::fileNameForRecord(record)));
    // The lambda captures the number, not the action, so it does not depend on the action
    // outliving the chooser.
    const quint64 number = m_requestNumber;
    QObject::connect(
        chooser, &ApplicationChooser::applicationChosen, chooser, [number](const QUrl& application) {
            // An empty URL does not retry; the connection's context is the chooser, so it ends
            // with the chooser.
            if (!application.isEmpty())
                ActionRequests::retryWith(number, {{TransferKeys::kApplicationURL, application}});
        });
    chooser->open();
}

} // namespace tavrel
