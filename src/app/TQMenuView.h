#pragma once

#include <QPointer>
#include <QWidget>

namespace tavrel {

// What a menu row's view tells its controller.
class TQMenuViewDelegate
{
public:
    virtual ~TQMenuViewDelegate() = default;
    virtual void mouseEntered() {}
    virtual void mouseExited() {}
};

// The host view of a custom menu row: tells its delegate (the row's controller) when the pointer
// enters and leaves it.
class TQMenuView : public QWidget
{
    Q_OBJECT
public:
    explicit TQMenuView(QWidget* parent = nullptr);

    TQMenuViewDelegate* delegate() const { return m_delegate; }
    // The delegate clears itself before it goes.
    void setDelegate(TQMenuViewDelegate* delegate) { m_delegate = delegate; }
    // Whether the row shows the menu's highlight under the pointer (a row with a submenu does).
    bool highlightsOnHover() const { return m_highlightsOnHover; }
    void setHighlightsOnHover(bool highlights) { m_highlightsOnHover = highlights; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TQMenuViewDelegate* m_delegate = nullptr;
    bool m_hovered = false;
    bool m_highlightsOnHover = false;
};

} // namespace tavrel
