#pragma once

#include "chrome/IUIAction.h"

#include <QPointer>
#include <QWidget>

namespace tavrel {

// The banner's Open With Other Application… after a document could not be opened because nothing on
// this machine opens its kind: the application chooser (as Open With → Other…) over the window, and
// the failed opening run again with the application chosen.
class OpenWithOtherAction : public IUIAction
{
public:
    static inline const QString kName = QStringLiteral("openWithOtherAction");

    OpenWithOtherAction(quint64 requestNumber, QWidget* window)
        : m_requestNumber(requestNumber), m_window(window)
    {}
    QString name() const override { return kName; }
    void execute() override;

private:
    quint64 m_requestNumber;
    QPointer<QWidget> m_window;
};

} // namespace tavrel
