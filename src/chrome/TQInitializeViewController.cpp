/*
 * Builds the first-synchronisation screen as a stacked layout of an empty placeholder page and
 * three presentations, and the present calls switch between them. Each presentation is a
 * fixed-width column centred between stretches. Progress reports become texts and properties, and
 * their change signals drive the labels and the progress bar. An event filter on the view, its
 * window and that window's window-modal children restarts a zero-delay single-shot timer. When the
 * timer fires, placeColumns shifts each column out from under any visible sheet and hides the
 * retry buttons while one is up.
 */
#include "chrome/TQInitializeViewController.h"

#include "model/TQMOCManager.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreErrors.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

namespace tavrel {

namespace {

// Height in pixels fixed on the progress bar in awakeFromNib.
constexpr int kProgressHeight = 12;
// Width of every presentation's column; columnHeight measures at this width too.
constexpr int kColumnWidth = 360;

// Centred, word-wrapped label whose font is the default one enlarged by pointSizeDelta points;
// titles use 3 and bold, secondary texts 0.
QLabel* makeLabel(QWidget* parent, int pointSizeDelta, bool bold, const QColor& color)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + pointSizeDelta);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A column of fixed width centred in the presentation. It stands in a row between two stretches
// rather than by alignment: an aligned item is given the height its wrapped texts take at the
// presentation's width, which cuts them at the column's.
QVBoxLayout* centredColumn(QWidget* presentation)
{
    auto* outer = new QVBoxLayout(presentation);
    auto* column = new QWidget(presentation);
    column->setObjectName(QStringLiteral("column"));
    column->setFixedWidth(kColumnWidth);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    // Stretches of 2 above and 3 below set the column somewhat above centre: of 500 spare pixels,
    // roughly 200 go above and 300 below.
    outer->addStretch(2);
    outer->addLayout(row);
    outer->addStretch(3);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

// What the column takes at its width, its wrapped texts on as many lines as they need.
int columnHeight(QWidget* column)
{
    QLayout* layout = column->layout();
    // A layout with height-for-width gives the wrapped height at the column's width; otherwise the
    // size hint's height is used.
    return layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(kColumnWidth)
                                                 : column->sizeHint().height();
}

// The folder of the session's store, where its account's data lives.
QString dataFolder(TQSession* session)
{
    TQMOCManager* stack = session->mocManager();
    const auto coordinator = stack ? stack->persistentStoreCoordinator() : nullptr;
    const QString store = coordinator ? coordinator->storePath() : QString();
    // Empty when the session has no stack, coordinator or store path; otherwise the folder that
    // holds the store file.
    return store.isEmpty() ? QString() : QFileInfo(store).absolutePath();
}

const QColor kInk(0x3F, 0x3F, 0x3F);
const QColor kSecondaryInk(0x80, 0x80, 0x80);

} // namespace

TQInitializeViewController::TQInitializeViewController(QObject* parent)
    : TQViewController(QStringLiteral("InitializeView"), parent)
{
    // A zero-interval single-shot timer. Any number of starts before control returns to the event
    // loop give a single placeColumns.
    m_placement.setSingleShot(true);
    m_placement.setInterval(0);
    connect(&m_placement, &QTimer::timeout, this, [this] { placeColumns(); });
}

TQInitializeViewController::~TQInitializeViewController()
{
    // Clears the session's consumer only if it is still this screen, so a newer consumer is left
    // in place.
    if (TQSession* session = this->session(); session && session->initProgressConsumer() == this)
        session->setInitProgressConsumer(nullptr);
}

void TQInitializeViewController::setSession(TQSession* session)
{
    m_session = session;
}

TQSession* TQInitializeViewController::session() const
{
    if (m_session)
        return m_session;
    // Without an explicit session, or once that session is destroyed (the pointer is guarded), the
    // manager's current session is used.
    return TQSessionManager::sharedManager()->currentSession();
}

QWidget* TQInitializeViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("initializeView"));
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    auto* stack = new QStackedLayout(view);
    // What stands there before the first presentation.
    stack->addWidget(new QWidget(view));

    m_syncingView = new QWidget(view);
    m_syncingView->setObjectName(QStringLiteral("syncingView"));
    QVBoxLayout* column = centredColumn(m_syncingView);
    m_messageField = makeLabel(m_syncingView, 3, true, kInk);
    m_messageField->setObjectName(QStringLiteral("syncMessage"));
    m_progressControl = new QProgressBar(m_syncingView);
    m_progressControl->setObjectName(QStringLiteral("progressControl"));
    m_progressControl->setTextVisible(false);
    m_statusField = makeLabel(m_syncingView, 0, false, kSecondaryInk);
    m_statusField->setObjectName(QStringLiteral("syncStatus"));
    column->addWidget(m_messageField);
    column->addWidget(m_progressControl);
    column->addWidget(m_statusField);
    stack->addWidget(m_syncingView);

    m_errorView = makeProblemView(QStringLiteral("InitialSyncErrorTitle"),
                                  QStringLiteral("InitialSyncErrorMessage"), QStringLiteral("errorView"));
    m_offlineView =
        makeProblemView(QStringLiteral("InitialSyncOfflineTitle"),
                        QStringLiteral("InitialSyncOfflineMessage"), QStringLiteral("offlineView"));
    stack->addWidget(m_errorView);
    stack->addWidget(m_offlineView);

    // The labels follow the properties through their change signals, so calling the setters alone
    // updates the screen.
    connect(this, &TQInitializeViewController::syncMessageChanged, m_messageField, &QLabel::setText);
    connect(this, &TQInitializeViewController::syncStatusChanged, m_statusField, &QLabel::setText);
    connect(this, &TQInitializeViewController::syncProgressChanged, this,
            [this] { updateProgressControl(); });
    connect(this, &TQInitializeViewController::syncingChanged, this, [this] { updateProgressControl(); });
    // The syncing page's outer margins, read before any shift, are the base that placeColumns adds
    // to for every presentation.
    m_columnMargins = m_syncingView->layout()->contentsMargins();
    // The view's own events start the placement; the window and its sheets are watched later, from
    // placeColumns.
    view->installEventFilter(this);
    return view;
}

