/*
 * Turns the selected record's local file into a picture sized to its holder and shows it in the
 * details tab in place of the rows. refresh chooses between reusing the stored picture, drawing a
 * new one on a worker thread in generatePreview, or downloading the document first, after which
 * downloadDidFinishWithResult draws. The worker writes m_preview, m_previewHolderSize and m_reason
 * under m_lock, then queues notifyPreviewUpdate back to the controller, which fades the picture in
 * or shows the reason text. m_processed stops refresh from starting a second round while one is
 * out, and resizes or shows fold into one queued refresh.
 */
#include "documents/TQFilePreviewController.h"

#include "actions/DocumentActions.h"
#include "chrome/TQActionProcessor.h"
#include "chrome/TQOpenPrefAction.h"
#include "controls/DocumentPreviewView.h"
#include "controls/SpinningIndicator.h"
#include "controls/TQHostView.h"
#include "documents/DocumentCommandSupport.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/ResourceIds.h"
#include "model/TQUtility.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/PdfPageTree.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/system/Thumbnails.h"
#include "platform/ui/Animations.h"
#include "platform/ui/BoundedPictures.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OpeningAnimation.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QTextDocumentFragment>
#include <QThread>

namespace tavrel {

namespace {

// The holder's look: a dark grey frame around the picture.
const QColor kHolderColor = QColor::fromRgbF(0.359375f, 0.359375f, 0.359375f, 1.0f);
// Subtracted once from each side of the holder's size in generatePreview: a 400×300 holder asks
// for a 390×290 picture.
const QSizeF kHolderBorder(10, 10);

QString titleOf(const ManagedObjectPtr& record)
{
    // A null record, or one that is not a FileEntryAbstract, gives an empty title.
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    return entry ? entry->title() : QString();
}

// The start of a text is what a picture of it shows.
constexpr qint64 kMaximumTextBytes = 64 * 1024;
// Inset on every side: a 200×100 page leaves a 168×68 area for text.
constexpr int kTextMargin = 16;

// A text drawn as a page: its first lines on white, cut where the page ends.
QImage textPicture(const QString& path, const QSize& size, bool html)
{
    QFile file(path);
    // An unreadable file gives a null image, which generatePreview turns into a reason.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB is read; a multi-byte UTF-8 character cut at that boundary decodes as a
    // replacement character.
    const QString read = QString::fromUtf8(file.read(kMaximumTextBytes));
    // A page's text without its markup: nothing it names is loaded.
    const QString text = html ? QTextDocumentFragment::fromHtml(read).toPlainText() : read;
    // The page has the requested size, so the text wraps to the holder's width less the margins.
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.setFont(Drawing::font(12));
    painter.drawText(page.rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return page;
}

} // namespace

// The default thumbnailer is the static pictureOfFile; generatePreview copies m_thumbnailer before
// its thread starts.
TQFilePreviewController::TQFilePreviewController(QObject* parent)
    : TQItemDetailsController(QStringLiteral("FilePreviewView"), parent),
      m_thumbnailer(&TQFilePreviewController::pictureOfFile)
{}

QImage TQFilePreviewController::pictureOfFile(const QString& path, const QSize& size)
{
    using Page = DocumentPreviewView::Page;
    // An empty path or size yields a null image without touching the file.
    if (path.isEmpty() || size.isEmpty())
        return {};
    // The kind comes from DocumentPreviewView::pageForFile; any kind not listed gives a null
    // image.
    switch (DocumentPreviewView::pageForFile(path)) {
    case Page::Image:
        // A picture is decoded whole unless its format scales while reading: only within the caps.
        if (!BoundedPictures::isWithinCaps(QImageReader(path).size()))
            return {};
        return Thumbnails::thumbnailForFile(path, size);
    case Page::Pdf:
        // No cap is checked here. reasonForNoPicture compares a failed PDF's size with
        // PdfPageTree::kMaximumFileBytes afterwards.
        return Thumbnails::thumbnailForFile(path, size);
    case Page::Text:
        return textPicture(path, size, false);
    case Page::Html:
        return textPicture(path, size, true);
    default:
        return {};
    }
}

// Picks the StringTable key that explains a null picture. It runs on the drawing thread and reads
// only the file.
QString TQFilePreviewController::reasonForNoPicture(const QString& path)
{
    using Page = DocumentPreviewView::Page;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return QStringLiteral("PreviewNoCopy");
    switch (DocumentPreviewView::pageForFile(path)) {
    case Page::Image: {
        const QSize size = QImageReader(path).size();
        // Too large only when the reader reports a real size beyond the caps; an unknown or empty
        // size counts as unreadable.
        if (size.isValid() && !size.isEmpty() && !BoundedPictures::isWithinCaps(size))
            return QStringLiteral("PreviewTooLarge");
        return QStringLiteral("PreviewUnreadable");
    }
    case Page::Pdf:
        // A PDF over PdfPageTree's byte limit is too large; a smaller one that failed is
        // unreadable.
        if (info.size() > PdfPageTree::kMaximumFileBytes)
            return QStringLiteral("PreviewTooLarge");
        return QStringLiteral("PreviewUnreadable");
    case Page::Text:
    case Page::Html:
        return QStringLiteral("PreviewUnreadable");
    default:
        return QStringLiteral("PreviewUnsupportedKind");
    }
}

TQFilePreviewController::~TQFilePreviewController()
{
    // A tab that goes without being uninstalled gives the status bar back.
    if (m_blocksStatusBar)
        blockStatusBar(false);
    // The drawing reads nothing of the controller, but its end is queued to it: let it end first.
    if (m_drawing) {
        // The thread is waited for before delete, because Qt does not allow a QThread to be
        // destroyed while it runs.
        m_drawing->wait();
        delete m_drawing;
    }
}

void TQFilePreviewController::setItem(const ManagedObjectPtr& item)
{
    // The same record keeps its picture and its cached URL.
    if (item == this->item())
        return;
    TQItemDetailsController::setItem(item);
    // Reset under the lock because a drawing thread may be writing these members.
    QMutexLocker locker(&m_lock);
    m_itemURL = QUrl();
    m_preview = QImage();
    m_previewHolderSize = QSize();
    m_reason.clear();
}

bool TQFilePreviewController::isCollection() const
{
    // Any Category counts as a collection; refresh then shows the unavailable text instead of
    // drawing.
    return std::dynamic_pointer_cast<Category>(item()) != nullptr;
}

// --- View ---

QWidget* TQFilePreviewController::loadView()
{
    QWidget* view = TQItemDetailsController::loadView();
    // The tab shows a picture, not rows.
    if (auto* rows = view->findChild<QAbstractItemView*>(QStringLiteral("table")))
        rows->hide();
    // The holder has no layout; layoutPreview sizes it by hand to cover the whole view.
    m_previewHolder = new TQHostView(view);
    m_previewHolder->setObjectName(QStringLiteral("previewHolder"));
    // The picture stands where the rows would: a click or the Tab key gives it the keyboard, and its
    // Delete key is the list's.
    m_previewHolder->setFocusPolicy(Qt::StrongFocus);
    // Filtered here so that Delete or Backspace on the holder reaches deleteEntity.
    m_previewHolder->installEventFilter(this);
    m_progress = new SpinningIndicator(view);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setColor(QColor(0xe8, 0xe8, 0xe8));
    m_errorLabel = new QLabel(StringTable::text(QStringLiteral("PreviewUnavailable")), view);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // Over the picture: a click reaches the picture beneath, which takes the keyboard.
    m_errorLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The view's own Resize and Show events drive layoutPreview and the queued refresh.
    view->installEventFilter(this);
    return view;
}

TQHostView* TQFilePreviewController::previewHolder()
{
    // view() loads the view on first use, so the member is set once this call returns.
    view();
    return m_previewHolder;
}

QLabel* TQFilePreviewController::errorLabel()
{
    view();
    return m_errorLabel;
}

SpinningIndicator* TQFilePreviewController::progress()
{
    view();
    return m_progress;
}

void TQFilePreviewController::layoutPreview()
{
    // The holder fills the view, and the spinner is centred at its size hint. For an 800×600 view,
    // center() is (399, 299), so a 32×32 spinner goes to (383, 283). The label is inset 24 px on
    // each side.
    const QRect bounds = view()->rect();
    m_previewHolder->setGeometry(bounds);
    const QSize spin = m_progress->sizeHint();
    m_progress->setGeometry(QRect(bounds.center() - QPoint(spin.width() / 2, spin.height() / 2), spin));
    m_errorLabel->setGeometry(bounds.adjusted(24, 0, -24, 0));
    // Raised so the spinner and label stay above the holder.
    m_progress->raise();
    m_errorLabel->raise();
}

bool TQFilePreviewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_previewHolder && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only unmodified Delete or Backspace is taken and consumed; other keys, and these keys
        // with any modifier, go on to the base filter.
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            key->modifiers() == Qt::NoModifier) {
            deleteEntity(m_previewHolder);
            return true;
        }
    }
    // Decided before the base filter runs, with layout done after it, so the parent handles the
    // same event first.
    const bool shownOrResized = isViewLoaded() && watched == view() &&
                                (event->type() == QEvent::Resize || event->type() == QEvent::Show);
    const bool result = TQItemDetailsController::eventFilter(watched, event);
    if (shownOrResized) {
        layoutPreview();
        if (isInstalled())
            scheduleRefresh();
    }
    return result;
}

