#pragma once

#include <QObject>

class QWidget;

namespace tavrel {

// Makes a widget a place where nothing may be dropped: it takes every drag that enters it, so that no
// widget beneath it (the window, which uploads whatever files are dropped on it) takes the drag
// instead, and answers each move and the drop as refused, so the drag shows that it cannot drop there.
// The widget's own children that take drops still take them.
class DropRefusal : public QObject
{
    Q_OBJECT
public:
    // The refusal lives as long as the widget.
    static void install(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DropRefusal(QWidget* widget);
};

} // namespace tavrel
