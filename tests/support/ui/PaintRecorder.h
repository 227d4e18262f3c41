#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace tavrel::test {

// The region a widget was asked to paint while the recorder lives.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintRecorder() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

} // namespace tavrel::test