void TQFilePreviewController::scheduleRefresh()
{
    // A burst of resizes yields one refresh.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshScheduled = false;
            // Checked again when the call runs, because the tab may have been uninstalled in
            // between.
            if (isInstalled())
                refresh();
        },
        Qt::QueuedConnection);
}

void TQFilePreviewController::viewDidInstall()
{
    QWidget* content = view();
    // Starts hidden; only showReason brings it back.
    m_errorLabel->hide();
    // The holder draws its picture fitted in a dark frame; a double click opens the document.
    m_previewHolder->setDrawProportionally(true);
    m_previewHolder->setBackgroundColor(kHolderColor);
    m_previewHolder->setBorder(kHolderBorder);
    m_previewHolder->setTarget(this);
    m_previewHolder->setDoubleAction(QString(Commands::openFile));
    m_errorLabel->setStyleSheet(QStringLiteral("color: #d8d8d8;"));
    layoutPreview();
    // The picture takes the bottom strip too: the status bar keeps out of sight while the tab shows.
    if (content->window()->windowHandle())
        blockStatusBar(true);
    TQItemDetailsController::viewDidInstall();
    // A tab installed while its view is made is not on screen yet: it draws once shown, at its size.
    if (content->isVisible())
        refresh();
}

void TQFilePreviewController::viewDidUninstall()
{
    TQItemDetailsController::viewDidUninstall();
    // Dropping the flag lets a later install schedule again; a call already queued still checks
    // isInstalled().
    m_refreshScheduled = false;
    // Unblocks on every uninstall, whether or not this tab blocked it.
    blockStatusBar(false);
}

