#pragma once

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/DragBus.h"

#include <QDrag>
#include <QMimeData>
#include <QObject>
#include <functional>
#include <memory>

namespace tavrel::test {

// The drags started while it lives, as our drag sources announce them, with a copy of what each
// carried (the drag and its data are gone once it ends; offscreen it ends at once, dropping nothing).
class StartedDrags
{
public:
    struct Drag
    {
        QObject* source = nullptr;
        std::shared_ptr<QMimeData> data;
    };

    StartedDrags()
    {
        NotificationCenter::defaultCenter().addObserver(
            &m_context, DragBus::kDragDidBeginNotification, QVariant(),
            [this](const Notification& notification) {
                auto* source = notification.object().value<QObject*>();
                const quint64 sequence =
                    notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong();
                Drag started{source, std::make_shared<QMimeData>()};
                if (source)
                    for (QDrag* drag : source->findChildren<QDrag*>(Qt::FindDirectChildrenOnly))
                        if (DragBus::sequence(drag->mimeData()) == sequence)
                            for (const QString& format : drag->mimeData()->formats())
                                started.data->setData(format, drag->mimeData()->data(format));
                drags.append(started);
            });
    }
    ~StartedDrags() { NotificationCenter::defaultCenter().removeObserver(&m_context); }
    StartedDrags(const StartedDrags&) = delete;
    StartedDrags& operator=(const StartedDrags&) = delete;

    // Whether a drag has started since the count given: the pointer is the drag's then.
    std::function<bool()> since(qsizetype count) const
    {
        return [this, count] { return drags.size() > count; };
    }

    QList<Drag> drags;

private:
    QObject m_context;
};

} // namespace tavrel::test
