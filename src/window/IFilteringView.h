#pragma once

namespace tavrel {

class TQViewController;

// The filtering view (search field and sort menu) around a list that the program makes by design name:
// the window wraps the starred documents and the collections in it.
class IFilteringView
{
public:
    virtual ~IFilteringView() = default;
    virtual void setController(TQViewController* controller) = 0;
};

} // namespace tavrel
