#include "window/TQNotificationController.h"

#include "controls/ControlPopovers.h"
#include "controls/TQHostView.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QPropertyAnimation>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrel {

namespace {
constexpr int kInsetX = 8;
constexpr int kInsetY = 5;
} // namespace

TQNotificationController* TQNotificationController::sharedNotificationController()
{
    static auto* shared = new TQNotificationController;
    return shared;
}

TQNotificationController::TQNotificationController()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TQNotificationController::displayTimeDidEnd);
    connect(&m_holdWatch, &QTimer::timeout, this, &TQNotificationController::checkHoldSoon);
}

TQHostView* TQNotificationController::view()
{
    if (!m_view) {
        m_view = new TQHostView;
        m_view->setObjectName(QStringLiteral("notificationView"));
        m_view->setBackgroundColor(QColor(0xfb, 0xf3, 0xc9));
        auto* layout = new QVBoxLayout(m_view);
        layout->setContentsMargins(0, 0, 0, 0);
        m_notificationArea = new QTextBrowser(m_view);
        m_notificationArea->setObjectName(QStringLiteral("notificationArea"));
        m_notificationArea->setOpenLinks(false);
        // Its links answer the mouse; the keyboard stays with the list the user works in, also once
        // the banner has gone.
        m_notificationArea->setFocusPolicy(Qt::NoFocus);
        m_view->setFocusPolicy(Qt::NoFocus);
        m_notificationArea->setOpenExternalLinks(false);
        m_notificationArea->setFrameShape(QFrame::NoFrame);
        m_notificationArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_notificationArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_notificationArea->viewport()->setAutoFillBackground(false);
        m_notificationArea->setAttribute(Qt::WA_TranslucentBackground);
        m_notificationArea->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
        m_notificationArea->document()->setDocumentMargin(0);
        layout->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
        m_notificationArea->document()->setDefaultStyleSheet(QStringLiteral(
            "body { color: #292929; } a { color: #000000; font-weight: bold; text-decoration: none; }"));
        QFont font = m_notificationArea->font();
        font.setPixelSize(12);
        m_notificationArea->document()->setDefaultFont(font);
        connect(m_notificationArea, &QTextBrowser::anchorClicked, this,
                &TQNotificationController::clickedOnLink);
        m_view->installEventFilter(this);
        layout->addWidget(m_notificationArea);
        m_view->hide();
        if (!m_html.isEmpty())
            m_notificationArea->setHtml(m_html);
    }
    return m_view;
}

QTextBrowser* TQNotificationController::notificationArea()
{
    view();
    return m_notificationArea;
}

void TQNotificationController::setMessage(const QString& message, const QString& action,
                                          const QString& actionTitle)
{
    setMessage(message, action.isEmpty() ? QList<Link>() : QList<Link>{{action, actionTitle}});
}

void TQNotificationController::setMessage(const QString& message, const QList<Link>& links)
{
    if (message.isEmpty())
        return;
    // What the user is told, for whoever reads the log after them (and the end-to-end tests).
    TQLog("Banner: %@", message);
    QString html = QStringLiteral("<body>") + message.toHtmlEscaped() + QStringLiteral("&nbsp;");
    QStringList anchors;
    m_links.clear();
    for (const Link& link : links) {
        if (link.action.isEmpty())
            continue;
        m_links.append(link.action);
        QString title = link.title.isEmpty() ? link.action : link.title;
        // A link is one piece, as a button would be: when the line is full it goes to the next one
        // whole, never "Try" at the end of one line and "Again" at the start of the next.
        title.replace(QLatin1Char(' '), QChar(0xa0));
        anchors << QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(link.action)), title.toHtmlEscaped());
    }
    html += anchors.join(QStringLiteral(" &nbsp; "));
    html += QStringLiteral("</body>");
    m_html = html;
    notificationArea()->setHtml(html);
    // A banner open in its band grows or shrinks with its text.
    if (m_view && m_view->isVisible() && isInBand() && !isSliding())
        setBandHeight(textHeight(m_view->width()));
    linksDidChange();
}

void TQNotificationController::linksDidChange()
{
    if (INotificationControllerDelegate* delegate = m_delegate.get())
        delegate->notificationControllerOffersLinks(this, m_links + m_lastingLinks);
}

QString TQNotificationController::plainText()
{
    // The space after the message is a non-breaking one in the document; it is a space all the same.
    return notificationArea()->toPlainText().replace(QChar(0xa0), QLatin1Char(' '));
}

