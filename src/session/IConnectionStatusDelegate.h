#pragma once

#include <QObject>

namespace tavrel {

// What ConnectionStatus tells its delegate after each reachability change: 0 online, 1 offline.
class IConnectionStatusDelegate
{
public:
    virtual ~IConnectionStatusDelegate();

    virtual void connectionDidChangeStatus(qint64 status) = 0;
};

} // namespace tavrel
