/*
 * A top-level window with two modes. While waiting, its message reflects whether the service
 * answers and whether the browser page was opened, and its main button cancels. After a failure it
 * shows the failure's message, and its main button tries again next to a Quit button. m_waiting
 * selects the signal that the main button emits, and it decides whether the two setters rewrite
 * the message.
 */
#include "app/SignInWaitingWindow.h"

#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/runtime/Error.h"
#include "platform/ui/StringTable.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrel {

SignInWaitingWindow::SignInWaitingWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SignInWaitingWindow"));
    setWindowTitle(StringTable::text(QStringLiteral("ApplicationName")));
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMinimumWidth(360);
    m_main = new QPushButton(this);
    m_quit = new QPushButton(StringTable::text(QStringLiteral("QuitApplication")), this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_quit);
    buttons->addWidget(m_main);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    // One button serves both modes. Its signal is chosen at click time from m_waiting, and
    // showWaiting and showFailure switch its text at the same point.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_waiting)
            emit cancelRequested();
        else
            emit retryRequested();
    });
    connect(m_quit, &QPushButton::clicked, this, &SignInWaitingWindow::quitRequested);
}

void SignInWaitingWindow::showWaiting(const QString& host)
{
    m_waiting = true;
    m_host = host;
    // Both flags are reset here so that a second attempt after Try Again starts from the plain
    // waiting message, not from the last attempt's state.
    m_browserPageOpened = false;
    m_serviceAnswers = true;
    showWaitingMessage();
    m_main->setText(StringTable::text(QStringLiteral("Cancel")));
    m_quit->hide();
    show();
    raise();
}

void SignInWaitingWindow::setBrowserPageOpened(bool opened)
{
    m_browserPageOpened = opened;
    // After a failure the setters only store the flag; the failure message stays until the next
    // showWaiting.
    if (m_waiting)
        showWaitingMessage();
}

void SignInWaitingWindow::setServiceAnswers(bool answers)
{
    m_serviceAnswers = answers;
    if (m_waiting)
        showWaitingMessage();
}

void SignInWaitingWindow::showWaitingMessage()
{
    // A silent service outranks an opened browser page: with both flags set, the user is told that
    // the service does not answer.
    const QString key = !m_serviceAnswers     ? QStringLiteral("SignInServiceNotAnswering")
                        : m_browserPageOpened ? QStringLiteral("SignInWaitingInBrowser")
                                              : QStringLiteral("SignInWaiting");
    m_message->setText(StringTable::format(key, m_host));
    // The message wraps: the window grows with it rather than cutting it off.
    adjustSize();
}

void SignInWaitingWindow::closeEvent(QCloseEvent* event)
{
    // The close is ignored so that the window stays open; whoever receives closeRequested decides
    // whether that cancels, retries or quits.
    event->ignore();
    emit closeRequested();
}

void SignInWaitingWindow::showFailure(const Error& error, const QString& host)
{
    m_waiting = false;
    QString message;
    // For a timeout, the time limit is rounded up to whole minutes, with at least 1: 300000 ms
    // gives (300000 + 59999) / 60000 = 5, 300001 ms gives 6, and 0 gives 1. A closed sign-in
    // window reads as cancelled; any other error shows its own description.
    if (error.domain() == OAuth2Authentication::kErrorDomain &&
        error.code() == OAuth2Authentication::kErrorSignInTimedOut)
        message = StringTable::format(
            QStringLiteral("SignInTimedOut"), host,
            QString::number(std::max<qint64>(1, (OAuth2SignIn::kTimeLimit.milliseconds() + 59999) / 60000)));
    else if (error.domain() == OAuth2Authentication::kErrorDomain &&
             error.code() == OAuth2Authentication::kErrorWindowClosed)
        message = StringTable::text(QStringLiteral("SignInCancelled"));
    else
        message = StringTable::format(QStringLiteral("SignInFailed"), error.localizedDescription());
    m_message->setText(message);
    m_main->setText(StringTable::text(QStringLiteral("TryAgain")));
    m_quit->show();
    adjustSize();
    show();
    raise();
}

} // namespace tavrel
