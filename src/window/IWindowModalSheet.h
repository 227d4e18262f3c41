#pragma once

class QWidget;

namespace tavrel {

// A sheet that the program makes by design name and shows on a window: the tour, the new-group and
// rename sheets, the contact editor.
class IWindowModalSheet
{
public:
    virtual ~IWindowModalSheet() = default;
    virtual void showWindowModalToWindow(QWidget* window) = 0;
};

} // namespace tavrel
