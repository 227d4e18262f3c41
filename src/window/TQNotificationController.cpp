#include "window/TQNotificationController.h"

#include "controls/TQHostView.h"
#include "platform/runtime/Invocation.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEvent>
#include <QPropertyAnimation>
#include <QTextBrowser>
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
        m_view->setFixedHeight(textHeight(m_view->width()));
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
    if (banner->parentWidget() == column && rows->indexOf(banner) >= 0) {
        // A passing banner in its band (or leaving it) stays there as the lasting one.
        if (m_slide)
            m_slide->stop();
        if (m_fade)
            m_fade->stop();
        Animations::setOpacity(banner, 1.0);
        banner->setFixedHeight(textHeight(banner->width()));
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
    banner->setFixedHeight(textHeight(referral->width()));
    rows->insertWidget(rows->indexOf(referral), banner);
    m_referringView = referral;
    banner->show();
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
    m_view->hide();
    if (QWidget* column = m_view->parentWidget())
        if (QLayout* rows = column->layout())
            rows->removeWidget(m_view);
    m_view->setMinimumHeight(0);
    m_view->setMaximumHeight(QWIDGETSIZE_MAX);
    m_view->setParent(nullptr);
}

void TQNotificationController::displayTimeDidEnd()
{
    if (isLasting()) {
        m_html = m_lastingHtml;
        m_links = m_lastingLinks;
        notificationArea()->setHtml(m_html);
        if (m_view)
            m_view->setFixedHeight(textHeight(m_view->width()));
        linksDidChange();
        return;
    }
    hideNotificationArea();
}

bool TQNotificationController::isInBand() const
{
    QWidget* column = m_view ? m_view->parentWidget() : nullptr;
    QLayout* rows = column ? column->layout() : nullptr;
    return rows && rows->indexOf(m_view) >= 0;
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
        if (height != m_view->height())
            m_view->setFixedHeight(height);
    }
    return QObject::eventFilter(watched, event);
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
        rows->insertWidget(rows->indexOf(referral), banner);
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
            Animations::variant(banner->height(), height, kSlideSeconds, Animations::Curve::EaseIn, this);
        QPointer<TQHostView> shown = banner;
        connect(band, &QVariantAnimation::valueChanged, this, [shown](const QVariant& value) {
            if (shown)
                shown->setFixedHeight(value.toInt());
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