void TQFilePreviewController::blockStatusBar(bool blocked)
{
    // The flag lets the destructor send the unblock for a tab that goes without being uninstalled.
    m_blocksStatusBar = blocked;
    NotificationCenter::defaultCenter().post(blocked ? QString(Notifications::blockStatusbar)
                                                     : QString(Notifications::unblockStatusbar));
}

// --- State ---

void TQFilePreviewController::setIsProcessed(bool processed)
{
    // Clearing the flag stops the spinner if it exists; setting it starts nothing, since refresh
    // starts the spinner itself.
    m_processed = processed;
    if (!processed && m_progress)
        m_progress->stopAnimation();
}

QImage TQFilePreviewController::preview() const
{
    // Locked because the drawing thread writes m_preview; the image is returned by value.
    QMutexLocker locker(&m_lock);
    return m_preview;
}

QUrl TQFilePreviewController::itemURL()
{
    QMutexLocker locker(&m_lock);
    if (m_itemURL.isEmpty()) {
        if (const auto file = std::dynamic_pointer_cast<File>(item())) {
            const QString stored = file->filePath();
            const QUrl url(stored);
            const QString path = url.isLocalFile() ? url.toLocalFile() : stored;
            if (!path.isEmpty() && QFileInfo(path).isFile())
                m_itemURL = QUrl::fromLocalFile(path);
        }
    }
    return m_itemURL;
}

