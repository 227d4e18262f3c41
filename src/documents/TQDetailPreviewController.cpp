/*
 * Shows one record's local copy in a DocumentPreviewView and downloads the document when the copy
 * is absent or not consistent. setItem resets the failure flag and, if the controller is
 * installed, calls invalidate; invalidate also runs on install and after each download. invalidate
 * draws what is on disk, then stops, shows the error page, or starts one getFile request guarded
 * by m_downloading. downloadDidFinishWithResult clears that guard and records a failure, so
 * invalidate does not ask again, then re-runs invalidate.
 */
#include "documents/TQDetailPreviewController.h"

#include "actions/DocumentActions.h"
#include "controls/DocumentPreviewView.h"
#include "model/Category.h"
#include "model/File.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "window/ActionRequests.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace tavrel {

TQDetailPreviewController::TQDetailPreviewController(QObject* parent)
    : TQViewController(QStringLiteral("FilePreviewView"), parent)
{}

QWidget* TQDetailPreviewController::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_preview = new DocumentPreviewView(view);
    m_preview->setOpenHandler(
        [this] { ResponderChain::send(Commands::openFile, nullptr, nullptr, m_preview); });
    layout->addWidget(m_preview);
    return view;
}

DocumentPreviewView* TQDetailPreviewController::previewView()
{
    // view() is called for its side effect of loading the view, which sets m_preview before it is
    // returned.
    view();
    return m_preview;
}

void TQDetailPreviewController::setItem(const ManagedObjectPtr& item)
{
    // The same record does nothing, so a running download or a recorded failure stays in place.
    if (item == m_item)
        return;
    m_item = item;
    // A new record gets one fresh attempt. m_downloading is left as it is, so a download still out
    // for the old record blocks a new request until it answers, and its answer then re-runs
    // invalidate for the new record.
    m_failed = false;
    if (isInstalled())
        invalidate();
}

void TQDetailPreviewController::viewDidInstall()
{
    TQViewController::viewDidInstall();
    invalidate();
}

void TQDetailPreviewController::invalidate()
{
    DocumentPreviewView* preview = previewView();
    const auto file = std::dynamic_pointer_cast<File>(m_item);
    if (!file) {
        preview->clear();
        return;
    }
    const QUrl url(file->filePath());
    const bool onDisk =
        !file->filePath().isEmpty() && url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
    if (onDisk)
        preview->showFile(url.toLocalFile(), file->title(), file->quotaBytesUsed().toLongLong());
    // Stops when the copy on disk is consistent or a download is already out; a copy that is on
    // disk but inconsistent stays shown while it is fetched again.
    if ((onDisk && file->isFilePathConsistent()) || m_downloading)
        return;
    // After a failure no request is sent again for this record; the error page replaces the view
    // only when there is no copy to show.
    if (m_failed) {
        if (!onDisk)
            preview->showError(file->title());
        return;
    }
    if (!onDisk)
        preview->showLoading(file->title());
    m_downloading = true;
    ActionRequests::execute(
        DocumentActions::getFile({}, m_item),
        Invocation::invocationForMethod(this, &TQDetailPreviewController::downloadDidFinishWithResult));
}

void TQDetailPreviewController::downloadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received action callback");
    m_downloading = false;
    const Error failure = error.value<Error>();
    // An invalid QVariant or a null Error counts as success.
    if (error.isValid() && !failure.isNull()) {
        TQLog("E: Got error on requested operation: %@", failure.localizedDescription());
        m_failed = true;
        // The banner says why the preview stays empty.
        operationDidFinishWithResult(result, error);
    }
    invalidate();
}

} // namespace tavrel
