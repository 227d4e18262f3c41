/*
 * Builds the first-run tour dialog in code: a fixed-size host area that holds four screens, a
 * rich-text feedback line, and Skip and Continue buttons. The constructor creates the widgets,
 * then awakeFromNib builds the screens and pushes the first one. Each Continue pushes the next
 * screen, which slides in from the right while the previous one slides out; animationDidEnd then
 * hides the screens that left. m_hosted keeps the order of the screens in the host, so
 * currentIndex reads the shown screen from its last entry. The end of the tour goes through
 * sheetDidEnd, which acts once, clears the first-launch mark once per process, emits sheetEnded
 * and deletes the controller.
 */
#include "app/TQSplashWindowController.h"

#include "app/ApplicationInfo.h"
#include "app/ApplicationResources.h"
#include "model/TQPreferencesManager.h"
#include "platform/system/DMTracker.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Process-wide: the first tour to end clears the first-launch mark and may schedule the start
// report, and later tours in the same process do neither until resetForTesting sets this back.
bool g_markCleared = false;

// Every screen is laid out in this area, and the slide moves screens by its width of 520.
constexpr QSize kHostSize(520, 260);

// One screen's keys: an image name for ImageRegistry and two StringTable keys.
struct ScreenText
{
    const char* image;
    const char* title;
    const char* message;
};

// Sized by kScreenCount, so more entries than the count fail to compile; the entry at index i
// becomes the screen named "splash" followed by i + 1.
constexpr ScreenText kScreens[TQSplashWindowController::kScreenCount] = {
    {"splash-documents", "SplashTitle1", "SplashMessage1"},
    {"splash-share", "SplashTitle2", "SplashMessage2"},
    {"splash-tray", "SplashTitle3", "SplashMessage3"},
    {"splash-offline", "SplashTitle4", "SplashMessage4"},
};

} // namespace