bool TQNotificationController::isShown() const
{
    return m_view && m_view->parentWidget() && m_view->isVisible();
}

void TQNotificationController::showNotification()
{
    view()->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("notification_background")));
    if (isLasting() && isShown()) {
        // A passing message over the lasting one: shown for its time, then the lasting one is back.
        m_timer.start(int(kDisplayTime.milliseconds()));
        return;
    }
    installNotificationArea();
}

void TQNotificationController::showLastingNotification()
{
    m_lastingHtml = m_html.isEmpty() ? QStringLiteral("<body></body>") : m_html;
    m_lastingLinks = m_links;
    m_timer.stop();
    view()->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("notification_background")));
    installLastingArea();
}

int TQNotificationController::textHeight(int width)
{
    QTextDocument* document = notificationArea()->document();
    document->setTextWidth(width - 2 * kInsetX);
    return int(std::ceil(document->documentLayout()->documentSize().height())) + 2 * kInsetY;
}

void TQNotificationController::installLastingArea()
{
    QWidget* referral = m_referralView;
    QWidget* column = referral ? referral->parentWidget() : nullptr;
    auto* rows = column ? qobject_cast<QBoxLayout*>(column->layout()) : nullptr;
    if (!rows) {
        // Nowhere to lay it in: over the column, as a passing one, only without its timer.
        installNotificationArea();
        return;
    }
    TQHostView* banner = view();
    if (banner->parentWidget() == column && isInBand()) {
        // A passing banner in its band (or leaving it) stays there as the lasting one.
        if (m_slide)
            m_slide->stop();
        if (m_fade)
            m_fade->stop();
        Animations::setOpacity(banner, 1.0);
        setBandHeight(textHeight(banner->width()));
        banner->show();
        return;
    }
    if (m_slide)
        m_slide->stop();
    if (m_fade)
        m_fade->stop();
    banner->hide();
    banner->setParent(column);
    banner->setMinimumHeight(0);
    banner->setMaximumHeight(QWIDGETSIZE_MAX);
    Animations::setOpacity(banner, 1.0);
    banner->setFixedHeight(0);
    m_bandHeight = 0;
    m_referringView = referral;
    layInBand(rows, referral);
    banner->show();
    setBandHeight(textHeight(referral->width()));
    rows->activate();
}

void TQNotificationController::removeFromWindow()
{
    m_leaving = false;
    if (m_slide)
        m_slide->stop();
    if (m_fade)
        m_fade->stop();
    if (!m_view)
        return;
    const int band = std::exchange(m_bandHeight, 0);
    m_view->hide();
    if (QWidget* column = m_view->parentWidget())
        if (QLayout* rows = column->layout())
            rows->removeWidget(m_view);
    m_view->setMinimumHeight(0);
    m_view->setMaximumHeight(QWIDGETSIZE_MAX);
    m_view->setParent(nullptr);
    bandDidChange(band, 0);
}

void TQNotificationController::displayTimeDidEnd()
{
    if (isLasting()) {
        m_html = m_lastingHtml;
        m_links = m_lastingLinks;
        notificationArea()->setHtml(m_html);
        if (m_view && isInBand())
            setBandHeight(textHeight(m_view->width()));
        linksDidChange();
        return;
    }
    hideNotificationArea();
}

bool TQNotificationController::isInBand() const
{
    QWidget* column = m_view ? m_view->parentWidget() : nullptr;
    QLayout* rows = column ? column->layout() : nullptr;
    // While the content is held the banner lies over the band's place, out of the layout.
    return rows &&
           (rows->indexOf(m_view) >= 0 || (m_holding && m_heldBand && m_heldBand->parentWidget() == column));
}

void TQNotificationController::layInBand(QBoxLayout* rows, QWidget* referral)
{
    if (m_holding && m_heldBand && m_heldBand->parentWidget() == m_view->parentWidget()) {
        placeOverHeldBand();
        return;
    }
    rows->insertWidget(rows->indexOf(referral), m_view);
}

