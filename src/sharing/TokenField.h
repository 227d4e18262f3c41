#pragma once

#include "common/ShareTokens.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QCompleter;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStringListModel;

namespace tavrel {

// The people field of the sharing dialogs: finished entries are drawn as tokens (a person or an
// address as a rounded token, plain text as underlined text that is not an address), followed by the
// text being typed. The field grows by a line for each line the tokens and the text take, up to
// kVisibleLines, and then scrolls, keeping the text being typed in sight. Completions appear at once as the
// user types; Return, a comma, a semicolon, Tab with text, choosing a completion or leaving the field finish
// the text into a token, and text pasted on several lines gives a token per line. A click on a token selects
// it, and Backspace or Delete then removes that token alone; with none selected, Backspace in an empty entry
// removes the last token. The field asks its owner for completions and tokens.
class TokenField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kVisibleLines = 4;

    using Completions = std::function<QStringList(const QString& substring)>;
    using Tokenizer = std::function<ShareToken(const QString& text)>;

    explicit TokenField(QWidget* parent = nullptr);
    ~TokenField() override;

    void setCompletions(Completions completions) { m_completions = std::move(completions); }
    void setTokenizer(Tokenizer tokenizer) { m_tokenizer = std::move(tokenizer); }
    void setPlaceholderText(const QString& text);

    const QList<ShareToken>& tokens() const { return m_tokens; }
    void setTokens(const QList<ShareToken>& tokens);
    // Finishes the text being typed into a token, if any.
    void tokenizeEditingText();
    // Removes every token and the typed text.
    void clear();
    QString editingText() const;
    // Tokens, or text typed and not finished yet: what closing the field's dialog would drop.
    bool hasEntries() const;
    // Whether a token, or the text typed as it would be finished, is a person or an address; false
    // when all there is is text that names nobody.
    bool namesSomebody() const;
    QLineEdit* editor() const { return m_editor; }
    QCompleter* completer() const { return m_completer; }
    // The token widgets, in order (tests and the gallery).
    QList<QLabel*> tokenLabels() const { return m_labels; }
    // The token a click selected, -1 for none; selecting none or another draws them again.
    int selectedToken() const { return m_selected; }
    void selectToken(int index);
    // The area the tokens and the editor scroll in.
    QScrollArea* scrollArea() const { return m_scroll; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void tokensChanged();
    // Return in an empty entry: the dialog's default button.
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildLabels();
    // How a token is drawn: a person as a rounded token, text as underlined red text; a selected one
    // filled.
    static void styleLabel(QLabel* label, const ShareToken& token, bool selected);
    void removeToken(int index);
    // The height of a line: what the entry and the tokens take in the field's font, at least 24.
    int rowHeight() const;
    // Places the tokens and the editor in rows of that width; answers the height they take.
    int layoutItems(int width, bool apply);
    // Lays the lines out in the field as it is now, beside a scroll bar when they pass its height.
    void relayout();
    void updateCompletions(const QString& text);

    QList<ShareToken> m_tokens;
    QList<QLabel*> m_labels;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_lines = nullptr;
    QLineEdit* m_editor = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_completionModel = nullptr;
    Completions m_completions;
    Tokenizer m_tokenizer;
    QString m_placeholder;
    bool m_tokenizing = false;
    int m_selected = -1;
};

} // namespace tavrel
