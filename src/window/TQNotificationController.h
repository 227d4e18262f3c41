#pragma once

#include "platform/runtime/Timing.h"
#include "platform/runtime/WatchedDelegate.h"
#include "window/INotificationControllerDelegate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QAbstractAnimation;
class QBoxLayout;
class QTextBrowser;

namespace tavrel {

class TQHostView;

// The in-window banner: a one-paragraph message with optional links at the top of the main window's
// content column, in a band of its own above the column that pushes it down, so that none of the
// column's controls (its filter bar and search field) lies under the banner; only a column without a
// box layout has it laid over its top. It opens and fades in, stays for six seconds and goes; a click
// on a link hides it at once and asks the delegate (an INotificationControllerDelegate) to perform
// the action the link names.
// A lasting banner (a state the user must act on) takes the same band at once and stays until a link
// is clicked or it is hidden; a passing message shown meanwhile takes its place for its time, then
// the lasting one comes back. Whenever the links it offers change, the delegate hears which remain.
// While the pointer is over what the column shows (or a menu or popover is open), the band's coming,
// going or growing moves none of it: the band keeps the height it had, the banner laid over the
// column's top (or an empty strip left above it), until the pointer leaves both the column and the
// banner: the pointer moved onto the banner where it covers the column's top (the search field) finds
// the banner there still, never the bar dropping under it; a click aimed at a row a moment before
// lands on that row.
// One banner for the whole program.
class TQNotificationController : public QObject
{
    Q_OBJECT
public:
    static inline const Timing kDisplayTime{"bannerDisplayTime", 6000};
    // How often a held column looks whether the pointer left it, beside the events that tell so.
    static inline const Timing kHoldCheckInterval{"bannerHoldCheckInterval", 250};
    static constexpr double kFadeSeconds = 0.25;
    static constexpr double kSlideSeconds = 0.5;
    // Opaque: what it lies over while the column is held must not show through as if usable.
    static constexpr double kShownOpacity = 1.0;

    // The link that only hides the banner; the delegate never hears of it.
    static inline const QString kDismissAction = QStringLiteral("dismissBanner");

    struct Link
    {
        QString action;
        QString title; // the action name when empty
    };

    static TQNotificationController* sharedNotificationController();

    // The view the banner stands above (the main window's content column). The banner is added to its
    // parent, right above it (in its parent's layout when there is one).
    QWidget* referralView() const { return m_referralView; }
    void setReferralView(QWidget* view) { m_referralView = view; }

    INotificationControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(INotificationControllerDelegate* delegate) { m_delegate = delegate; }

    // The banner (made on first use, again when a window that held it was closed).
    TQHostView* view();
    QTextBrowser* notificationArea();

    // Nothing for an empty message. The text is the message and one space, then the link (its title,
    // or the action name when the title is empty) when an action is given.
    void setMessage(const QString& message, const QString& action = QString(),
                    const QString& actionTitle = QString());
    // The same with every link after the message, in order.
    void setMessage(const QString& message, const QList<Link>& links);
    QString plainText();
    void showNotification();
    // Shows the message set last as the lasting banner.
    void showLastingNotification();
    bool isLasting() const { return !m_lastingHtml.isEmpty(); }
    void showTooltip() {}
    void hideNotificationArea(QObject* sender = nullptr);

    bool isShown() const;
    bool hasPendingHide() const { return m_timer.isActive(); }
    // The link's click (the text view's).
    void clickedOnLink(const QUrl& link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQNotificationController();
    void installNotificationArea();
    void installLastingArea();
    void removeFromWindow();
    // Whether the banner lies in a band of its own in the column's layout.
    bool isInBand() const;
    // Whether it is opening, closing or sliding now.
    bool isSliding() const;
    // Puts the banner in its band above the referral (over the held band while the content is held).
    void layInBand(QBoxLayout* rows, QWidget* referral);
    // Every change of the banner's height: what lies under the pointer keeps its place (holdContent).
    void setBandHeight(int height);
    void bandDidChange(int before, int after);
    // Whether the column's content lies under the pointer (or, while held, the banner over it), or a
    // menu or popover is open.
    bool isContentUnderPointer() const;
    // Keeps the column where it stood when the band was `extent` high: an empty band of that height
    // takes the banner's place in the layout, and the banner lies over it, whatever its own height;
    // releaseContent() gives the banner its band back.
    void holdContent(int extent);
    void placeOverHeldBand();
    void releaseContent();
    void checkHoldSoon();
    void displayTimeDidEnd();
    int textHeight(int width);
    void makeVisible(bool visible);
    void animationDidEnd(bool shouldRemove);
    void hide();
    // Tells the delegate the links offered now.
    void linksDidChange();

    QPointer<TQHostView> m_view;
    QPointer<QTextBrowser> m_notificationArea;
    WatchedDelegate<INotificationControllerDelegate> m_delegate;
    QPointer<QWidget> m_referralView;
    QPointer<QWidget> m_referringView;
    QPointer<QAbstractAnimation> m_slide;
    QPointer<QAbstractAnimation> m_fade;
    QTimer m_timer;
    bool m_leaving = false; // closing, to be removed once its animation ends
    int m_bandHeight = 0;   // the band's height in the column's layout (0: none)
    bool m_holding = false;
    int m_heldExtent = 0;         // the band's height when the content was where it is held
    QPointer<QWidget> m_heldBand; // the empty band that keeps it there
    bool m_holdCheckQueued = false;
    QTimer m_holdWatch;
    QString m_html;
    QString m_lastingHtml;
    QStringList m_links;        // the actions of the message set last
    QStringList m_lastingLinks; // those of the lasting one
};

} // namespace tavrel
