#include "window/TQMainWindow.h"

#include "platform/system/Settings.h"
#include "platform/ui/FloatingWindows.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "window/StandardKeys.h"
#include "window/TQMainWindowController.h"
#include "window/TQTitlebar.h"
#include "window/TQTitlebarView.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <cmath>

namespace tavrel {

TQMainWindow::TQMainWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("mainWindow"));
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    setTitlebarView(new TQTitlebarView);
    qApp->installEventFilter(this);
    resize(kDefaultSize);
    setMinimumSize(kMinimumSize);
    m_normalFrameNote = new QTimer(this);
    m_normalFrameNote->setSingleShot(true);
    m_normalFrameNote->setInterval(0);
    connect(m_normalFrameNote, &QTimer::timeout, this, &TQMainWindow::noteNormalFrame);
}

TQMainWindow::~TQMainWindow()
{
    if (isVisible())
        saveFrame();
}

void TQMainWindow::setVisible(bool visible)
{
    if (visible && !m_frameRestored && !isVisible()) {
        m_frameRestored = true;
        restoreFrame();
        if (Settings::boolValue(kMaximizedKey)) {
            // The window manager keeps the place it was given, fitted to the screen, for when it is
            // unmaximised. The frame it then has is not the one it will have: fitting the window to
            // it would move the window from that place.
            m_frameKeptOnScreen = true;
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    }
    QWidget::setVisible(visible);
}

namespace {

// The settings file keeps texts: a frame is its left, top, width and height.
QRect frameFromSetting(const QStringList& numbers)
{
    if (numbers.size() != 4)
        return {};
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = numbers.at(i).toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    return frame.width() > 0 && frame.height() > 0 ? frame : QRect();
}

} // namespace

QRect TQMainWindow::placedGeometry(const QRect& kept, const QMargins& margins, const QRect& available)
{
    const QRect frame =
        FloatingWindows::fittedFrame(QRect(kept.topLeft(), kept.size().grownBy(margins)), available);
    return frame.marginsRemoved(margins);
}

void TQMainWindow::restoreFrame()
{
    const QRect saved = frameFromSetting(Settings::stringListValue(kFrameKey));
    QScreen* screen = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // A small screen (or a large scale) gets the whole of it rather than a window running past it.
    setMinimumSize(kMinimumSize.boundedTo(available.size()));
    QRect frame = saved;
    if (!frame.isValid()) {
        frame = QRect(QPoint(0, 0), kDefaultSize);
        frame.moveCenter(available.center());
    }
    // The frame is not known before the first showing: it is fitted again once it is.
    const QMargins margins = frameMargins();
    const QRect placed = placedGeometry(frame, margins, available);
    resize(placed.size());
    // A move places the frame, title bar included; a geometry set would place the window inside it
    // and leave the title bar above the screen.
    move(placed.topLeft() - QPoint(margins.left(), margins.top()));
    m_normalFrame = QRect(placed.topLeft() - QPoint(margins.left(), margins.top()), placed.size());
    m_normalFrameBefore = m_normalFrame;
}

QMargins TQMainWindow::frameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

void TQMainWindow::keepFrameOnScreen()
{
    if (m_frameKeptOnScreen || !isVisible() || isMaximized() || isFullScreen() || !screen())
        return;
    const QMargins margins = frameMargins();
    if (margins.isNull())
        return;
    m_frameKeptOnScreen = true;
    const QRect available = screen()->availableGeometry();
    setMinimumSize(kMinimumSize.boundedTo(available.size().shrunkBy(margins)));
    const QRect placed = placedGeometry(QRect(frameGeometry().topLeft(), size()), margins, available);
    if (placed == geometry())
        return;
    resize(placed.size());
    move(placed.topLeft() - QPoint(margins.left(), margins.top()));
}

void TQMainWindow::saveFrame() const
{
    // The frame's top left and the window's size, as restoreFrame places them.
    const QMargins margins = frameMargins();
    const bool enlarged = isMaximized() || isFullScreen();
    QRect frame = enlarged ? m_normalFrame : QRect();
    if (!frame.isValid()) {
        const QRect inside = enlarged ? normalGeometry() : geometry();
        frame = QRect(inside.topLeft() - QPoint(margins.left(), margins.top()), inside.size());
    }
    if (!frame.isValid())
        return;
    Settings::setValue(kFrameKey,
                       QStringList{QString::number(frame.x()), QString::number(frame.y()),
                                   QString::number(frame.width()), QString::number(frame.height())});
    Settings::setValue(kMaximizedKey, isMaximized());
}

void TQMainWindow::noteNormalFrame()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect frame(frameGeometry().topLeft(), size());
    if (frame == m_normalFrame)
        return;
    m_normalFrameBefore = m_normalFrame;
    m_normalFrame = frame;
}

