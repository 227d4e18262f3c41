#include "sharing/TokenField.h"

#include "controls/TQSwitchButton.h"
#include "platform/ui/CompletionLists.h"
#include "platform/ui/StringTable.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace tavrel {

namespace {
// The field's frame, then the margin inside it around the lines.
constexpr int kFrame = 1;
constexpr int kMargin = 3;
constexpr int kSpacing = 4;
// The least height of a line; a larger font makes the lines taller.
constexpr int kMinimumRowHeight = 24;
constexpr int kMinimumEditorWidth = 80;

// The entries of the text typed or pasted: a list separated by commas, semicolons or lines.
QStringList entriesOf(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]"));
    QStringList entries;
    for (const QString& part : text.split(separators))
        if (const QString entry = part.trimmed(); !entry.isEmpty())
            entries.append(entry);
    return entries;
}
} // namespace

TokenField::TokenField(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tokenField"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The lines scroll inside the frame the field draws.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tokenLines"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_lines = new QWidget;
    m_scroll->setWidget(m_lines);
    for (QWidget* clear : {static_cast<QWidget*>(m_scroll), m_scroll->viewport(), m_lines})
        clear->setAutoFillBackground(false);
    m_editor = new QLineEdit(m_lines);
    m_editor->setObjectName(QStringLiteral("tokenEditor"));
    m_editor->setFrame(false);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);

    m_completionModel = new QStringListModel(this);
    m_completer = new QCompleter(m_completionModel, this);
    // The list holds only what matched the typed text already: show all of it, at once.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setWidget(m_editor);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) {
                m_editor->setText(text);
                // After the completer has written its text into the editor.
                QTimer::singleShot(0, this, &TokenField::tokenizeEditingText);
            });
    connect(m_editor, &QLineEdit::textEdited, this, &TokenField::updateCompletions);
    // Return and Tab in the open list pick the row the user moved to, or else finish the text as typed.
    CompletionLists::finishOnReturnAndTab(m_completer, [this](const QString& chosen) {
        if (!chosen.isEmpty())
            m_editor->setText(chosen);
        tokenizeEditingText();
    });
}

TokenField::~TokenField() = default;

void TokenField::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    m_editor->setPlaceholderText(m_tokens.isEmpty() ? text : QString());
}

QString TokenField::editingText() const
{
    return m_editor->text();
}

bool TokenField::hasEntries() const
{
    return !m_tokens.isEmpty() || !m_editor->text().trimmed().isEmpty();
}

bool TokenField::namesSomebody() const
{
    if (std::any_of(m_tokens.cbegin(), m_tokens.cend(),
                    [](const ShareToken& token) { return token.isPerson(); }))
        return true;
    // The text being typed, as it would be finished.
    for (const QString& text : entriesOf(m_editor->text()))
        if (m_tokenizer && m_tokenizer(text).isPerson())
            return true;
    return false;
}

void TokenField::setTokens(const QList<ShareToken>& tokens)
{
    m_tokens = tokens;
    m_selected = -1;
    rebuildLabels();
    emit tokensChanged();
}

void TokenField::selectToken(int index)
{
    if (index < 0 || index >= m_tokens.size())
        index = -1;
    if (index == m_selected)
        return;
    const int previous = std::exchange(m_selected, index);
    for (const int changed : {previous, index})
        if (changed >= 0 && changed < m_labels.size())
            styleLabel(m_labels.at(changed), m_tokens.at(changed), changed == m_selected);
}

void TokenField::removeToken(int index)
{
    if (index < 0 || index >= m_tokens.size())
        return;
    m_tokens.removeAt(index);
    m_selected = -1;
    rebuildLabels();
    emit tokensChanged();
}

void TokenField::clear()
{
    m_editor->clear();
    if (m_completer->popup())
        m_completer->popup()->hide();
    setTokens({});
}

