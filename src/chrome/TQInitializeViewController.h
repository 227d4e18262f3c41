#pragma once

#include "progress/IProgressStatusConsumer.h"
#include "window/IFirstSynchronisationView.h"
#include "window/TQViewController.h"

#include <QMargins>
#include <QPointer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrel {

class TQSession;

// What the main window's content area shows while a newly signed-in account's store is filled for
// the first time: the syncing presentation (message, status line and progress bar fed by the full
// synchronisation's reports), the error presentation (the synchronisation failed) or the offline one
// (the connection went during it), both with a button that starts the session again.
//
// A sheet shown over the window meanwhile (the first-run tour, centred over it) would hide the presentation's
// column: while one is up, the column stands in the part of the screen the sheet leaves free, and its
// Try Again is hidden (the sheet, modal to the window, takes every click on it).
//
// The error presentation says a full disk as such, naming the folder of the session's store.
//
// The reports (progressStatus) arrive on the synchronisation's worker thread; the screen computes the
// new texts there and sets its properties on the main thread, where the views follow them.
class TQInitializeViewController : public TQViewController,
                                   public IFirstSynchronisationView,
                                   public IProgressStatusConsumer
{
    Q_OBJECT
    Q_PROPERTY(bool syncing READ isSynching WRITE setSyncing NOTIFY syncingChanged)
    Q_PROPERTY(QString syncStatus READ syncStatus WRITE setSyncStatus NOTIFY syncStatusChanged)
    Q_PROPERTY(double syncProgress READ syncProgress WRITE setSyncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage WRITE setSyncMessage NOTIFY syncMessageChanged)
public:
    // The reports' codes.
    enum ProgressCode {
        FetchingContacts = 666,
        FetchingFiles = 777,
        ProcessingContacts = 888,
        ProcessingFiles = 999
    };

    explicit TQInitializeViewController(QObject* parent = nullptr);
    // Stops receiving the synchronisation's reports.
    ~TQInitializeViewController() override;

    // The session whose first synchronisation the screen follows; the current session unless set.
    TQSession* session() const;
    void setSession(TQSession* session);

    QWidget* syncingView() const { return m_syncingView; }
    QWidget* errorView() const { return m_errorView; }
    QWidget* offlineView() const { return m_offlineView; }
    QProgressBar* progressControl() const { return m_progressControl; }
    // The presentation on show, none before the first.
    QWidget* presentedView() const;

    bool isSynching() const { return m_syncing; }
    void setSyncing(bool syncing);
    QString syncStatus() const { return m_syncStatus; }
    void setSyncStatus(const QString& status);
    double syncProgress() const { return m_syncProgress; }
    void setSyncProgress(double progress);
    QString syncMessage() const { return m_syncMessage; }
    void setSyncMessage(const QString& message);

    void awakeFromNib() override;

    // Registers for the reports, then shows the syncing presentation with an indeterminate bar.
    void presentSyncing() override;
    void presentError() override;
    void presentOffline() override;
    // Starts the session again.
    void retry(QObject* sender);

    // A report of the full synchronisation, on its worker thread (or any thread).
    void progressStatus(int status, float elProcessed, quint64 elTotal, float percentage) override;

signals:
    void syncingChanged(bool syncing);
    void syncStatusChanged(const QString& status);
    void syncProgressChanged(double progress);
    void syncMessageChanged(const QString& message);

protected:
    QWidget* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the window the view is shown in and the sheets on it; places the columns after this turn.
    void sheetsMayHaveMoved();
    void watchWindow();
    void placeColumns();
    void present(QWidget* presentation);
    QWidget* makeProblemView(const QString& titleKey, const QString& messageKey, const QString& name);
    void updateProgressControl();

    QPointer<TQSession> m_session;
    QWidget* m_syncingView = nullptr;
    QWidget* m_errorView = nullptr;
    QWidget* m_offlineView = nullptr;
    QProgressBar* m_progressControl = nullptr;
    QLabel* m_messageField = nullptr;
    QLabel* m_statusField = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QMargins m_columnMargins;
    QTimer m_placement;
    bool m_syncing = false;
    // Whether the last processing report knew the list's total.
    bool m_totalKnown = true;
    QString m_syncStatus;
    double m_syncProgress = 0;
    QString m_syncMessage;
};

} // namespace tavrel
