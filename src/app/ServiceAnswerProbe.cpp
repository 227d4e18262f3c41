/*
 * Sends a HEAD request to one address, with a transfer time limit and redirects not followed, and
 * after each reply emits probed with whether any HTTP status came back. A single-shot timer starts
 * the next request only once a reply has finished, so requests run one at a time from start until
 * the object is destroyed.
 */
#include "app/ServiceAnswerProbe.h"

#include "platform/system/TQLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavrel {

ServiceAnswerProbe::ServiceAnswerProbe(QUrl url, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_network(new QNetworkAccessManager(this))
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &ServiceAnswerProbe::probe);
}

ServiceAnswerProbe::~ServiceAnswerProbe()
{
    // The pending reply is disconnected before the abort so that the finished signal does not
    // reach the lambda of an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ServiceAnswerProbe::start()
{
    probe();
}

void ServiceAnswerProbe::probe()
{
    QNetworkRequest request(m_url);
    request.setTransferTimeout(int(kAnswerTimeLimit.milliseconds()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->head(request);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Any status is an answer; an error without one (refused, timed out, cut) is none.
        const bool answers = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // m_lastAnswer starts at -1, so the first failed probe is logged; after that, only a
        // change from answering to silent is logged.
        if (!answers && m_lastAnswer != 0)
            TQLog("E: The service at %@ does not answer: %@", m_url.host(), reply->errorString());
        m_lastAnswer = answers ? 1 : 0;
        emit probed(answers);
        m_next.start(int(kProbeInterval.milliseconds()));
    });
}

} // namespace tavrel
