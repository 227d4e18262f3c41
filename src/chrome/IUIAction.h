#pragma once

#include <QString>
#include <memory>

namespace tavrel {

// A named action that a banner's link runs: the name is the link's value.
class IUIAction
{
public:
    virtual ~IUIAction() = default;
    virtual QString name() const = 0;
    virtual void execute() = 0;
    // No link reaches it any more: the banner no longer offers one of its name, or another action took
    // its name. May be told more than once.
    virtual void linkWithdrawn() {}
};

using IUIActionPtr = std::shared_ptr<IUIAction>;

} // namespace tavrel
