/*
 * Implements Invocation. Builders set the selector, a QPointer watch on the target, plus a
 * shared_ptr when the target is owned, and either a function, a typed member call or neither.
 * invoke tries them in that order: function, typed call, then a meta-object lookup of the
 * selector, with arguments converted to the parameter types and passed through
 * QMetaObject::metacall. Arguments, return value and thread sit behind m_mutex, which is never
 * held during the call itself, so a called function may read its own arguments. Performing
 * elsewhere captures a shared_ptr to the invocation, which lives until the call has run.
 */
#include "platform/runtime/Invocation.h"

#include "platform/runtime/ThreadDispatch.h"

#include <QMetaMethod>
#include <QMetaObject>

namespace tavrel {

namespace {

int parameterCountForSelector(const QString& selector)
{
    // Each ':' is one parameter: "a:b:" gives 2, "a" gives 0.
    return int(selector.count(QLatin1Char(':')));
}

QMetaMethod findMethod(const QMetaObject* meta, const QString& selector)
{
    const QByteArray name = Invocation::methodNameForSelector(selector);
    const int count = parameterCountForSelector(selector);
    // Walk from the most derived class so an override in a subclass wins.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        // Signals and constructors are never taken as the selector's method.
        if (method.methodType() == QMetaMethod::Signal || method.methodType() == QMetaMethod::Constructor)
            continue;
        if (method.name() == name && method.parameterCount() == count)
            return method;
    }
    // An invalid method means nothing matched.
    return {};
}

} // namespace

QVariant Invocation::argumentForParameter(const QVariant& value, QMetaType type)
{
    // A QVariant parameter takes the value as it is (QVariant::fromValue would not wrap it).
    if (type == QMetaType::fromType<QVariant>())
        return value;
    // A value already of the parameter's type is passed unchanged.
    if (value.metaType() == type)
        return value;
    QVariant converted = value;
    if (value.isValid() && converted.convert(type))
        return converted;
    // An invalid value or a failed conversion gives the type's default, e.g. "abc" for an int
    // parameter arrives as 0.
    return QVariant(type);
}

Invocation::~Invocation() = default;

QByteArray Invocation::methodNameForSelector(const QString& selector)
{
    const qsizetype colon = selector.indexOf(QLatin1Char(':'));
    // "doIt:with:" gives "doIt"; text without ':' is returned whole.
    return (colon < 0 ? selector : selector.left(colon)).toUtf8();
}

bool Invocation::respondsToSelector(const QObject* object, const QString& selector)
{
    return object && findMethod(object->metaObject(), selector).isValid();
}

InvocationPtr Invocation::invocationForSelector(const QString& selector, std::shared_ptr<QObject> target)
{
    InvocationPtr invocation(new Invocation);
    invocation->m_selector = selector;
    invocation->m_hasObjectTarget = true;
    invocation->m_weakTarget = target.get();
    // The QPointer watches the object the shared_ptr keeps alive, so target() and invoke use one
    // path for both kinds.
    invocation->m_strongTarget = std::move(target);
    return invocation;
}

InvocationPtr Invocation::invocationForSelector(const QString& selector, QObject* target)
{
    InvocationPtr invocation(new Invocation);
    invocation->m_selector = selector;
    invocation->m_hasObjectTarget = true;
    // Not owned: once the object is deleted, invoke answers false.
    invocation->m_weakTarget = target;
    return invocation;
}

InvocationPtr Invocation::invocationWithFunction(const QString& selector, Function function)
{
    InvocationPtr invocation(new Invocation);
    invocation->m_selector = selector;
    invocation->m_function = std::move(function);
    return invocation;
}

InvocationPtr Invocation::invocationWithInvocation(const InvocationPtr& first, const InvocationPtr& second,
                                                   const QVariant& parameter, InvocationPtr encapsulation)
{
    if (!encapsulation) {
        // The default encapsulation reads its arguments 2 to 4 back at invoke time, so changing
        // them later changes what runs.
        encapsulation = invocationWithFunction(kEncapsulateSelector, [](Invocation& self) {
            encapsulateInvocation(self.argument(2).value<InvocationPtr>(),
                                  self.argument(3).value<InvocationPtr>(), self.argument(4));
            return QVariant();
        });
    }
    encapsulation->setArgument(2, QVariant::fromValue(first));
    encapsulation->setArgument(3, QVariant::fromValue(second));
    encapsulation->setArgument(4, parameter);
    return encapsulation;
}

void Invocation::encapsulateInvocation(const InvocationPtr& first, const InvocationPtr& second,
                                       const QVariant& parameter)
{
    QVariant result;
    // A null first leaves the result invalid, but the second is still invoked with it; the
    // second's return value is dropped.
    if (first) {
        first->setArgument(2, parameter);
        first->invoke();
        result = first->returnValue();
    }
    if (second) {
        second->setArgument(2, result);
        second->invoke();
    }
}

