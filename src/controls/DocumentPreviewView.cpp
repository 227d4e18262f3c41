#include "controls/DocumentPreviewView.h"

#include "controls/SpinningIndicator.h"
#include "controls/TQBytesToReadableStringTransformer.h"
#include "platform/runtime/PdfPageTree.h"
#include "platform/ui/BoundedPictures.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WrappedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <sys/stat.h>

namespace tavrel {

namespace {

// Larger text files are shown up to here: a preview, not an editor.
constexpr qint64 kMaximumTextBytes = 2 * 1024 * 1024;
// PDF pages drawn at most; the rest is the application's job.
constexpr int kMaximumPdfPages = 30;
constexpr int kPageGap = 12;

// Resources an HTML page names: as many as a page of pictures has, no more.
constexpr int kMaximumResources = 200;

// One drawn page, painted from its image as it is: no copy into a pixmap.
class PdfPage : public QWidget
{
public:
    PdfPage(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image)
    {
        setObjectName(QStringLiteral("pdfPage"));
        setFixedSize(m_image.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPointF(0, 0), m_image); }

private:
    QImage m_image;
};

// The text page's document. An HTML page loads only what lies beside it (see the view's class comment):
// the document answers for itself, since QTextDocument reads any local file its editor does not give, and
// a refused picture is an empty one, since the rich text engine reads the file itself when it gets none.
class PreviewDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

    // The folder the page's resources may come from; empty: none.
    void setResourceFolder(const QString& folder)
    {
        m_folder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        m_loaded = 0;
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QVariant nothing =
            type == QTextDocument::ImageResource ? QVariant(refusedPicture()) : QVariant(QString());
        const QString path = allowedFile(name);
        if (path.isEmpty() || m_loaded >= kMaximumResources ||
            (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource))
            return nothing;
        ++m_loaded;
        if (type == QTextDocument::ImageResource) {
            QImageReader reader(path);
            const QSize size = reader.size();
            if (!size.isValid() || qint64(size.width()) * size.height() > BoundedPictures::kMaximumPixels)
                return nothing;
            const QImage image = reader.read();
            return image.isNull() ? nothing : QVariant(image);
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nothing;
        return QString::fromUtf8(file.read(DocumentPreviewView::kMaximumResourceBytes));
    }

private:
    static QImage refusedPicture()
    {
        QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        return picture;
    }

    // The file a name relative to the page stands for: inside the folder once links are followed, a
    // regular file of a bounded size. Empty for a scheme (file:, data:, qrc: ...), a host, an absolute path.
    QString allowedFile(const QUrl& name) const
    {
        const QString relative = name.path();
        if (m_folder.isEmpty() || !name.scheme().isEmpty() || !name.host().isEmpty() || relative.isEmpty() ||
            QDir::isAbsolutePath(relative))
            return {};
        const QString path = QFileInfo(QDir(m_folder).filePath(relative)).canonicalFilePath();
        struct stat info;
        if (!path.startsWith(m_folder + QLatin1Char('/')) ||
            ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_size > DocumentPreviewView::kMaximumResourceBytes)
            return {};
        return path;
    }

    QString m_folder;
    int m_loaded = 0;
};

QLabel* messageLabel(QWidget* parent, qreal points, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(Drawing::font(points, weight));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

DocumentPreviewView::Page pageForType(const QMimeType& type)
{
    if (type.inherits(QStringLiteral("application/pdf")))
        return DocumentPreviewView::Page::Pdf;
    if (type.inherits(QStringLiteral("text/html")))
        return DocumentPreviewView::Page::Html;
    if (type.name().startsWith(QLatin1String("image/")) &&
        QImageReader::supportedMimeTypes().contains(type.name().toLatin1()))
        return DocumentPreviewView::Page::Image;
    if (type.inherits(QStringLiteral("text/plain")))
        return DocumentPreviewView::Page::Text;
    return DocumentPreviewView::Page::Card;
}

} // namespace

DocumentPreviewView::Page DocumentPreviewView::pageForFile(const QString& path)
{
    const QMimeDatabase types;
    const Page named = pageForType(types.mimeTypeForFile(path));
    if (named != Page::Card)
        return named;
    // A name may promise a kind its bytes are not (an export named after its document's kind that holds
    // a PDF): a PDF or a picture is known by its bytes, as the thumbnails read it.
    const Page read = pageForType(types.mimeTypeForFile(path, QMimeDatabase::MatchContent));
    return read == Page::Pdf || read == Page::Image ? read : Page::Card;
}

DocumentPreviewView::DocumentPreviewView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Drawing::grey(0.93));
    setPalette(colours);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(new QWidget(this)); // empty

    m_pdfArea = new QScrollArea(this);
    m_pdfArea->setObjectName(QStringLiteral("pdfPages"));
    m_pdfArea->setFrameShape(QFrame::NoFrame);
    m_pdfArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pdfArea->setBackgroundRole(QPalette::Dark);
    m_pdfArea->setWidgetResizable(false);
    m_stack->addWidget(m_pdfArea);