QWidget* TQInitializeViewController::makeProblemView(const QString& titleKey, const QString& messageKey,
                                                     const QString& name)
{
    // Made without a parent; adding it to the stack in loadView reparents it into the view.
    auto* presentation = new QWidget;
    presentation->setObjectName(name);
    QVBoxLayout* column = centredColumn(presentation);
    QLabel* title = makeLabel(presentation, 3, true, kInk);
    title->setObjectName(QStringLiteral("title"));
    title->setText(StringTable::text(titleKey));
    QLabel* message = makeLabel(presentation, 0, false, kSecondaryInk);
    message->setObjectName(QStringLiteral("message"));
    message->setText(StringTable::text(messageKey));
    auto* retry = new QPushButton(StringTable::text(QStringLiteral("Retry")), presentation);
    retry->setObjectName(QStringLiteral("retry"));
    // Hidden while a sheet covers the window, it keeps its place: the column does not jump.
    QSizePolicy keep = retry->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    retry->setSizePolicy(keep);
    connect(retry, &QPushButton::clicked, this, [this, retry] { this->retry(retry); });
    column->addWidget(title);
    column->addWidget(message);
    column->addSpacing(6);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    return presentation;
}

void TQInitializeViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    // After loading, the bar gets its fixed height and is set to match the current state.
    m_progressControl->setFixedHeight(kProgressHeight);
    updateProgressControl();
}

QWidget* TQInitializeViewController::presentedView() const
{
    if (!isViewLoaded())
        return nullptr;
    // The stack is the layout of the syncing page's parent, the view; the placeholder page yields
    // null.
    QWidget* current = static_cast<QStackedLayout*>(m_syncingView->parentWidget()->layout())->currentWidget();
    return current == m_syncingView || current == m_errorView || current == m_offlineView ? current : nullptr;
}

void TQInitializeViewController::present(QWidget* presentation)
{
    auto* stack = static_cast<QStackedLayout*>(view()->layout());
    stack->setCurrentWidget(presentation);
    // A page laid out while hidden measured its wrapped texts on one line: measure them again now.
    if (QLayout* layout = presentation->layout())
        layout->activate();
    // Switching pages can bring a column under a sheet, so the placement runs again.
    sheetsMayHaveMoved();
}

bool TQInitializeViewController::eventFilter(QObject*, QEvent* event)
{
    // Events of the view, of its window and of the sheets on that window.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        sheetsMayHaveMoved();
        break;
    default:
        break;
    }
    // The event is never consumed, so the watched objects still receive it.
    return false;
}