bool TQNotificationController::isSliding() const
{
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

bool TQNotificationController::eventFilter(QObject* watched, QEvent* event)
{
    // A banner in its band keeps the height of its text as the window's width changes.
    if (watched == m_view && event->type() == QEvent::Resize && m_view->isVisible() && isInBand() &&
        !isSliding()) {
        const int height = textHeight(m_view->width());
        if (height != m_bandHeight)
            setBandHeight(height);
    }
    // The banner lies over the held band's place, as wide as it.
    if (watched == m_heldBand && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverHeldBand();
    // While the content is held, whatever may have taken the pointer off it (or closed a menu over it)
    // has it looked at again.
    if (m_holding) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowDeactivate:
            checkHoldSoon();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TQNotificationController::setBandHeight(int height)
{
    if (!m_view)
        return;
    const int before = std::exchange(m_bandHeight, height);
    m_view->setFixedHeight(height);
    bandDidChange(before, height);
    placeOverHeldBand();
}

void TQNotificationController::bandDidChange(int before, int after)
{
    if (before == after || m_holding || !isContentUnderPointer())
        return;
    holdContent(before);
}

bool TQNotificationController::isContentUnderPointer() const
{
    QWidget* referral = m_referringView ? m_referringView : m_referralView;
    if (!referral || !referral->isVisible())
        return false;
    // A choice made in it is about the row it was opened on, where the pointer was.
    if (QApplication::activePopupWidget() || ControlPopovers::presentModalContentController())
        return true;
    const QPoint pointer = QCursor::pos();
    // While held, the banner lies over the column's top: released there, the column would drop under
    // the pointer and the next click land on the banner.
    if (m_holding && m_view && m_view->isVisible() && m_view->rect().contains(m_view->mapFromGlobal(pointer)))
        return true;
    return referral->rect().contains(referral->mapFromGlobal(pointer));
}

void TQNotificationController::holdContent(int extent)
{
    QWidget* referral = m_referringView ? m_referringView : m_referralView;
    QWidget* column = referral ? referral->parentWidget() : nullptr;
    auto* rows = column ? qobject_cast<QBoxLayout*>(column->layout()) : nullptr;
    if (!rows)
        return;
    m_holding = true;
    m_heldExtent = extent;
    // An empty band of the height it had keeps the column where it stands; the banner lies over it
    // and, taller, over the column's top.
    auto* band = new QWidget(column);
    band->setObjectName(QStringLiteral("heldNotificationBand"));
    band->setFocusPolicy(Qt::NoFocus);
    band->setFixedHeight(extent);
    band->installEventFilter(this);
    m_heldBand = band;
    int at = rows->indexOf(m_view);
    if (at >= 0)
        rows->removeWidget(m_view);
    else
        at = rows->indexOf(referral);
    rows->insertWidget(at, band);
    band->show();
    rows->activate();
    placeOverHeldBand();
    qApp->installEventFilter(this);
    // The pointer may leave without an event reaching the program (onto another window, or while the
    // window manager holds it): it is looked at now and then as well.
    m_holdWatch.start(int(kHoldCheckInterval.milliseconds()));
}

void TQNotificationController::placeOverHeldBand()
{
    if (!m_holding || !m_heldBand || !m_view || m_view->parentWidget() != m_heldBand->parentWidget())
        return;
    m_view->setGeometry(m_heldBand->x(), m_heldBand->y(), m_heldBand->width(), m_bandHeight);
    m_view->raise();
}

void TQNotificationController::releaseContent()
{
    if (!m_holding)
        return;
    m_holding = false;
    m_holdWatch.stop();
    qApp->removeEventFilter(this);
    QPointer<QWidget> band = std::exchange(m_heldBand, nullptr);
    QWidget* column = band ? band->parentWidget() : nullptr;
    auto* rows = column ? qobject_cast<QBoxLayout*>(column->layout()) : nullptr;
    const int at = rows ? rows->indexOf(band) : -1;
    if (at >= 0)
        rows->removeWidget(band);
    // The banner still shown takes the band's place, at its own height.
    if (at >= 0 && m_view && m_view->parentWidget() == column)
        rows->insertWidget(at, m_view);
    if (band) {
        band->hide();
        band->deleteLater();
    }
    if (rows)
        rows->activate();
    m_heldExtent = 0;
}

void TQNotificationController::checkHoldSoon()
{
    if (m_holdCheckQueued)
        return;
    m_holdCheckQueued = true;
    // Once the event that may have moved the pointer off the content has been handled.
    QTimer::singleShot(0, this, [this] {
        m_holdCheckQueued = false;
        if (m_holding && !isContentUnderPointer())
            releaseContent();
    });
}

void TQNotificationController::installNotificationArea()
{
    QWidget* referral = m_referralView;
    if (!referral || !referral->parentWidget())
        return;
    TQHostView* banner = view();
    // A banner on screen only takes the new text. One closing (a link clicked, whose request answers
    // at once) opens again with it: left to close, the new message and its links would go unseen.
    if (banner->parentWidget() == referral->parentWidget()) {
        if (m_leaving) {
            if (m_slide)
                m_slide->stop();
            if (m_fade)
                m_fade->stop();
            makeVisible(true);
        }
        return;
    }
    QWidget* column = referral->parentWidget();
    banner->setParent(column);
    m_referringView = referral;
    if (auto* rows = qobject_cast<QBoxLayout*>(column->layout())) {
        // A band of its own above the column, which it pushes down as it opens: the column's top
        // (its filter bar and search field) stays in sight and usable.
        banner->setMinimumHeight(0);
        banner->setMaximumHeight(QWIDGETSIZE_MAX);
        banner->setFixedHeight(0);
        m_bandHeight = 0;
        layInBand(rows, referral);
        Animations::setOpacity(banner, 0.0);
        banner->show();
        makeVisible(true);
        return;
    }
    const int width = referral->width();
    QTextDocument* document = m_notificationArea->document();
    document->setTextWidth(width - 2 * kInsetX);
    const int height = int(std::ceil(document->documentLayout()->documentSize().height())) + 2 * kInsetY;
    banner->setGeometry(referral->x(), referral->y(), width, height);
    Animations::setOpacity(banner, 0.0);
    banner->show();
    banner->raise();
    makeVisible(true);
}

void TQNotificationController::makeVisible(bool visible)
{
    m_leaving = !visible;
    TQHostView* banner = view();
    QWidget* referral = m_referringView;
    if (!referral || !referral->parentWidget()) {
        banner->hide();
        banner->setParent(nullptr);
        return;
    }
    if (isInBand()) {
        // The band opens to the text's height, or closes, from where it is.
        if (m_slide)
            m_slide->stop();
        if (m_fade)
            m_fade->stop();
        const int height = visible ? textHeight(referral->width()) : 0;
        m_fade = Animations::fade(banner, visible ? kShownOpacity : 0.0, kFadeSeconds,
                                  Animations::Curve::EaseInOut);
        auto* band =
            Animations::variant(m_bandHeight, height, kSlideSeconds, Animations::Curve::EaseIn, this);
        QPointer<TQHostView> shown = banner;
        connect(band, &QVariantAnimation::valueChanged, this, [this, shown](const QVariant& value) {
            if (shown && shown == m_view)
                setBandHeight(value.toInt());
        });
        connect(band, &QAbstractAnimation::finished, this, [this, visible] { animationDidEnd(!visible); });
        m_slide = band;
        Animations::start(band);
        return;
    }
    QRect end = banner->geometry();
    if (visible) {
        // In from above: its bottom edge starts on the column's top edge.
        banner->move(referral->x(), referral->y() - banner->height());
        end = banner->geometry().translated(0, banner->height());
    }
    m_fade =
        Animations::fade(banner, visible ? kShownOpacity : 0.0, kFadeSeconds, Animations::Curve::EaseInOut);
    auto* move =
        Animations::property(banner, "geometry", end, kSlideSeconds, Animations::Curve::EaseIn, this);
    connect(move, &QAbstractAnimation::finished, this, [this, visible] { animationDidEnd(!visible); });
    m_slide = move;
    Animations::start(move);
}

void TQNotificationController::animationDidEnd(bool shouldRemove)
{
    if (shouldRemove) {
        removeFromWindow();
        return;
    }
    m_timer.start(int(kDisplayTime.milliseconds()));
}

void TQNotificationController::hideNotificationArea(QObject*)
{
    hide();
    linksDidChange();
}

void TQNotificationController::hide()
{
    m_timer.stop();
    const bool wasLasting = isLasting();
    m_lastingHtml.clear();
    m_links.clear();
    m_lastingLinks.clear();
    if (wasLasting) {
        removeFromWindow();
        return;
    }
    if (m_view && m_view->parentWidget())
        makeVisible(false);
}

void TQNotificationController::clickedOnLink(const QUrl& link)
{
    hide();
    const QString action = QUrl::fromPercentEncoding(link.toString(QUrl::FullyEncoded).toLatin1());
    // The links went with the banner once the clicked one ran (which may have set a message of its
    // own with links).
    if (INotificationControllerDelegate* delegate = m_delegate.get(); delegate && action != kDismissAction)
        delegate->notificationController(this, action);
    linksDidChange();
}

} // namespace tavrel