    m_imageLabel = new QLabel(this);
    m_imageLabel->setObjectName(QStringLiteral("image"));
    m_imageLabel->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_imageLabel);

    m_text = new QTextBrowser(this);
    m_text->setDocument(new PreviewDocument(m_text));
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setFrameShape(QFrame::NoFrame);
    // A preview never follows links out of the page: the generated pages link nothing that matters.
    m_text->setOpenLinks(false);
    m_text->setOpenExternalLinks(false);
    m_stack->addWidget(m_text);

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("loadingPage"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch();
    m_spinner = new SpinningIndicator(m_loading);
    m_spinner->setFixedSize(32, 32);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_loadingLabel = messageLabel(m_loading, 13);
    loadingLayout->addWidget(m_loadingLabel);
    loadingLayout->addStretch();
    m_stack->addWidget(m_loading);

    m_errorPage = new QWidget(this);
    m_errorPage->setObjectName(QStringLiteral("errorPage"));
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch();
    auto* errorIcon = new QLabel(m_errorPage);
    errorIcon->setPixmap(ImageRegistry::themeIcon(QStringLiteral("dialog-warning")).pixmap(48, 48));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorIcon);
    m_errorLabel = messageLabel(m_errorPage, 13);
    errorLayout->addWidget(m_errorLabel);
    errorLayout->addStretch();
    m_stack->addWidget(m_errorPage);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("card"));
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->addStretch();
    m_cardIcon = new QLabel(m_card);
    m_cardIcon->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(m_cardIcon);
    m_cardTitle = messageLabel(m_card, 15, QFont::DemiBold);
    cardLayout->addWidget(m_cardTitle);
    m_cardSize = messageLabel(m_card, 12);
    m_cardSize->setForegroundRole(QPalette::PlaceholderText);
    cardLayout->addWidget(m_cardSize);
    m_openButton = new QPushButton(StringTable::text(QStringLiteral("PreviewOpen")), m_card);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    cardLayout->addSpacing(8);
    cardLayout->addWidget(m_openButton, 0, Qt::AlignHCenter);
    cardLayout->addStretch();
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        if (m_open)
            m_open();
    });
    m_stack->addWidget(m_card);
    // One drawing at a time: a new one stops the one before.
    m_renderer.setMaxThreadCount(1);
}

DocumentPreviewView::~DocumentPreviewView()
{
    stopRendering();
    m_renderer.waitForDone();
    delete m_image;
}

bool DocumentPreviewView::isSpinning() const
{
    return m_page == Page::Loading && m_spinner->isAnimating();
}

void DocumentPreviewView::showPage(Page page)
{
    m_page = page;
    if (page != Page::Loading)
        m_spinner->stopAnimation();
    // The stacked pages, in the order they were added; HTML shares the text page.
    static const QList<Page> order = {Page::Empty,   Page::Pdf,   Page::Image, Page::Text,
                                      Page::Loading, Page::Error, Page::Card};
    m_stack->setCurrentIndex(int(order.indexOf(page == Page::Html ? Page::Text : page)));
}

void DocumentPreviewView::clear()
{
    stopRendering();
    m_title.clear();
    m_path.clear();
    showPage(Page::Empty);
}

void DocumentPreviewView::showLoading(const QString& title)
{
    stopRendering();
    m_title = title;
    m_path.clear();
    m_loadingLabel->setText(
        WrappedText::breakableRuns(StringTable::format(QStringLiteral("Loading %@"), title)));
    showPage(Page::Loading);
    m_spinner->startAnimation();
}

void DocumentPreviewView::showError(const QString& title, const QString& reasonKey)
{
    stopRendering();
    m_title = title;
    m_path.clear();
    QString text = StringTable::format(QStringLiteral("PreviewErrorFormat"), title);
    if (!reasonKey.isEmpty())
        text += QLatin1Char('\n') + StringTable::text(reasonKey);
    m_errorLabel->setText(text);
    showPage(Page::Error);
}

QSize DocumentPreviewView::largestImageSize() const
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return {kMaximumImageSide, kMaximumImageSide};
    const QSize pixels = shownOn->size() * shownOn->devicePixelRatio();
    return pixels.boundedTo({kMaximumImageSide, kMaximumImageSide}).expandedTo({1, 1});
}