void TQFilePreviewController::refresh()
{
    if (!isViewLoaded())
        return;
    m_errorLabel->hide();
    // While a download or drawing is out, refresh does nothing; the end of that round clears the
    // flag.
    if (m_processed)
        return;
    if (isCollection()) {
        showReason(QStringLiteral("PreviewUnavailable"));
        return;
    }
    if (!item())
        return;
    const bool hasPicture = !preview().isNull();
    // A local copy is drawn right away; without one, the document is downloaded first.
    if (!itemURL().isEmpty()) {
        // The picture is drawn for the holder's size: at the same size there is nothing to redo.
        if (hasPicture && m_previewHolderSize == m_previewHolder->size()) {
            m_previewHolder->setBackgroundImage(QPixmap::fromImage(preview()));
            return;
        }
        Animations::setOpacity(m_previewHolder, 0.0);
        setIsProcessed(true);
        // A redraw over an existing picture shows no spinner.
        if (!hasPicture)
            m_progress->startAnimation();
        generatePreview();
        return;
    }
    Animations::setOpacity(m_previewHolder, 0.0);
    setIsProcessed(true);
    m_progress->startAnimation();
    // The answer comes to downloadDidFinishWithResult, which ends the round on failure or draws on
    // success.
    ActionRequests::execute(
        DocumentActions::getFile({}, item()),
        Invocation::invocationForMethod(this, &TQFilePreviewController::downloadDidFinishWithResult));
}

void TQFilePreviewController::downloadDidFinishWithResult(const QVariant&, const QVariant& error)
{
    TQLog("Received action callback");
    const Error failure = error.value<Error>();
    // An invalid QVariant or a null Error means the file arrived.
    if (error.isValid() && !failure.isNull()) {
        TQLog("E: Got error on requested operation: %@", failure.description());
        // The round ends so that the next refresh asks again.
        setIsProcessed(false);
        // The tab says that nothing came, the banner why; the next refresh asks again.
        if (preview().isNull()) {
            Animations::setOpacity(m_previewHolder, 1.0);
            showReason(QStringLiteral("PreviewNoCopy"));
        }
        ActionError::processActionError(failure);
        return;
    }
    // itemURL() looks the path up again here, because it caches only a path that pointed to an
    // existing file.
    generatePreview();
}

void TQFilePreviewController::generatePreview()
{
    // An empty URL gives an empty path, which the thread turns into a reason without calling the
    // thumbnailer.
    const QString path = itemURL().toLocalFile();
    const QSize holder = m_previewHolder->size();
    // Each side loses the frame size, floored at 1, so a collapsed holder still asks for a 1×1
    // picture.
    const QSize wanted(std::max(1, holder.width() - int(kHolderBorder.width())),
                       std::max(1, holder.height() - int(kHolderBorder.height())));
    const QString title = titleOf(item());
    // One drawing at a time: the previous thread is waited for, which blocks the calling thread
    // until it ends.
    if (m_drawing) {
        m_drawing->wait();
        delete m_drawing;
        m_drawing = nullptr;
    }
    const Thumbnailer thumbnailer = m_thumbnailer;
    // The controller waits for this thread before it goes, so the thread may use it.
    m_drawing = QThread::create([this, thumbnailer, path, wanted, holder, title] {
        const QImage picture = path.isEmpty() || !thumbnailer ? QImage() : thumbnailer(path, wanted);
        if (picture.isNull()) {
            TQLog("E: Cannot generate CGImage preview for: %@", title);
            const QString reason = reasonForNoPicture(path);
            QMutexLocker locker(&m_lock);
            // On failure the old m_preview and its size are kept; only the reason changes.
            m_reason = reason;
        } else {
            QMutexLocker locker(&m_lock);
            m_preview = picture;
            // The holder's size, not the requested size, is stored, because refresh compares it
            // with the holder's current size.
            m_previewHolderSize = holder;
            m_reason.clear();
        }
        // The result goes back to the controller's thread through a queued call on this object.
        QMetaObject::invokeMethod(
            this, [this] { notifyPreviewUpdate(); }, Qt::QueuedConnection);
    });
    m_drawing->start();
}

