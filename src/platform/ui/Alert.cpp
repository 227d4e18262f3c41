#include "platform/ui/Alert.h"

#include "platform/runtime/Timing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <utility>

namespace tavrel {

namespace {
const QString kApplicationIcon = QStringLiteral("tavrel");
constexpr int kIconSize = 64;
constexpr int kThemeIconSize = 48;
constexpr int kMinimumWidth = 420;
// How long after a sheet ends the window it was on takes the keyboard back from another window of
// the program: the window manager's own choice comes within it, a person's next click hardly.
inline const Timing kKeyboardBackTime{"sheetKeyboardBackTime", 1000};

// The window the sheet was on takes the keyboard. When the window manager closed the sheet (its close
// button, Alt+F4), it falls back to a window focused before, passing over a dialog (the main window
// behind Share With), and the program's request does not win over that: the window then takes the
// keyboard back once if it lands on another window of the program soon after.
void giveKeyboardBack(QWidget* window, bool closedByWindowManager)
{
    window->raise();
    window->activateWindow();
    if (!closedByWindowManager)
        return;
    auto* watch = new QObject(window);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch, [window, watch](QWindow* focus) {
        // Its own windows (a next sheet on it) keep the keyboard.
        QWindow* kept = window->windowHandle();
        if (!focus || !kept || focus == kept || kept->isAncestorOf(focus, QWindow::IncludeTransients) ||
            !window->isVisible())
            return;
        QWidget* const back = window;
        // Once: what follows is the person's own doing.
        QObject::disconnect(qApp, nullptr, watch, nullptr);
        watch->deleteLater();
        back->raise();
        back->activateWindow();
    });
    QTimer::singleShot(kKeyboardBackTime.milliseconds(), watch, [watch] { delete watch; });
}
} // namespace

namespace {
// The alerts open without a window: the application's end takes them, whose boxes nothing else holds.
QSet<Alert*>& windowlessAlerts()
{
    static QSet<Alert*> open;
    return open;
}

void releaseWindowlessAlerts()
{
    const QSet<Alert*> open = std::exchange(windowlessAlerts(), {});
    for (Alert* alert : open)
        delete alert->messageBox();
}
} // namespace

Alert::Alert(QObject* parent) : QObject(parent) {}

Alert::~Alert()
{
    windowlessAlerts().remove(this);
    if (m_box)
        m_box->deleteLater();
}

void Alert::setMessageText(const QString& text)
{
    m_messageText = text;
}

void Alert::setInformativeText(const QString& text)
{
    m_informativeText = text;
}

void Alert::setStyle(Style style)
{
    m_style = style;
}

void Alert::setDefaultButtonTitle(const QString& title)
{
    m_defaultTitle = title;
}

void Alert::setAlternateButtonTitle(const QString& title)
{
    m_alternateTitle = title;
}

void Alert::setOtherButtonTitle(const QString& title)
{
    m_otherTitle = title;
}

void Alert::setShowsSuppressionButton(bool shows)
{
    m_showsSuppression = shows;
}

void Alert::setSuppressionButtonTitle(const QString& title)
{
    m_suppressionTitle = title;
}

void Alert::setSuppressionKey(const QString& key)
{
    m_suppressionKey = key;
}

namespace {
struct SuppressionStore
{
    std::function<bool(const QString&)> read;
    std::function<void(const QString&)> write;
    QSet<QString> inMemory;
};
SuppressionStore& suppressions()
{
    static SuppressionStore store;
    return store;
}
} // namespace

void Alert::setSuppressionStore(std::function<bool(const QString&)> read,
                                std::function<void(const QString&)> write)
{
    suppressions().read = std::move(read);
    suppressions().write = std::move(write);
}

bool Alert::isSuppressed(const QString& key)
{
    if (key.isEmpty())
        return false;
    const SuppressionStore& store = suppressions();
    return store.read ? store.read(key) : store.inMemory.contains(key);
}

