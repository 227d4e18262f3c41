#pragma once

#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QStackedLayout;
class QTextBrowser;

namespace tavrel {

class SpinningIndicator;

// Shows one document as the preview window and the detail view's preview tab do: a PDF page by page
// (Qt PDF), an image scaled to fit, plain text, HTML (a collection's generated page among them), the
// loading page under a spinner while a copy downloads, the error page with its reason (when known)
// when there is nothing to show, and for kinds nothing here can draw (office formats) a card with the
// document's icon, title and size and an Open button. Main thread only.
//
// Documents come from outside: PDF pages are drawn on a thread of the view's own, each within the caps
// of BoundedPictures and all within kMaximumPdfPixels, and shown as they come (the loading page stands
// until the first); a view that goes or shows something else stops the drawing. An HTML page loads
// nothing but pictures and style sheets named relative to it that are regular files inside its folder,
// each of at most kMaximumResourceBytes.
class DocumentPreviewView : public QWidget
{
    Q_OBJECT
public:
    enum class Page { Empty, Pdf, Image, Text, Html, Loading, Error, Card };
    static constexpr qint64 kMaximumPdfPixels = 128 * 1024 * 1024;
    static constexpr qint64 kMaximumResourceBytes = 8 * 1024 * 1024;
    // A picture is kept at most at its screen's size, and never with a side longer than this.
    static constexpr int kMaximumImageSide = 8192;
    // How a file is shown, by its name's content type; a name of a kind nothing here draws yields to a
    // PDF or a picture its bytes hold.
    static Page pageForFile(const QString& path);

    explicit DocumentPreviewView(QWidget* parent = nullptr);
    ~DocumentPreviewView() override;

    // A file on disk; a file that cannot be read shows the error page. The size is shown on the card of a
    // kind that cannot be drawn (negative: the file's own).
    void showFile(const QString& path, const QString& title, qint64 size = -1);
    void showLoading(const QString& title);
    // The error page; the reason (a key of the string table) says why, when known.
    void showError(const QString& title, const QString& reasonKey = QString());
    void clear();

    Page page() const { return m_page; }
    QString title() const { return m_title; }
    QString path() const { return m_path; }
    bool isSpinning() const;
    // Number of PDF pages drawn, and whether more are being drawn.
    int pageCount() const { return m_pageCount; }
    bool isRendering() const { return m_rendering; }
    // The card's Open button, and what it does.
    QPushButton* openButton() const { return m_openButton; }
    void setOpenHandler(std::function<void()> handler) { m_open = std::move(handler); }
    // Moves a PDF's pages or a text by a key that pages or goes to an end (Page Up, Page Down, Home,
    // End, with or without Ctrl); false for any other key or a page that does not scroll.
    bool scrollByKey(const QKeyEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(Page page);
    // The scroll bar of the page shown, nullptr where it does not scroll.
    QScrollBar* verticalScrollBar() const;
    void renderPdf(const QString& path);
    void stopRendering();
    void addRenderedPage(quint64 generation, const QImage& image);
    void renderingEnded(quint64 generation);
    int pdfPageWidth() const;
    QSize largestImageSize() const;
    void layoutImage();
    void setMessage(QLabel* label, const QString& text);

    Page m_page = Page::Empty;
    QString m_title;
    QString m_path;
    int m_pageCount = 0;
    bool m_rendering = false;
    quint64 m_generation = 0; // of the drawing under way: answers of earlier ones are dropped
    std::shared_ptr<std::atomic_bool> m_stop;
    int m_renderedWidth = 0;
    QImage* m_image = nullptr;
    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_pdfArea = nullptr;
    QWidget* m_pdfPages = nullptr;
    QLabel* m_imageLabel = nullptr;
    QTextBrowser* m_text = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_loadingLabel = nullptr;
    SpinningIndicator* m_spinner = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_card = nullptr;
    QLabel* m_cardIcon = nullptr;
    QLabel* m_cardTitle = nullptr;
    QLabel* m_cardSize = nullptr;
    QPushButton* m_openButton = nullptr;
    std::function<void()> m_open;
    QThreadPool m_renderer;
};

} // namespace tavrel