QObject* Invocation::target() const
{
    return m_weakTarget.data();
}

bool Invocation::hasTarget() const
{
    // A function invocation counts as having a target though it has no object.
    return m_function || !m_weakTarget.isNull();
}

void Invocation::setArgument(int index, const QVariant& value)
{
    if (index < kFirstArgument)
        return;
    std::lock_guard lock(m_mutex);
    const int slot = index - kFirstArgument;
    // The list grows with invalid values, e.g. setArgument(4, v) on an empty list gives [invalid,
    // invalid, v].
    while (m_arguments.size() <= slot)
        m_arguments.append(QVariant());
    m_arguments[slot] = value;
}

QVariant Invocation::argument(int index) const
{
    std::lock_guard lock(m_mutex);
    const int slot = index - kFirstArgument;
    // Any index below 2 or past the last slot gives an invalid QVariant.
    return slot >= 0 && slot < m_arguments.size() ? m_arguments.at(slot) : QVariant();
}

QVariant Invocation::returnValue() const
{
    std::lock_guard lock(m_mutex);
    return m_returnValue;
}

bool Invocation::invoke()
{
    // Keeps this invocation (and through it the target) alive for the call.
    const InvocationPtr self = shared_from_this();
    if (m_function) {
        // Called without the lock, so the function can read its own arguments, as the
        // encapsulation does.
        QVariant result = m_function(*this);
        std::lock_guard lock(m_mutex);
        m_returnValue = std::move(result);
        return true;
    }
    QPointer<QObject> guard = m_weakTarget;
    QObject* object = guard.data();
    if (!object)
        return false;
    if (m_call) {
        QList<QVariant> arguments;
        {
            std::lock_guard lock(m_mutex);
            // Copied under the lock; the typed call then runs without it.
            arguments = m_arguments;
        }
        QVariant result = m_call(arguments);
        std::lock_guard lock(m_mutex);
        m_returnValue = std::move(result);
        return true;
    }
    const QMetaMethod method = findMethod(object->metaObject(), m_selector);
    if (!method.isValid())
        return false;

    // Missing arguments reach argumentForParameter as invalid values and arrive as defaults; extra
    // ones are ignored.
    QList<QVariant> values;
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < method.parameterCount(); ++i)
            values.append(argumentForParameter(i < m_arguments.size() ? m_arguments.at(i) : QVariant(),
                                               method.parameterMetaType(i)));
    }
    const QMetaType returnType = method.returnMetaType();
    const bool returns = returnType.isValid() && returnType != QMetaType::fromType<void>();
    const bool returnsVariant = returnType == QMetaType::fromType<QVariant>();
    QVariant result;
    // Pre-built as the type's default so metacall writes the return value into its storage; a void
    // return passes a null slot.
    if (returns && !returnsVariant)
        result = QVariant(returnType);
    QList<void*> argv;
    // A QVariant return value is written into `result` itself.
    argv.append(!returns ? nullptr : returnsVariant ? static_cast<void*>(&result) : result.data());
    // A QVariant parameter is passed as the QVariant itself, any other as the value inside it.
    for (int i = 0; i < values.size(); ++i)
        argv.append(method.parameterMetaType(i) == QMetaType::fromType<QVariant>()
                        ? static_cast<void*>(&values[i])
                        : values[i].data());
    // Runs synchronously on the calling thread, whatever thread the object lives on.
    QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv.data());
    std::lock_guard lock(m_mutex);
    m_returnValue = std::move(result);
    return true;
}

bool Invocation::performOnThread(QThread* thread, bool wait)
{
    const InvocationPtr self = shared_from_this();
    // The answer is ThreadDispatch's; the result of invoke itself is not returned.
    return ThreadDispatch::performOnThread(
        thread, [self] { self->invoke(); }, wait);
}

QThread* Invocation::thread() const
{
    std::lock_guard lock(m_mutex);
    return m_thread;
}

void Invocation::setThread(QThread* thread)
{
    std::lock_guard lock(m_mutex);
    m_thread = thread;
}

bool Invocation::perform(bool wait)
{
    QThread* target = thread();
    // With no thread set, the call runs now on the calling thread.
    if (!target)
        return invoke();
    return performOnThread(target, wait);
}

bool Invocation::performOnMainThread(bool wait)
{
    const InvocationPtr self = shared_from_this();
    ThreadDispatch::performOnMainThread([self] { self->invoke(); }, wait);
    // Answers true whether or not the call finds its target.
    return true;
}

} // namespace tavrel