QMessageBox* Alert::makeMessageBox(QWidget* window)
{
    if (m_box)
        return m_box;
    auto* box = new QMessageBox(window);
    m_box = box;
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(window ? window->window()->windowTitle() : QString());
    box->setTextFormat(Qt::PlainText);
    box->setText(m_messageText);
    box->setInformativeText(m_informativeText);
    // The message is the dialog's headline, the informative text its explanation.
    if (auto* headline = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = headline->font();
        font.setWeight(QFont::DemiBold);
        headline->setFont(font);
    }
    switch (m_style) {
    case Style::Informational:
        // Like the desktop's own dialogs that ask the user something about this program: its icon.
        box->setIconPixmap(
            ImageRegistry::pixmap(kApplicationIcon, QSizeF(kIconSize, kIconSize), box->devicePixelRatioF()));
        break;
    case Style::Warning:
    case Style::Critical: {
        // The desktop theme's icon, as the desktop's own dialogs show it.
        const bool warning = m_style == Style::Warning;
        const QIcon icon = ImageRegistry::themeIcon(warning ? QStringLiteral("dialog-warning")
                                                            : QStringLiteral("dialog-error"));
        if (icon.isNull())
            box->setIcon(warning ? QMessageBox::Warning : QMessageBox::Critical);
        else
            box->setIconPixmap(icon.pixmap(QSize(kThemeIconSize, kThemeIconSize), box->devicePixelRatioF()));
        break;
    }
    }
    const QString defaultTitle =
        m_defaultTitle.isEmpty() ? StringTable::text(QStringLiteral("OK")) : m_defaultTitle;
    m_defaultButton = box->addButton(defaultTitle, QMessageBox::AcceptRole);
    if (!m_otherTitle.isEmpty())
        m_otherButton = box->addButton(m_otherTitle, QMessageBox::DestructiveRole);
    if (!m_alternateTitle.isEmpty()) {
        m_alternateButton = box->addButton(m_alternateTitle, QMessageBox::RejectRole);
        box->setEscapeButton(m_alternateButton);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(m_defaultButton.data()));
    if (m_showsSuppression) {
        const QString title = m_suppressionTitle.isEmpty() ? StringTable::text(QStringLiteral("DontAskAgain"))
                                                           : m_suppressionTitle;
        box->setCheckBox(new QCheckBox(title, box));
    }
    // Short texts would make a narrow box; the desktop's dialogs are at least this wide. (The box
    // lays itself out anew whenever a part is set, so this comes last.)
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box->installEventFilter(this);
    // Closing the sheet without a button answers as the alternate button.
    connect(box, &QDialog::finished, this, [this] { finish(m_box ? m_box->clickedButton() : nullptr); });
    // The box going unanswered (its window went, or the application) takes the alert with it: nobody
    // is left to answer, and the completion is dropped unrun.
    connect(box, &QObject::destroyed, this, [this] {
        m_box = nullptr;
        if (!m_finished)
            delete this;
    });
    return box;
}

void Alert::beginSheet(QWidget* window, Completion completion)
{
    m_completion = std::move(completion);
    QMessageBox* box = makeMessageBox(window);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (!window) {
        static QPointer<QCoreApplication> releasedBy;
        if (releasedBy != QCoreApplication::instance()) {
            releasedBy = QCoreApplication::instance();
            qAddPostRoutine(releaseWindowlessAlerts);
        }
        windowlessAlerts().insert(this);
    }
    box->open();
}

bool Alert::eventFilter(QObject* watched, QEvent* event)
{
    // The program's own closing of the box is no spontaneous event; the window manager's is.
    if (watched == m_box && event->type() == QEvent::Close && event->spontaneous())
        m_closedByWindowManager = true;
    if (watched == m_box && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        keepOnScreen();
    return QObject::eventFilter(watched, event);
}

void Alert::keepOnScreen()
{
    // A text that cannot wrap (a title of no spaces) makes the box as wide as a small screen, which
    // its frame then passes: the box is narrowed to the room the screen has, where its text wraps
    // anywhere. Its text stays as it is.
    QScreen* screen = m_box ? m_box->screen() : nullptr;
    if (!screen || !m_box->isWindow())
        return;
    const int frame = std::max(0, m_box->frameGeometry().width() - m_box->width());
    const int most = screen->availableGeometry().width() - frame;
    if (most <= 0 || m_box->width() <= most)
        return;
    QLayout* layout = m_box->layout();
    const int height =
        layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(most) : m_box->height();
    m_box->setFixedSize(most, std::max(height, m_box->height()));
}

void Alert::finish(QAbstractButton* clicked)
{
    if (m_finished)
        return;
    m_finished = true;
    windowlessAlerts().remove(this);
    int response = AlternateResponse;
    if (clicked && clicked == m_defaultButton)
        response = DefaultResponse;
    else if (clicked && clicked == m_otherButton)
        response = OtherResponse;
    const bool checked = m_box && m_box->checkBox() && m_box->checkBox()->isChecked();
    if (checked && response != AlternateResponse && !m_suppressionKey.isEmpty()) {
        SuppressionStore& store = suppressions();
        if (store.write)
            store.write(m_suppressionKey);
        else
            store.inMemory.insert(m_suppressionKey);
    }
    // The window the sheet was on takes the keyboard back, before the answer may close it: the
    // window system may hand it to another window of the program (the main window, behind a dialog).
    QWidget* sheetOn = m_box && m_box->windowModality() == Qt::WindowModal && m_box->parentWidget()
                           ? m_box->parentWidget()->window()
                           : nullptr;
    if (m_box)
        m_box->hide();
    if (sheetOn && sheetOn->isVisible())
        giveKeyboardBack(sheetOn, m_closedByWindowManager);
    const Completion completion = std::move(m_completion);
    deleteLater();
    if (completion)
        completion(response, checked);
}

} // namespace tavrel