void DocumentPreviewView::showFile(const QString& path, const QString& title, qint64 size)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        showError(title);
        return;
    }
    stopRendering();
    m_title = title;
    m_path = path;
    const Page page = pageForFile(path);
    switch (page) {
    case Page::Pdf:
        // The loading page stands until the first page is drawn.
        m_loadingLabel->setText(
            WrappedText::breakableRuns(StringTable::format(QStringLiteral("Loading %@"), title)));
        showPage(Page::Loading);
        m_spinner->startAnimation();
        renderPdf(path);
        return;
    case Page::Image: {
        // Kept no larger than the screen shows it: a large picture is read scaled, or said too large.
        bool tooLarge = false;
        auto image =
            std::make_unique<QImage>(BoundedPictures::readFitting(path, largestImageSize(), &tooLarge));
        if (image->isNull()) {
            showError(title, tooLarge ? QStringLiteral("PreviewPictureTooLarge")
                                      : QStringLiteral("PreviewPictureUnreadable"));
            return;
        }
        delete m_image;
        m_image = image.release();
        break;
    }
    case Page::Text:
    case Page::Html: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            showError(title);
            return;
        }
        const QString text = QString::fromUtf8(file.read(kMaximumTextBytes));
        auto* document = static_cast<PreviewDocument*>(m_text->document());
        if (page == Page::Html) {
            // Relative images of a generated page sit next to it.
            document->setResourceFolder(info.absolutePath());
            m_text->setHtml(text);
        } else {
            document->setResourceFolder({});
            m_text->setPlainText(text);
            m_text->setFont(Drawing::font(12));
        }
        break;
    }
    default: {
        m_cardIcon->setPixmap(ImageRegistry::fileTypeIcon(info.fileName()).pixmap(128, 128));
        m_cardTitle->setText(title);
        const qint64 bytes = size >= 0 ? size : info.size();
        m_cardSize->setText(TQBytesToReadableStringTransformer().transformedValue(bytes).toString());
        break;
    }
    }
    showPage(page);
    if (page == Page::Image)
        layoutImage();
}

QScrollBar* DocumentPreviewView::verticalScrollBar() const
{
    switch (m_page) {
    case Page::Pdf:
        return m_pdfArea->verticalScrollBar();
    case Page::Text:
    case Page::Html:
        return m_text->verticalScrollBar();
    default:
        return nullptr;
    }
}

bool DocumentPreviewView::scrollByKey(const QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    if (!bar || !event || (event->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)))
        return false;
    switch (event->key()) {
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    default:
        return false;
    }
}

int DocumentPreviewView::pdfPageWidth() const
{
    // The area fills the view, less its scroll bar; it may not be laid out yet.
    const int room = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return qMax(240, room - 2 * kPageGap);
}

void DocumentPreviewView::renderPdf(const QString& path)
{
    stopRendering();
    const quint64 generation = ++m_generation;
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    m_rendering = true;
    m_pageCount = 0;
    m_renderedWidth = pdfPageWidth();
    const qreal ratio = devicePixelRatioF();
    const qreal pixels = m_renderedWidth * ratio;
    m_renderer.start([this, path, generation, stop, pixels, ratio] {
        QPdfDocument document;
        if (!*stop && PdfPageTree::mayOpen(path) && document.load(path) == QPdfDocument::Error::None) {
            qint64 left = kMaximumPdfPixels;
            for (int index = 0; index < qMin(document.pageCount(), kMaximumPdfPages) && !*stop; ++index) {
                const QSize size = BoundedPictures::pagePixels(document.pagePointSize(index), pixels, left);
                if (size.isEmpty())
                    continue;
                QImage image = BoundedPictures::renderPage(document, index, size);
                if (image.isNull())
                    continue;
                left -= qint64(size.width()) * size.height();
                image.setDevicePixelRatio(ratio);
                QMetaObject::invokeMethod(
                    this, [this, generation, image] { addRenderedPage(generation, image); },
                    Qt::QueuedConnection);
            }
        }
        QMetaObject::invokeMethod(
            this, [this, generation] { renderingEnded(generation); }, Qt::QueuedConnection);
    });
}

void DocumentPreviewView::stopRendering()
{
    if (m_stop)
        *m_stop = true;
    m_stop.reset();
    m_rendering = false;
    ++m_generation;
}

void DocumentPreviewView::addRenderedPage(quint64 generation, const QImage& image)
{
    if (generation != m_generation)
        return;
    if (m_pageCount == 0 || !m_pdfPages) {
        // The first page of a drawing replaces what was shown.
        auto* pages = new QWidget;
        auto* layout = new QVBoxLayout(pages);
        layout->setContentsMargins(kPageGap, kPageGap, kPageGap, kPageGap);
        layout->setSpacing(kPageGap);
        m_pdfArea->setWidget(pages); // frees the pages shown before
        m_pdfPages = pages;
        if (m_page != Page::Pdf)
            showPage(Page::Pdf);
    }
    auto* page = new PdfPage(image, m_pdfPages);
    m_pdfPages->layout()->addWidget(page);
    // Shown now, not when the layout gets to it: the pages take the size of those they show, and a page
    // not shown yet counts for nothing.
    page->show();
    m_pdfPages->adjustSize();
    ++m_pageCount;
}

void DocumentPreviewView::renderingEnded(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_rendering = false;
    m_stop.reset();
    if (m_pageCount == 0)
        showError(m_title);
}

void DocumentPreviewView::layoutImage()
{
    if (!m_image || m_image->isNull())
        return;
    const QSize room = size() - QSize(24, 24);
    QSize shown = m_image->size();
    if (shown.width() > room.width() || shown.height() > room.height())
        shown.scale(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap =
        QPixmap::fromImage(m_image->scaled(shown * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    m_imageLabel->setPixmap(pixmap);
}

void DocumentPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_page == Page::Image)
        layoutImage();
    else if ((m_page == Page::Pdf || m_rendering) && !m_path.isEmpty() &&
             qAbs(pdfPageWidth() - m_renderedWidth) > 40)
        renderPdf(m_path);
}

} // namespace tavrel
