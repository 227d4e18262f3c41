#pragma once

#include "lists/TQItemDetailsController.h"

#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <functional>

class QThread;

namespace tavrel {

class SpinningIndicator;
class TQHostView;

// The preview tab of a document's detail view: a picture of the document's content at the size of
// the tab, drawn on a thread of its own from the cached copy (downloaded first when there is none),
// and opened by a double click. A collection has no picture; where there is none, the label says why
// (no copy could be downloaded, a kind nothing here draws, a file too large or unreadable). The picture
// is drawn again only when the tab's size changes. While installed in a window it hides the main
// window's status bar. Main thread only, but for the drawing.
class TQFilePreviewController : public TQItemDetailsController
{
    Q_OBJECT
public:
    // Makes a picture of a file's content of at most that size; a null image when it cannot.
    using Thumbnailer = std::function<QImage(const QString& path, const QSize& size)>;

    explicit TQFilePreviewController(QObject* parent = nullptr);
    ~TQFilePreviewController() override;

    // pictureOfFile unless set (tests give their own).
    void setThumbnailer(Thumbnailer thumbnailer) { m_thumbnailer = std::move(thumbnailer); }
    // A picture of an image, a PDF's first page or the start of a text, fitted to the size; a null
    // image for any other kind, or a file too large or unreadable. Safe on any thread.
    static QImage pictureOfFile(const QString& path, const QSize& size);
    // The key of the sentence saying why a file gave no picture. Safe on any thread.
    static QString reasonForNoPicture(const QString& path);
    void setItem(const ManagedObjectPtr& item) override;

    TQHostView* previewHolder();
    QLabel* errorLabel();
    SpinningIndicator* progress();
    // A download or a drawing is under way.
    bool isProcessed() const { return m_processed; }
    void setIsProcessed(bool processed);
    // The last picture drawn, kept across refreshes.
    QImage preview() const;
    // Where the record's cached copy is: made the first time the record has one, kept from then on.
    QUrl itemURL();

    void viewDidInstall() override;
    void viewDidUninstall() override;
    // Shows the picture, or starts the download or the drawing it needs.
    void refresh() override;
    // Draws the picture of the cached copy on a thread of its own, at the holder's size.
    void generatePreview();
    void downloadDidFinishWithResult(const QVariant& result, const QVariant& error);
    // The drawing's end: shows the picture, or the error label saying why there is none.
    void notifyPreviewUpdate();

    void openFile(QObject* sender);
    void openInBrowser(QObject* sender);
    // Opening the document; no new items here.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

signals:
    // A drawing ended and its outcome is shown.
    void previewDidUpdate();

protected:
    QWidget* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPreview();
    // Hides the main window's status bar, or shows it again.
    void blockStatusBar(bool blocked);
    void showReason(const QString& key);
    void scheduleRefresh();
    bool isCollection() const;

    Thumbnailer m_thumbnailer;
    QPointer<TQHostView> m_previewHolder;
    QPointer<QLabel> m_errorLabel;
    QPointer<SpinningIndicator> m_progress;
    bool m_processed = false;
    bool m_refreshScheduled = false;
    bool m_blocksStatusBar = false;
    mutable QMutex m_lock;
    QImage m_preview;
    // Why the last drawing gave no picture (a string key); empty when it gave one.
    QString m_reason;
    // The holder's size the picture was drawn for.
    QSize m_previewHolderSize;
    QUrl m_itemURL;
    QThread* m_drawing = nullptr;
};

} // namespace tavrel