void TQMainWindow::windowStateChanged(const QWindowStateChangeEvent& event)
{
    const Qt::WindowStates enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(windowState() & enlarged) || (event.oldState() & enlarged))
        return;
    // Whether the window already has its new size: the program's own request changes the state
    // first, a window manager may tell the new size first.
    const QRect frame(frameGeometry().topLeft(), size());
    const QSize available = screen() ? screen()->availableGeometry().size() : QSize();
    const bool resized = event.spontaneous() && frameGeometry().width() >= available.width() &&
                         frameGeometry().height() >= available.height();
    m_normalFrameNote->stop();
    if (!resized && frame != m_normalFrame) {
        m_normalFrameBefore = m_normalFrame;
        m_normalFrame = frame;
    } else if (resized && frame == m_normalFrame) {
        m_normalFrame = m_normalFrameBefore;
    }
}

void TQMainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        saveFrame();
}

TQMainWindowController* TQMainWindow::delegate() const
{
    return qobject_cast<TQMainWindowController*>(m_delegate.data());
}

void TQMainWindow::setDelegate(TQMainWindowController* delegate)
{
    m_delegate = delegate;
}

void TQMainWindow::setTitlebarHeight(double height)
{
    if (float(height) < float(minimumTitlebarHeight()))
        height = minimumTitlebarHeight();
    if (height == m_titlebarHeight)
        return;
    m_titlebarHeight = height;
    layoutWindow();
}

void TQMainWindow::setTitlebarView(TQTitlebarView* view)
{
    if (!view || view == m_titlebarView)
        return;
    delete m_titlebarView.data();
    m_titlebarView = view;
    view->setParent(this);
    view->setObjectName(QStringLiteral("titlebarView"));
    view->setTitle(m_shouldShowTitle ? m_mainTitle : QString());
    view->show();
    if (m_titlebar)
        installTitlebar(m_titlebar);
    layoutWindow();
}

void TQMainWindow::installTitlebar(TQTitlebar* titlebar)
{
    if (!titlebar) {
        if (m_titlebar)
            m_titlebar->hide();
        return;
    }
    m_titlebar = titlebar;
    titlebar->setParent(m_titlebarView);
    titlebar->setGeometry(kTitlebarLeading, 0, m_titlebarView->width() - kTitlebarLeading,
                          m_titlebarView->height());
    titlebar->show();
}

void TQMainWindow::layoutWindow()
{
    const int strip = int(m_titlebarHeight);
    if (m_titlebarView) {
        m_titlebarView->setGeometry(0, 0, width(), strip);
        if (m_titlebar)
            m_titlebar->setGeometry(kTitlebarLeading, 0, width() - kTitlebarLeading, strip);
    }
    m_contentView->setGeometry(0, strip, width(), height() - strip);
}

void TQMainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutWindow();
}

void TQMainWindow::setTitle(const QString& title)
{
    m_mainTitle = title;
    // The window manager's entry (task bar, window list) carries the title too.
    setWindowTitle(title);
    if (m_shouldShowTitle && m_titlebarView)
        m_titlebarView->setTitle(title);
}

