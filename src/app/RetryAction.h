#pragma once

#include "chrome/IUIAction.h"

#include <QtGlobal>

namespace tavrel {

// The banner's link that runs a failed request again, as it was asked. While it is offered the request
// is kept; once its link is withdrawn without being followed, the request is let go.
class RetryAction : public IUIAction
{
public:
    static inline const QString kName = QStringLiteral("retryAction");
    explicit RetryAction(quint64 requestNumber) : m_requestNumber(requestNumber) {}
    QString name() const override { return kName; }
    void execute() override;
    void linkWithdrawn() override;

    quint64 requestNumber() const { return m_requestNumber; }
    // Neither run nor withdrawn yet: the request still waits for its Try Again.
    bool isPending() const { return !m_ran; }

private:
    quint64 m_requestNumber;
    bool m_ran = false;
};

} // namespace tavrel
