// Feeds arbitrary text (UTF-8 decoded) to the command-line split and checks
// what must hold for any line.

#include "commandline.h"
#include "invariant.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// Written independently of the split: QChar::isSpace() knows the same
// separators plus U+0085, which does not separate words here.
bool separates(QChar c)
{
    return c.isSpace() && c.unicode() != 0x85;
}

QStringList whiteSpaceRuns(const QString &line)
{
    QStringList runs;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool gap = i == line.size() || separates(line[i]);
        if (gap && start >= 0) {
            runs.append(line.mid(start, i - start));
            start = -1;
        } else if (!gap && start < 0) {
            start = i;
        }
    }
    return runs;
}

// Every character of the words comes from the line, in the line's order.
bool isTakenInOrder(const QString &taken, const QString &line)
{
    qsizetype at = 0;
    for (const QChar c : taken) {
        at = line.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// Each word in double quotes, a literal double quote as three of them.
QString quoteWords(const QStringList &words)
{
    QStringList quoted;
    for (QString word : words)
        quoted.append(u'"' + word.replace(u'"', QStringLiteral("\"\"\"")) + u'"');
    return quoted.join(u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList words = splitCommandLine(line);

    for (const QString &word : words)
        require(!word.isEmpty(), "no word is empty");
    require(isTakenInOrder(words.join(QString()), line),
            "the words' characters are the line's, in order");
    if (!line.contains(u'"'))
        require(words == whiteSpaceRuns(line),
                "a line without double quotes splits into its white-space-separated runs");
    require(splitCommandLine(quoteWords(words)) == words,
            "the words, each quoted, split back into the same words");

    // Two double quotes in a row, with no double quote beside them, change
    // nothing.
    const qsizetype at = size > 0 ? data[0] % (line.size() + 1) : 0;
    if ((at == 0 || line[at - 1] != u'"') && (at == line.size() || line[at] != u'"')) {
        const QString withPair = line.first(at) + QStringLiteral("\"\"") + line.sliced(at);
        require(splitCommandLine(withPair) == words, "two double quotes in a row change nothing");
    }
    return 0;
}
