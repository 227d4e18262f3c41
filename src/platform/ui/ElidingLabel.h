#pragma once

#include <QLabel>

namespace tavrel {

// A label of one line for a title or a name, which never makes its window wider than the screen: it
// shows its text whole where it fits and cut in the middle ("Quarterly re…t 2026”") where it does not,
// the whole text then its tool tip. It asks for the whole text up to its preferred width (40 average
// characters unless set) and takes any width down to a few characters. text() is the whole text; a
// text shown whole may be selected as a label's is.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    // The widest the label asks to be; 0: 40 average characters of its font.
    void setPreferredWidth(int width);
    // Whether the text shown is cut.
    bool isElided() const;
    // The text as shown at the label's width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int preferredWidth() const;
    QString oneLine() const;
    QRect textArea() const;
    void updateToolTip();

    int m_preferredWidth = 0;
    bool m_ownToolTip = false;
};

} // namespace tavrel