void TQFilePreviewController::notifyPreviewUpdate()
{
    // The round ends whether or not a picture came, so the next refresh may start another.
    setIsProcessed(false);
    // A picture drawn after the tab's view went (its window closed) has nowhere to show.
    if (!m_previewHolder)
        return;
    const QImage picture = preview();
    m_previewHolder->setBackgroundImage(QPixmap::fromImage(picture));
    Animations::fade(m_previewHolder, 1.0, Animations::kShort);
    // With no picture, the reason the drawing left is shown, or the general unavailable text when
    // it left none.
    if (picture.isNull()) {
        QMutexLocker locker(&m_lock);
        const QString reason = m_reason.isEmpty() ? QStringLiteral("PreviewUnavailable") : m_reason;
        // Unlocked before showReason, so the label update runs without holding m_lock.
        locker.unlock();
        showReason(reason);
    } else {
        m_errorLabel->hide();
    }
    // Emitted at the end of every drawing round that reaches the holder, with or without a
    // picture.
    emit previewDidUpdate();
}

void TQFilePreviewController::showReason(const QString& key)
{
    // key is a StringTable key, so the label shows its text rather than the key.
    m_errorLabel->setText(StringTable::text(key));
    m_errorLabel->show();
}

// --- Commands ---

void TQFilePreviewController::openFile(QObject* sender)
{
    const auto file = std::dynamic_pointer_cast<File>(item());
    // Collections and other non-file records are only logged.
    if (!file) {
        TQLog("E: Opening collection is not supported: %@", titleOf(item()));
        return;
    }
    TQLog("Opening Document: %@", file->title());
    // The opening animation starts from a snapshot of the holder, and only while it is visible.
    if (TQHostView* holder = previewHolder(); holder && holder->isVisible())
        OpeningAnimation::sharedInstance()->openFile(QString(), holder->grab(), QPointF(), holder);
    QUrl application;
    // From a menu action, the target application is the URL the action carries.
    if (qobject_cast<QAction*>(sender))
        application = UserInterfaceItem::representedObject(sender).toUrl();
    const QString resourceId = file->resourceId();
    // A resource that is not a stored file with no chosen application falls back to the default
    // for its id. If there is still none and the app is online, the document opens in the browser
    // instead.
    const bool native = !ResourceIds::isStoredFile(resourceId);
    if (native && application.isEmpty())
        application = TQUtility::defaultApplicationForResourcesID(resourceId);
    ConnectionStatus* status = ApplicationServices::instance()->connectionStatus();
    if (native && application.isEmpty() && status && status->isOnline()) {
        openInBrowser(sender);
        return;
    }
    // Otherwise the open request goes out under a unique name with no callback, even when the
    // application is empty.
    ActionRequests::execute(
        DocumentActions::open({QStringLiteral("openning_%1").arg(ActionRequests::uniqueNumber()), this},
                              item(), application),
        nullptr);
    // The tracked label is the application's file name, or empty when none was chosen.
    DMTracker::defaultTracker()->trackEventInCategory(
        QStringLiteral("Action"), QStringLiteral("OpenNativeApp"),
        application.isEmpty() ? QString() : QFileInfo(application.path()).fileName());
}

void TQFilePreviewController::openInBrowser(QObject*)
{
    DocumentCommandSupport::openInBrowser(this, item());
}

const CommandTable& TQFilePreviewController::commands()
{
    using P = TQFilePreviewController;
    // Extends the details table with the openFile and openInBrowser handlers; newFakeAction gets a
    // check that always returns false.
    static const CommandTable table = CommandTableOf<P>(TQItemDetailsController::commands())
                                          .on(Commands::openFile, &P::openFile)
                                          .on(Commands::openInBrowser, &P::openInBrowser)
                                          .also(Commands::newFakeAction, [](P&, QObject*) { return false; });
    return table;
}

} // namespace tavrel
