/*
 * Inserts zero-width spaces into long runs of text without a space, so that a label can wrap them.
 */
#include "platform/ui/WrappedText.h"

namespace tavrel {

QString WrappedText::breakableRuns(const QString& text)
{
    constexpr int kLongestRun = 40;
    constexpr int kPiece = 20;
    QString out;
    out.reserve(text.size() + text.size() / kPiece);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        out += c;
        // A break goes after the 40th, 60th, 80th and later characters of a run: a run of 45 gets
        // one, after its 40th.
        if (run >= kLongestRun && run % kPiece == 0)
            out += QChar(0x200B);
    }
    return out;
}

} // namespace tavrel
