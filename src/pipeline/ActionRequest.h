#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tavrel {

// One action as a requester asks for it: the manager that runs it, its name and the parameters its
// handler reads. The typed request functions of each manager's actions (DocumentActions,
// ContactActions) make them, so that no requester spells an action or a key.
struct ActionRequest
{
    enum class Manager { Documents, Contacts };

    // Who hears the action's start, progress and end, and the identifier it is known by there. An
    // empty identifier or no consumer leaves that parameter out.
    struct Progress
    {
        QString identifier;
        QObject* consumer = nullptr;
    };

    // A handler that learns of a failure only after it has answered (an application that says late
    // that it could not open a document) takes under this parameter an invocation to perform on the
    // main thread with that error at argument 2. Its request function writes the parameter as nil;
    // ActionRequests fills it in and hears the error as the request's failure.
    static inline const QString kLateFailureKey = QStringLiteral("lateFailure");

    Manager manager = Manager::Documents;
    QString action;
    QVariantMap parameters;

    // The pipeline's own parameters, which every action takes.
    ActionRequest& withQueuePriority(int priority);
    // The context the answer's records are fetched into (a context object or its QVariant as the
    // session hands it out).
    ActionRequest& inContext(const QVariant& managedObjectContext);
};

} // namespace tavrel