TQSplashWindowController::TQSplashWindowController()
{
    auto* window = new QDialog();
    window->setObjectName(QStringLiteral("splashWindow"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(10);
    m_host = new QWidget(window);
    m_host->setFixedSize(kHostSize);
    layout->addWidget(m_host);
    m_feedback = new QLabel(window);
    m_feedback->setObjectName(QStringLiteral("feedback"));
    m_feedback->setTextFormat(Qt::RichText);
    m_feedback->setAlignment(Qt::AlignCenter);
    m_feedback->setOpenExternalLinks(true);
    layout->addWidget(m_feedback);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(18, 0, 18, 0);
    m_skip = new QPushButton(window);
    m_skip->setFlat(true);
    // The lambdas pass the button itself as sender; next and skip ignore it.
    connect(m_skip, &QPushButton::clicked, this, [this] { skip(m_skip); });
    m_continue = new QPushButton(window);
    m_continue->setDefault(true);
    m_continue->setMinimumWidth(110);
    connect(m_continue, &QPushButton::clicked, this, [this] { next(m_continue); });
    buttons->addWidget(m_skip);
    buttons->addStretch(1);
    buttons->addWidget(m_continue);
    layout->addLayout(buttons);
    // The button text follows continueLabel: pushScreen emits continueLabelChanged after each
    // change, so the text turns to "Close" on the last screen.
    connect(this, &TQSplashWindowController::continueLabelChanged, this,
            [this] { m_continue->setText(continueLabel()); });
    setWindow(window);
    // Called from here because the window is built in code; it needs m_host, m_skip and
    // m_feedback, which exist only after the lines above.
    awakeFromNib();
}

TQSplashWindowController::~TQSplashWindowController() = default;

void TQSplashWindowController::resetForTesting()
{
    g_markCleared = false;
}

// index must lie in 0..kScreenCount-1, because kScreens is read without a check.
QWidget* TQSplashWindowController::makeScreen(int index)
{
    const ScreenText& text = kScreens[index];
    auto* screen = new QWidget(m_host);
    screen->setObjectName(QStringLiteral("splash%1").arg(index + 1));
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    // The screen fills its background with the Base colour, so it is opaque over whichever screen
    // lies beneath it.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    screen->setPalette(palette);
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(40, 28, 40, 12);
    layout->setSpacing(10);
    auto* image = new QLabel(screen);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(ImageRegistry::pixmap(QString::fromLatin1(text.image), QSizeF(150, 110)));
    auto* title = new QLabel(StringTable::text(QString::fromLatin1(text.title)), screen);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* message = new QLabel(StringTable::text(QString::fromLatin1(text.message)), screen);
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message->setWordWrap(true);
    message->setForegroundRole(QPalette::PlaceholderText);
    // The stretches above and below keep the image, title and message centred vertically.
    layout->addStretch(1);
    layout->addWidget(image);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addStretch(1);
    // Screens stay hidden until pushScreen shows them.
    screen->hide();
    return screen;
}

void TQSplashWindowController::awakeFromNib()
{
    TQWindowController::awakeFromNib();
    for (int i = 0; i < kScreenCount; ++i)
        m_screens.append(makeScreen(i));
    m_skip->setText(StringTable::text(QStringLiteral("SkipTour")));
    m_feedback->setText(feedbackMessage());
    window()->setWindowTitle(StringTable::text(QStringLiteral("SplashWindowTitle")));
    ApplicationResources::centreWindow(window());
    // With m_hosted still empty, screen 0 is placed in the host directly, without an animation.
    pushScreen(0);
}

// The text is split at its last space, and the last word becomes the link: for "give us your
// feedback" the head is "give us your " and "feedback" is linked. If the text has no space,
// lastIndexOf gives -1, so the head is empty and the whole text is the link.
QString TQSplashWindowController::feedbackMessage()
{
    const QString text = StringTable::text(QStringLiteral("And remember to give us your feedback"));
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    const QString head = text.left(space + 1).toHtmlEscaped();
    const QString last = text.mid(space + 1).toHtmlEscaped();
    // The head, the word and the URL are HTML-escaped before they go into the markup.
    return QStringLiteral(
               "<span style=\"color:#959595\">%1<a href=\"%2\" style=\"color:#1a6fd8\">%3</a></span>")
        .arg(head, ApplicationInfo::feedbackURL().toString(QUrl::FullyEncoded).toHtmlEscaped(), last);
}

int TQSplashWindowController::currentIndex() const
{
    // -1 before any screen is pushed.
    return m_hosted.isEmpty() ? -1 : int(m_screens.indexOf(m_hosted.last()));
}

QString TQSplashWindowController::continueLabel() const
{
    const int index = currentIndex();
    // Indices 0 to 2 give "Continue"; 3, and -1 before any screen, give "Close".
    return StringTable::text(index >= 0 && index < kScreenCount - 1 ? QStringLiteral("Continue")
                                                                    : QStringLiteral("Close"));
}

void TQSplashWindowController::pushScreen(int index)
{
    // Out-of-range indices are ignored.
    if (index < 0 || index >= m_screens.size())
        return;
    QWidget* current = m_hosted.isEmpty() ? nullptr : m_hosted.last();
    QWidget* screen = m_screens.at(index);
    // Focus is cleared before the screens change, so no widget of the outgoing screen keeps it.
    if (QWidget* focused = window()->focusWidget())
        focused->clearFocus();
    // A slide that is still running is stopped; the screens it marked stay in m_markedForRemoval
    // and are hidden when the next slide finishes.
    if (m_currentAnimation)
        m_currentAnimation->stop();
    const QRect bounds(QPoint(0, 0), m_host->size());
    // When a screen is already shown, the new one starts one host width to the right (x = 520) and
    // slides to 0.
    screen->setGeometry(current ? bounds.translated(bounds.width(), 0) : bounds);
    // Removing before appending moves a screen that is already hosted to the end, so the last
    // entry is always the one on top.
    m_hosted.removeAll(screen);
    m_hosted.append(screen);
    screen->raise();
    screen->show();
    if (current) {
        auto* group = new QParallelAnimationGroup(this);
        group->addAnimation(Animations::property(screen, "geometry", bounds, Animations::kNormal,
                                                 Animations::Curve::EaseInOut, group));
        // The outgoing screen ends at x = -(width + 1), for example -521, fully out of the host.
        group->addAnimation(Animations::property(current, "geometry",
                                                 current->geometry().translated(-(current->width() + 1), 0),
                                                 Animations::kNormal, Animations::Curve::EaseInOut, group));
        // The outgoing screen is hidden and taken out of m_hosted only after the slide ends.
        m_markedForRemoval.append(current);
        connect(group, &QAbstractAnimation::finished, this, [this] { animationDidEnd(); });
        m_currentAnimation = group;
        Animations::start(group);
    }
    // On the last screen "Close" ends the tour; there is nothing left to skip.
    m_skip->setVisible(index < kScreenCount - 1);
    emit continueLabelChanged();
}

void TQSplashWindowController::animationDidEnd()
{
    // Screens deleted in the meantime come back as null QPointers and are skipped.
    for (const QPointer<QWidget>& screen : std::as_const(m_markedForRemoval)) {
        if (!screen)
            continue;
        screen->hide();
        m_hosted.removeAll(screen.data());
    }
    m_markedForRemoval.clear();
    m_currentAnimation = nullptr;
}

void TQSplashWindowController::showWindowModalToWindow(QWidget* parentWindow)
{
    // window() is the QDialog built in the constructor.
    auto* dialog = qobject_cast<QDialog*>(window());
    if (parentWindow) {
        dialog->setParent(parentWindow, dialog->windowFlags() | Qt::Sheet | Qt::Dialog);
        dialog->setWindowModality(Qt::WindowModal);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    // Every way the dialog finishes, including done(1) from Skip and Close, reaches sheetDidEnd
    // through this connection.
    connect(dialog, &QDialog::finished, this, [this](int code) { sheetDidEnd(code); });
    // A main window that goes (a log-out) takes the sheet with it: the tour ends unfinished.
    connect(dialog, &QObject::destroyed, this, [this] {
        // After a normal end, m_ended is already set and sheetDidEnd has already scheduled the
        // deletion.
        if (!m_ended)
            deleteLater();
    });
    // open() returns at once; the tour runs in the event loop.
    dialog->open();
}

void TQSplashWindowController::next(QObject*)
{
    const int index = currentIndex();
    // From the last screen (index 3), Continue ends the tour. Before any screen is pushed, index
    // -1 falls through and pushes screen 0.
    if (index >= m_screens.size() - 1) {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(1);
        else
            sheetDidEnd(1);
        return;
    }
    pushScreen(index + 1);
}

void TQSplashWindowController::skip(QObject*)
{
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(1);
    else
        sheetDidEnd(1);
}

void TQSplashWindowController::sheetDidEnd(int)
{
    // finished and the direct calls can both arrive, and only the first one acts.
    if (m_ended)
        return;
    m_ended = true;
    window()->hide();
    if (!g_markCleared) {
        g_markCleared = true;
        TQPreferencesManager* preferences = TQPreferencesManager::sharedManager();
        // The report never holds up the window: it runs after this turn of the event loop.
        if (preferences->usageStatistics())
            QTimer::singleShot(0, DMTracker::defaultTracker(), &TQSplashWindowController::reportStart);
        // An empty value replaces the first-launch entry.
        preferences->setTransientValue({}, TQPreferencesManager::kTQFirstLaunchKey);
    }
    emit sheetEnded();
    // The controller deletes itself once the sheet has ended, since nothing else owns it after
    // showWindowModalToWindow.
    deleteLater();
}

void TQSplashWindowController::reportStart()
{
    DMTracker* tracker = DMTracker::defaultTracker();
    // The start is reported on every first tour end in a process.
    tracker->startApp();
    const QString version = ApplicationInfo::infoValueForKey(QStringLiteral("CFBundleVersion")).toString();
    TQPreferencesManager* preferences = TQPreferencesManager::sharedManager();
    // The installation event goes out only when the bundle version differs from the stored one,
    // and the new version is stored afterwards, so the next start with the same version reports
    // nothing.
    if (version != preferences->lastVersion()) {
        tracker->trackEventInCategory(QStringLiteral("Installation"), QStringLiteral("Installation"),
                                      version);
        preferences->setLastVersion(version);
    }
}

} // namespace tavrel
