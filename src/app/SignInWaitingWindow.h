#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace tavrel {

class Error;

// The window of a start without an account while its sign-in runs: it says what the program waits
// for (the sign-in at the service's address, on a page in the browser once one was opened), that the
// service does not answer when it does not, and lets the user give up; once the sign-in failed or was
// cancelled, it says why and offers to try again or to quit. Until the sign-in ends there is no other
// window, and without this one a service that does not answer would leave nothing on screen.
class SignInWaitingWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SignInWaitingWindow(QWidget* parent = nullptr);

    void showWaiting(const QString& host);
    // Whether the sign-in page was opened in the browser; whether the service answers at all.
    void setBrowserPageOpened(bool opened);
    void setServiceAnswers(bool answers);
    bool serviceAnswers() const { return m_serviceAnswers; }
    void showFailure(const Error& error, const QString& host);
    bool isWaiting() const { return m_waiting; }

    QLabel* messageLabel() const { return m_message; }
    // "Cancel" while waiting, "Try Again" after a failure.
    QPushButton* mainButton() const { return m_main; }
    QPushButton* quitButton() const { return m_quit; }

signals:
    void cancelRequested();
    void retryRequested();
    void quitRequested();
    // The window's close button: the window stays until the receiver decides.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showWaitingMessage();

    QLabel* m_message = nullptr;
    QPushButton* m_main = nullptr;
    QPushButton* m_quit = nullptr;
    bool m_waiting = false;
    QString m_host;
    bool m_browserPageOpened = false;
    bool m_serviceAnswers = true;
};

} // namespace tavrel
