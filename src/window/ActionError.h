#pragma once

#include "platform/runtime/Error.h"
#include "platform/ui/MessageNames.h"

#include <QObject>
#include <QVariant>

namespace tavrel {

// An action's error as the sender of "processActionError:", which travels up the responder chain to
// the application delegate (commands carry a QObject sender). The receiver reads it with
// error(sender), or as the sender's property "error" (a QVariant of Error). An error of a request made
// through ActionRequests also carries what failed, in words ("failedAction"), and the request's number
// ("requestNumber", 0 for none), by which ActionRequests can run it again.
class ActionError : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tavrel::Error error READ error CONSTANT)
    Q_PROPERTY(QString failedAction READ failedAction CONSTANT)
    Q_PROPERTY(quint64 requestNumber READ requestNumber CONSTANT)
public:
    static inline const QString kProcessActionErrorCommand = Commands::processActionError;

    explicit ActionError(Error error, QObject* parent = nullptr) : QObject(parent), m_error(std::move(error))
    {}
    ActionError(Error error, QString failedAction, quint64 requestNumber)
        : m_error(std::move(error)), m_failedAction(std::move(failedAction)), m_requestNumber(requestNumber)
    {}

    Error error() const { return m_error; }
    QString failedAction() const { return m_failedAction; }
    quint64 requestNumber() const { return m_requestNumber; }

    // The error of an action's answer: an Error that is not null; an absent or null one is no error.
    static Error errorFromValue(const QVariant& value);
    // The error a "processActionError:" sender carries; null for any other sender.
    static Error error(const QObject* sender);

    // Logs "E: Got error on requested operation: %@" and sends "processActionError:" up the responder
    // chain with the error; answers whether a responder took it. A null error does nothing. While a
    // failed request's answer is delivered (Delivery), the error is sent as that request's, once.
    static bool processActionError(const Error& error);

    // A failed request's answer on its way to the requester: what its callback reports is the
    // request's failure, and whether it reported it is known afterwards.
    class Delivery
    {
    public:
        Delivery(QString failedAction, quint64 requestNumber);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        bool reported() const { return m_reported; }

    private:
        friend class ActionError;
        QString m_failedAction;
        quint64 m_requestNumber = 0;
        bool m_reported = false;
        Delivery* m_outer = nullptr;
    };

private:
    Error m_error;
    QString m_failedAction;
    quint64 m_requestNumber = 0;
};

} // namespace tavrel
