/*
 * Splits the line in one pass over its characters, keeping two pieces of state: whether quoting is
 * on and how many double quotes came in a row. A run of quotes takes effect only at the next other
 * character, or at every third quote.
 */
#include "commandline.h"

namespace {

// Tab to carriage return and the Unicode separators; U+0085 is deliberately
// no separator here.
bool isWordSeparator(QChar c)
{
    if (c.unicode() >= 0x09 && c.unicode() <= 0x0d)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QStringList splitCommandLine(QStringView line)
{
    QStringList words;
    QString word;
    bool quoting = false;
    int quotesInRow = 0;

    for (const QChar c : line) {
        if (c == u'"') {
            // A third quote in a row adds one literal quote and restarts the count.
            if (++quotesInRow == 3) {
                word += c;
                quotesInRow = 0;
            }
            continue;
        }
        // A lone quote toggles quoting, and two cancel out. For example, a""b gives the single
        // word ab, and """" gives a literal quote and then toggles quoting.
        if (quotesInRow == 1)
            quoting = !quoting;
        quotesInRow = 0;
        if (!quoting && isWordSeparator(c)) {
            if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}
