#include "platform/ui/ElidingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace tavrel {

namespace {
constexpr int kPreferredCharacters = 40;
constexpr int kLeastCharacters = 6;
} // namespace

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : ElidingLabel(parent)
{
    setText(text);
}

void ElidingLabel::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    updateGeometry();
}

int ElidingLabel::preferredWidth() const
{
    return m_preferredWidth > 0 ? m_preferredWidth : fontMetrics().averageCharWidth() * kPreferredCharacters;
}

QString ElidingLabel::oneLine() const
{
    // A title or a name broken over lines by its own characters is read as one line.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QRect ElidingLabel::textArea() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(oneLine(), Qt::ElideMiddle, std::max(0, textArea().width()));
}

bool ElidingLabel::isElided() const
{
    return shownText() != oneLine();
}

QSize ElidingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int whole = fontMetrics().horizontalAdvance(text()) + 2 * margin();
    const int width = std::min(whole, preferredWidth()) + margins.left() + margins.right();
    return {width, QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int whole = fontMetrics().horizontalAdvance(text()) + 2 * margin();
    const int least = std::min(whole, fontMetrics().averageCharWidth() * kLeastCharacters);
    return {least + margins.left() + margins.right(), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    // A new text may be cut at the same width: its tool tip follows what is drawn.
    updateToolTip();
    // Whole, it is drawn as any label is (a selection among it included).
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, textArea(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

bool ElidingLabel::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    // A new text or font may cut it or show it whole.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)
        updateToolTip();
    return handled;
}

void ElidingLabel::updateToolTip()
{
    // The whole text where it is cut; a tool tip set by others stays theirs.
    if (!m_ownToolTip && !toolTip().isEmpty())
        return;
    const bool elided = isElided();
    setToolTip(elided ? text() : QString());
    m_ownToolTip = elided;
}

} // namespace tavrel
