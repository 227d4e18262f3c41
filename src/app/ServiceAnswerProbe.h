#pragma once

#include "platform/runtime/Timing.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrel {

// Asks an address of the service for any HTTP answer, now and again while it runs: a service that
// refuses the connection, or takes it and says nothing within the time limit, does not answer. A
// sign-in waits for the user as long as it likes, so only this tells a silent service from a slow
// user.
class ServiceAnswerProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr Timing kAnswerTimeLimit{"serviceAnswerTimeLimit", 4000};
    static constexpr Timing kProbeInterval{"serviceProbeInterval", 3000};

    ServiceAnswerProbe(QUrl url, QObject* parent = nullptr);
    ~ServiceAnswerProbe() override;

    void start();

signals:
    // After each probe: whether the service gave an answer, whatever its status.
    void probed(bool answers);

private:
    void probe();

    QUrl m_url;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_next;
    // The last probe's outcome (1 answered, 0 not), -1 before the first: said once per change.
    int m_lastAnswer = -1;
};

} // namespace tavrel