void TQInitializeViewController::sheetsMayHaveMoved()
{
    // A sheet is moved and shown in steps (parented, shown, then placed by the window manager).
    m_placement.start();
}

void TQInitializeViewController::watchWindow()
{
    // Only while the screen shows: the window goes on long after the first synchronisation.
    QWidget* window = view()->isVisible() ? view()->window() : nullptr;
    // A view that is its own window has no outer window to watch.
    if (window == view())
        window = nullptr;
    // Nothing changes for the same window; otherwise the filter moves from the old window to the
    // new one, and a hidden view keeps none.
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

void TQInitializeViewController::placeColumns()
{
    if (!isViewLoaded())
        return;
    watchWindow();
    QList<QRect> sheets;
    if (m_watchedWindow) {
        const auto children = m_watchedWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            // Only direct children that are separate windows modal to this window count as sheets.
            // Each gets the filter, so its show, hide and move events restart the placement.
            if (!child->isWindow() || child->windowModality() != Qt::WindowModal)
                continue;
            child->installEventFilter(this);
            // Hidden sheets are watched but cover nothing; frameGeometry includes the window
            // frame.
            if (child->isVisible())
                sheets.append(child->frameGeometry());
        }
    }
    // A sheet modal to the window (the tour) takes every click on the window: a Try Again shown beside it
    // would lose them. It shows again once the sheet is gone.
    for (QWidget* presentation : {m_errorView, m_offlineView})
        if (auto* retry = presentation->findChild<QPushButton*>(QStringLiteral("retry")))
            retry->setVisible(sheets.isEmpty());
    for (QWidget* presentation : {m_syncingView, m_errorView, m_offlineView}) {
        auto* outer = presentation->layout();
        auto* column =
            presentation->findChild<QWidget*>(QStringLiteral("column"), Qt::FindDirectChildrenOnly);
        QRect covered;
        for (const QRect& sheet : std::as_const(sheets))
            covered |= QRect(presentation->mapFromGlobal(sheet.topLeft()), sheet.size());
        const QRect area = presentation->rect();
        QMargins margins = m_columnMargins;
        if (column && covered.intersects(area)) {
            // The column goes below the sheet when it fits there, else where there is more room.
            const int above = covered.top() - area.top();
            const int below = area.bottom() - covered.bottom();
            const int needed = columnHeight(column) + m_columnMargins.top() + m_columnMargins.bottom();
            // If the room below is enough, or at least as much as above, the top margin pushes the
            // column past the sheet's bottom. Otherwise the bottom margin keeps it above the
            // sheet's top. With no room on either side the margins stay.
            if (below > 0 && (below >= needed || below >= above))
                margins.setTop(margins.top() + covered.bottom() + 1 - area.top());
            else if (above > 0)
                margins.setBottom(margins.bottom() + area.bottom() + 1 - covered.top());
        }
        // Margins are set only when they change, so a pass that finds the same margins causes no
        // relayout.
        if (outer->contentsMargins() != margins)
            outer->setContentsMargins(margins);
    }
}

void TQInitializeViewController::presentSyncing()
{
    // Calling view() loads the view first, so the pages exist before they are used.
    view();
    if (TQSession* session = this->session())
        session->setInitProgressConsumer(this);
    // An empty string, not a null one: the setter tells the two apart, so this replaces a null
    // status and emits.
    setSyncStatus(QString(""));
    // Reset here until a processing report says otherwise; while syncing, the bar is indeterminate
    // anyway.
    m_totalKnown = true;
    present(m_syncingView);
    setSyncing(true);
}

void TQInitializeViewController::presentError()
{
    view();
    // Emits syncingChanged, which updates the bar.
    setSyncing(false);
    // A full disk is the user's to mend, not the service's to retry: say which disk.
    QString titleKey = QStringLiteral("InitialSyncErrorTitle");
    QString message = StringTable::text(QStringLiteral("InitialSyncErrorMessage"));
    TQSession* session = this->session();
    if (session && StoreErrors::isOutOfSpace(session->lastSynchronisationError())) {
        titleKey = QStringLiteral("InitialSyncDiskFullTitle");
        message = StringTable::format(QStringLiteral("InitialSyncDiskFullMessage"),
                                      QDir::toNativeSeparators(dataFolder(session)));
    }
    // Both texts are set on each call, so an ordinary failure after a disk-full one restores the
    // default title and message.
    m_errorView->findChild<QLabel*>(QStringLiteral("title"))->setText(StringTable::text(titleKey));
    m_errorView->findChild<QLabel*>(QStringLiteral("message"))->setText(message);
    present(m_errorView);
}

