/*
 * Lays the title bar's own buttons out from the right edge and keeps a stack of navigation buttons
 * on the left, of which only the top one is shown. pushButton and popButtonAnimated slide and fade
 * the entering and leaving buttons. m_storage holds a copy of the stack, saved by
 * storeNavigationButtons, which restoreNavigationButtons brings back whole or in part and
 * forgetNavigationButtons discards. A button that ends up in neither list is deleted later. Both
 * lists hold QPointers, and live skips entries that were destroyed elsewhere.
 */
#include "window/TQTitlebar.h"

#include "platform/ui/Animations.h"

#include <QAbstractButton>
#include <QPropertyAnimation>
#include <cmath>

namespace tavrel {

namespace {
constexpr int kOwnButtonSize = 20;
constexpr int kRightGap = 15;
constexpr int kButtonGap = 20;
constexpr int kSlideMargin = 20;

// Skips destroyed buttons, whose QPointers have gone null.
QList<QAbstractButton*> live(const QList<QPointer<QAbstractButton>>& buttons)
{
    QList<QAbstractButton*> result;
    for (const auto& button : buttons)
        if (button)
            result.append(button);
    return result;
}
} // namespace

TQTitlebar::TQTitlebar(QWidget* parent) : TQButtonbar(parent) {}

QList<QAbstractButton*> TQTitlebar::navigationHistory() const
{
    return live(m_navigationHistory);
}

void TQTitlebar::resizeEvent(QResizeEvent* event)
{
    TQButtonbar::resizeEvent(event);
    layoutButtons();
    // Navigation buttons stay centred vertically.
    for (QAbstractButton* button : navigationHistory())
        button->move(button->x(), (height() - button->height()) / 2);
}

void TQTitlebar::layoutButtons()
{
    // Example: width 200 with two own buttons puts the last at x 165 (200 − 20 − 15) and the first
    // at 125 (165 − 20 − 20). Each gap lies to the right of its button.
    if (m_preserveOriginalButtonSizes)
        return;
    const QList<QAbstractButton*> own = buttons();
    int edge = width();
    for (int i = own.size() - 1; i >= 0; --i) {
        const int gap = i == own.size() - 1 ? kRightGap : kButtonGap;
        edge -= kOwnButtonSize + gap;
        own.at(i)->setGeometry(edge, (height() - kOwnButtonSize) / 2, kOwnButtonSize, kOwnButtonSize);
    }
}

int TQTitlebar::referenceX() const
{
    const QList<QAbstractButton*> own = buttons();
    // The left edge of the leftmost own button, or the full width when there is none: the point
    // navigation slides stop short of.
    return own.isEmpty() ? width() : own.constFirst()->x();
}

void TQTitlebar::pushButton(QAbstractButton* button, bool animated)
{
    if (!button)
        return;
    QSize size = button->size();
    if (size.isEmpty())
        size = button->sizeHint();
    // Rounds the centred top: height 30 with a 21-pixel button gives 4.5 + 0.5, floored to 5.
    const int y = int(std::floor((height() - size.height()) / 2.0 + 0.5));
    const QRect home(QPoint(0, y), size);
    button->setParent(this);
    button->setGeometry(home);
    button->show();
    QAbstractButton* previous =
        m_navigationHistory.isEmpty() ? nullptr : m_navigationHistory.constLast().data();
    if (!animated) {
        if (previous)
            previous->hide();
    } else {
        QList<Slide> slides;
        // The new button starts faded out, just left of referenceX by its width plus 20 pixels,
        // and slides to x 0. The previous one moves left to x −1.5 × its width and is hidden, but
        // kept, because it stays in the history.
        button->move(referenceX() - (size.width() + kSlideMargin), y);
        Animations::setOpacity(button, 0.0);
        slides.append({button, home, 1.0, false});
        if (previous)
            slides.append({previous,
                           previous->geometry().translated(-previous->x() - int(1.5 * previous->width()), 0),
                           0.0, true});
        performAnimationWithSettings(slides);
    }
    m_navigationHistory.append(button);
}

void TQTitlebar::popButtonAnimated(bool animated)
{
    while (!m_navigationHistory.isEmpty() && !m_navigationHistory.constLast())
        m_navigationHistory.removeLast();
    if (m_navigationHistory.isEmpty())
        return;
    // The top is taken out of the history before its slide, so the finish handler deletes it
    // unless it is stored.
    QPointer<QAbstractButton> top = m_navigationHistory.takeLast();
    QAbstractButton* previous =
        m_navigationHistory.isEmpty() ? nullptr : m_navigationHistory.constLast().data();
    if (previous) {
        previous->setParent(this);
        previous->show();
    }
    if (!animated) {
        if (previous)
            previous->move(0, previous->y());
        top->hide();
        if (!m_storage.contains(top))
            top->deleteLater();
        return;
    }
    QList<Slide> slides;
    // The leaving top slides right to just short of referenceX while the previous one returns to x
    // 0 and fades in.
    slides.append({top,
                   top->geometry().translated(referenceX() - (top->width() + kSlideMargin) - top->x(), 0),
                   0.0, true});
    if (previous)
        slides.append({previous, previous->geometry().translated(-previous->x(), 0), 1.0, false});
    performAnimationWithSettings(slides);
}

void TQTitlebar::dropNavigationButtons()
{
    for (QAbstractButton* button : navigationHistory()) {
        // A stored button stays alive for a later restore.
        button->hide();
        if (!m_storage.contains(button))
            button->deleteLater();
    }
    m_navigationHistory.clear();
}

void TQTitlebar::storeNavigationButtons()
{
    // The saved copy replaces the old one. Old stored buttons in neither list are deleted.
    const QList<QPointer<QAbstractButton>> previous = std::exchange(m_storage, m_navigationHistory);
    for (QAbstractButton* button : live(previous))
        if (!m_navigationHistory.contains(button) && !m_storage.contains(button))
            button->deleteLater();
}

void TQTitlebar::restoreNavigationButtons(qsizetype count)
{
    if (m_storage.isEmpty())
        return;
    const QList<QPointer<QAbstractButton>> stored = std::exchange(m_storage, {});
    // A negative count restores the whole stored stack; otherwise the first count entries are
    // restored, clamped to its size.
    const QList<QPointer<QAbstractButton>> restored =
        count < 0 ? stored : stored.first(qMin(count, stored.size()));
    for (QAbstractButton* button : navigationHistory()) {
        button->hide();
        if (!restored.contains(button))
            button->deleteLater();
    }
    for (QAbstractButton* button : live(stored))
        if (!restored.contains(button))
            button->deleteLater();
    m_navigationHistory.clear();
    if (restored.isEmpty())
        return;
    // pushButton appends the top to the history, but the assignment below replaces the history, so
    // the top is not duplicated.
    if (QAbstractButton* last = restored.constLast())
        pushButton(last, false);
    m_navigationHistory = restored;
    for (QAbstractButton* button : navigationHistory())
        if (button != restored.constLast())
            button->hide();
}

void TQTitlebar::forgetNavigationButtons()
{
    // The storage is emptied. Stored buttons still on the live stack survive.
    const QList<QPointer<QAbstractButton>> stored = std::exchange(m_storage, {});
    for (QAbstractButton* button : live(stored))
        if (!m_navigationHistory.contains(button))
            button->deleteLater();
}

void TQTitlebar::performAnimationWithSettings(const QList<Slide>& slides)
{
    for (const Slide& slide : slides) {
        if (!slide.button)
            continue;
        QPointer<QAbstractButton> button = slide.button;
        auto* move = Animations::property(button, "geometry", slide.endFrame, Animations::kNormal,
                                          Animations::Curve::Linear);
        // Opacity is reset to 1 so a kept button shows opaque when it is shown again.
        if (slide.removeAtEnd)
            connect(move, &QAbstractAnimation::finished, this, [this, button] {
                if (!button)
                    return;
                button->hide();
                Animations::setOpacity(button, 1.0);
                // A button still in the history (pushed over) comes back on a pop; others go.
                if (!m_navigationHistory.contains(button) && !m_storage.contains(button))
                    button->deleteLater();
            });
        Animations::fade(button, slide.endOpacity, Animations::kNormal, Animations::Curve::Linear);
        Animations::start(move);
    }
}

} // namespace tavrel
