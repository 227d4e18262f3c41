#pragma once

#include <QObject>
#include <QPointer>

namespace tavrel {

// A delegate held by the interface of its protocol, so that a method the delegate lacks fails to
// compile. Delegates are QObjects: the pointer answers nullptr once the object is destroyed.
template <class Interface> class DelegatePointer
{
public:
    DelegatePointer() = default;
    DelegatePointer(Interface* delegate) // NOLINT: converts as a plain pointer does
        : m_interface(delegate), m_object(dynamic_cast<QObject*>(delegate))
    {}

    Interface* get() const { return m_object ? m_interface : nullptr; }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // The delegate as an object (nullptr once destroyed).
    QObject* object() const { return m_object; }

private:
    Interface* m_interface = nullptr;
    QPointer<QObject> m_object;
};

} // namespace tavrel
