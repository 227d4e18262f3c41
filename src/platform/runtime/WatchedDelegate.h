#pragma once

#include <QObject>
#include <QPointer>

namespace tavrel {

// A delegate held by its interface and not owned. One that is also a QObject is watched: once it is
// gone, get() answers nullptr, so nothing is called on it.
template <typename T> class WatchedDelegate
{
public:
    WatchedDelegate() = default;
    WatchedDelegate(T* delegate) { *this = delegate; } // NOLINT: converts as a plain pointer does

    WatchedDelegate& operator=(T* delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject*>(delegate);
        m_watched = !m_object.isNull();
        return *this;
    }

    T* get() const { return !m_watched || m_object ? m_delegate : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_watched = false;
};

} // namespace tavrel