void TQInitializeViewController::presentOffline()
{
    setSyncing(false);
    present(m_offlineView);
}

void TQInitializeViewController::retry(QObject*)
{
    // Without a session nothing happens.
    if (TQSession* session = this->session())
        session->start();
}

void TQInitializeViewController::progressStatus(int status, float elProcessed, quint64 elTotal,
                                                float percentage)
{
    QString message;
    QString syncStatus;
    bool processing = false;
    // The processed count is whole: the fraction is cut off.
    const auto processed = quint64(elProcessed);
    // A list still coming page by page without a total: the count alone, never "N of N".
    const bool totalKnown = elTotal != kUnknownTotal;
    switch (status) {
    case FetchingContacts:
    case FetchingFiles:
        message = StringTable::text(status == FetchingContacts ? QStringLiteral("FetchingContactsInfo")
                                                               : QStringLiteral("FetchingFilesInfo"));
        syncStatus = StringTable::text(QStringLiteral("TakingAWhile"));
        break;
    case ProcessingContacts:
        message = StringTable::text(QStringLiteral("ProcessingContactsInfo"));
        syncStatus = totalKnown ? StringTable::format(QStringLiteral("ContactsXY"), processed, elTotal)
                                : StringTable::format(QStringLiteral("ContactsSoFar"), processed);
        processing = true;
        break;
    case ProcessingFiles:
        message = StringTable::text(QStringLiteral("ProcessingFilesInfo"));
        syncStatus = totalKnown ? StringTable::format(QStringLiteral("FilesXY"), processed, elTotal)
                                : StringTable::format(QStringLiteral("FilesSoFar"), processed);
        processing = true;
        break;
    // Any other code is ignored: no text or property changes.
    default:
        return;
    }
    // The views follow the properties on the main thread; a screen gone meanwhile drops the report.
    auto apply = [this, message, syncStatus, processing, totalKnown, percentage] {
        setSyncMessage(message);
        setSyncStatus(syncStatus);
        // Fetching reports only change the texts. A processing report also ends the indeterminate
        // syncing state and sets the percentage. setSyncing already updates the bar through its
        // signal; the direct update covers a change in m_totalKnown alone.
        if (processing) {
            if (m_syncing)
                setSyncing(false);
            m_totalKnown = totalKnown;
            setSyncProgress(percentage);
            updateProgressControl();
        }
    };
    // On the object's own thread the changes apply at once; otherwise they are queued to that
    // thread.
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
}

void TQInitializeViewController::setSyncing(bool syncing)
{
    if (m_syncing == syncing)
        return;
    m_syncing = syncing;
    emit syncingChanged(syncing);
}

void TQInitializeViewController::setSyncStatus(const QString& status)
{
    // Null and empty differ here, so a change between them still emits; setSyncMessage compares
    // the text alone.
    if (m_syncStatus == status && m_syncStatus.isNull() == status.isNull())
        return;
    m_syncStatus = status;
    emit syncStatusChanged(status);
}

void TQInitializeViewController::setSyncProgress(double progress)
{
    // Exact comparison: any different value emits.
    if (m_syncProgress == progress)
        return;
    m_syncProgress = progress;
    emit syncProgressChanged(progress);
}

void TQInitializeViewController::setSyncMessage(const QString& message)
{
    if (m_syncMessage == message)
        return;
    m_syncMessage = message;
    emit syncMessageChanged(message);
}

void TQInitializeViewController::updateProgressControl()
{
    // Null until loadView runs.
    if (!m_progressControl)
        return;
    // Indeterminate while fetching and while the total is not known, the percentage once it is.
    if (m_syncing || !m_totalKnown) {
        // A range of 0 to 0 makes the bar indeterminate.
        m_progressControl->setRange(0, 0);
    } else {
        m_progressControl->setRange(0, 100);
        // Rounded to the nearest whole percent, so 42.6 shows as 43.
        m_progressControl->setValue(qRound(m_syncProgress));
    }
}

} // namespace tavrel