void TQMainWindow::setShouldShowTitle(bool show)
{
    m_shouldShowTitle = show;
    if (m_titlebarView)
        m_titlebarView->setTitle(show ? m_mainTitle : QString());
}

bool TQMainWindow::isEditingText() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
}

bool TQMainWindow::performKeyEquivalent(QKeyEvent* event)
{
    // The platform's keys of the commands; those of a list only while a list (not its editor) has focus.
    QWidget* focus = QApplication::focusWidget();
    const bool onList = focus && focus->window() == this && !isEditingText() &&
                        qobject_cast<QAbstractItemView*>(focus) != nullptr;
    // A key acts only where its command's menu item would be enabled (F2 where Rename is): a key whose
    // command is refused is taken and does nothing.
    if (const QString command = StandardKeys::commandForKey(event, onList); !command.isEmpty())
        if (QObject* receiver = ResponderChain::targetForCommand(command, nullptr, focus)) {
            if (ResponderChain::validate(command, nullptr, receiver, focus))
                ResponderChain::send(command, this, receiver, focus);
            return true;
        }
    if (isEditingText())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Left) {
        TQMainWindowController* controller = delegate();
        return controller && controller->performKeyEquivalent(event);
    }
    if (event->key() == Qt::Key_Right)
        return ResponderChain::send(Commands::showDetails, this) != nullptr;
    return false;
}

bool TQMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // The program's other windows (dialogs, preferences) close with the window's key; Escape, which a
    // dialog takes itself, closes the others too.
    if (event->type() == QEvent::KeyPress && widget && widget->window() != this &&
        !QApplication::activePopupWidget()) {
        // Quit works from every window of the program, a sheet on this one (the tour) included.
        if (StandardKeys::commandForKey(key, false) == Commands::terminate &&
            ResponderChain::send(Commands::terminate, this, nullptr, this))
            return true;
        QWidget* other = widget->window();
        const Qt::WindowType type = other->windowType();
        const bool closes = StandardKeys::commandForKey(key, false) == Commands::close ||
                            (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
                             !qobject_cast<QDialog*>(other) && !qobject_cast<QLineEdit*>(widget));
        if (closes && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet)) {
            other->close();
            return true;
        }
    }
    if (!widget || widget->window() != this || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Ctrl+R wins over any widget's own use of it.
        if (key->key() == Qt::Key_R && (key->modifiers() & Qt::ControlModifier))
            event->accept();
        return false;
    }
    // Lists and fields use the arrows themselves: the arrows they leave reach keyPressEvent.
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
        return false;
    return performKeyEquivalent(key);
}

bool TQMainWindow::event(QEvent* event)
{
    // The window manager's frame comes after the window is shown, with a move or a resize.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        keepFrameOnScreen();
        if (isVisible())
            m_normalFrameNote->start();
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::SwipeNativeGesture &&
            swipeGoesBack({float(gesture->delta().x()), 0.0f}, false)) {
            ResponderChain::send(Commands::goBack, this);
            return true;
        }
    }
    return QWidget::event(event);
}

bool TQMainWindow::swipeGoesBack(const QList<float>& movements, bool naturalScrolling)
{
    if (movements.size() < 2)
        return false;
    double sum = 0;
    for (float movement : movements)
        sum += movement;
    if (naturalScrolling)
        sum = -sum;
    const float magnitude = std::fabs(float(sum));
    return magnitude >= kSwipeThreshold && magnitude > 0;
}

void TQMainWindow::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && performKeyEquivalent(event))
        return;
    QWidget::keyPressEvent(event);
}

void TQMainWindow::closeEvent(QCloseEvent* event)
{
    // Closing never quits: the window only hides.
    event->ignore();
    hide();
}

void TQMainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && m_titlebarView)
        m_titlebarView->update();
    if (event->type() == QEvent::WindowStateChange)
        windowStateChanged(*static_cast<QWindowStateChangeEvent*>(event));
    QWidget::changeEvent(event);
}

} // namespace tavrel