void TokenField::tokenizeEditingText()
{
    if (m_tokenizing)
        return;
    m_tokenizing = true;
    QList<ShareToken> added;
    for (const QString& text : entriesOf(m_editor->text()))
        added.append(m_tokenizer ? m_tokenizer(text) : ShareToken::plainText(text));
    m_editor->clear();
    if (m_completer->popup())
        m_completer->popup()->hide();
    m_tokenizing = false;
    if (!added.isEmpty())
        setTokens(m_tokens + added);
}

void TokenField::updateCompletions(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_completions) {
        m_completionModel->setStringList({});
        if (m_completer->popup())
            m_completer->popup()->hide();
        return;
    }
    const QStringList found = m_completions(trimmed);
    m_completionModel->setStringList(found);
    if (found.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    // Under the whole field, not the line being typed alone, and clear of the window's buttons and
    // switches, which a click aimed at them would miss.
    QList<QWidget*> controls = CompletionLists::buttonsOf(this);
    for (TQSwitchButton* role : window()->findChildren<TQSwitchButton*>())
        controls.append(role);
    CompletionLists::open(m_completer, this, controls);
}

bool TokenField::eventFilter(QObject* watched, QEvent* event)
{

    if (event->type() == QEvent::MouseButtonPress) {
        // A token pressed is selected, and the keys that follow act on it; a press anywhere else in
        // the field lets it go.
        if (const auto index = m_labels.indexOf(qobject_cast<QLabel*>(watched)); index >= 0) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_editor->setFocus(Qt::MouseFocusReason);
                selectToken(int(index));
            }
            return true;
        }
        if (watched == m_editor)
            selectToken(-1);
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress && m_selected >= 0) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            removeToken(m_selected);
            return true;
        }
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
            return false;
        // Typing goes on in the entry; the token is no longer chosen.
        selectToken(-1);
        if (key == Qt::Key_Escape)
            return true;
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool popupOpen = m_completer->popup() && m_completer->popup()->isVisible();
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (popupOpen) {
                // The highlighted completion, else the text as typed.
                const QModelIndex chosen = m_completer->popup()->currentIndex();
                if (chosen.isValid())
                    m_editor->setText(chosen.data().toString());
                m_completer->popup()->hide();
            }
            if (!m_editor->text().trimmed().isEmpty()) {
                tokenizeEditingText();
                return true;
            }
            emit submitted();
            return true;
        case Qt::Key_Comma:
        case Qt::Key_Semicolon:
            tokenizeEditingText();
            return true;
        case Qt::Key_Tab:
            if (!m_editor->text().trimmed().isEmpty()) {
                tokenizeEditingText();
                return true;
            }
            return false;
        case Qt::Key_Backspace:
            if (m_editor->text().isEmpty() && !m_tokens.isEmpty()) {
                m_tokens.removeLast();
                rebuildLabels();
                emit tokensChanged();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // The completion list takes the focus for a moment: that is not leaving the field.
        if (focus->reason() != Qt::PopupFocusReason) {
            selectToken(-1);
            tokenizeEditingText();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TokenField::rebuildLabels()
{
    // The hint of what to type stands in an empty field only, not beside the people entered.
    m_editor->setPlaceholderText(m_tokens.isEmpty() ? m_placeholder : QString());
    qDeleteAll(m_labels);
    m_labels.clear();
    for (qsizetype index = 0; index < m_tokens.size(); ++index) {
        const ShareToken& token = m_tokens.at(index);
        auto* label = new QLabel(token.displayString(), m_lines);
        label->setObjectName(token.isPerson() ? QStringLiteral("personToken") : QStringLiteral("textToken"));
        label->setCursor(Qt::ArrowCursor);
        styleLabel(label, token, index == m_selected);
        // Not an address: nothing is shared with it, and the user must see why.
        if (!token.isPerson())
            label->setToolTip(StringTable::text(QStringLiteral("TokenNotAnAddress")));
        label->installEventFilter(this);
        label->show();
        m_labels.append(label);
    }
    relayout();
    updateGeometry();
    update();
}

void TokenField::styleLabel(QLabel* label, const ShareToken& token, bool selected)
{
    // The same box whether selected or not, so that selecting moves nothing.
    if (token.isPerson())
        label->setStyleSheet(
            selected ? QStringLiteral("QLabel { background: #3d74d6; border: 1px solid #2b5cb8;"
                                      " border-radius: 9px; padding: 1px 7px; color: white; }")
                     : QStringLiteral("QLabel { background: #dce8fb; border: 1px solid #9dbbe9;"
                                      " border-radius: 9px; padding: 1px 7px; color: #1b2a40; }"));
    else
        label->setStyleSheet(selected ? QStringLiteral("QLabel { background: #b3261e; color: white;"
                                                       " text-decoration: underline; border-radius: 3px;"
                                                       " padding: 1px 2px; }")
                                      : QStringLiteral("QLabel { color: #b3261e; text-decoration: underline;"
                                                       " padding: 1px 2px; }"));
}

int TokenField::rowHeight() const
{
    // The entry and every token whole, in the font and style they are drawn in.
    int height = qMax(kMinimumRowHeight, m_editor->sizeHint().height());
    for (const QLabel* label : m_labels)
        height = qMax(height, label->sizeHint().height() + 2);
    return height;
}

int TokenField::layoutItems(int width, bool apply)
{
    const int line = rowHeight();
    int x = kMargin;
    int y = kMargin;
    const int right = qMax(width - kMargin, kMargin + kMinimumEditorWidth);
    for (QLabel* label : std::as_const(m_labels)) {
        const QSize size(qMin(label->sizeHint().width(), right - kMargin), label->sizeHint().height());
        if (x > kMargin && x + size.width() > right) {
            x = kMargin;
            y += line;
        }
        if (apply)
            label->setGeometry(x, y + (line - size.height()) / 2, size.width(), size.height());
        x += size.width() + kSpacing;
    }
    if (x > kMargin && right - x < kMinimumEditorWidth) {
        x = kMargin;
        y += line;
    }
    if (apply)
        m_editor->setGeometry(x, y, right - x, line);
    return y + line + kMargin;
}

void TokenField::relayout()
{
    m_scroll->setGeometry(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
    int width = m_scroll->width();
    int height = layoutItems(width, false);
    const bool scrolls = height > m_scroll->height();
    if (scrolls) {
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
        height = layoutItems(width, false);
    }
    layoutItems(width, true);
    m_lines->resize(width, scrolls ? height : m_scroll->height());
    // The whole line being typed in sight, with its margin.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const QRect editor = m_editor->geometry().adjusted(0, -kMargin, 0, kMargin);
    if (editor.bottom() + 1 > bar->value() + m_scroll->height())
        bar->setValue(editor.bottom() + 1 - m_scroll->height());
    else if (editor.top() < bar->value())
        bar->setValue(editor.top());
}

int TokenField::heightForWidth(int width) const
{
    const int lines = const_cast<TokenField*>(this)->layoutItems(width - 2 * kFrame, false);
    return qMin(lines, kVisibleLines * rowHeight() + 2 * kMargin) + 2 * kFrame;
}

QSize TokenField::sizeHint() const
{
    const int w = width() > 0 ? width() : 300;
    return {300, heightForWidth(w)};
}

QSize TokenField::minimumSizeHint() const
{
    return {kMinimumEditorWidth + 2 * (kMargin + kFrame), rowHeight() + 2 * (kMargin + kFrame)};
}

void TokenField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TokenField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another font or style makes the lines another height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
        updateGeometry();
    }
}

void TokenField::mousePressEvent(QMouseEvent* event)
{
    selectToken(-1);
    m_editor->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void TokenField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (m_editor->hasFocus())
        option.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

} // namespace tavrel
