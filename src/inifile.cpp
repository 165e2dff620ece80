#include "inifile.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool isLeadingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLeadingSpace(text.at(begin)))
        ++begin;
    while (end > begin && isLeadingSpace(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

QString caseless(QByteArrayView name)
{
    return QString::fromLatin1(name).toLower();
}

// One logical line, without its line end and without a trailing ";" comment.
// Double quotes keep line ends, "=" and ";" inside the line; a backslash
// takes the next character with it, which joins a continuation line.
struct Line
{
    QByteArrayView text;
    qsizetype equalsPos = -1;
};

class LineReader
{
public:
    explicit LineReader(QByteArrayView data) : m_data(data) { }

    bool next(Line &line)
    {
        const qsizetype size = m_data.size();
        for (;;) {
            while (m_pos < size && isLeadingSpace(m_data.at(m_pos)))
                ++m_pos;
            if (m_pos >= size)
                return false;
            if (m_data.at(m_pos) != ';')
                break;
            while (m_pos < size && !isLineEnd(m_data.at(m_pos)))
                ++m_pos;
        }

        const qsizetype start = m_pos;
        qsizetype i = start;
        bool inQuotes = false;
        line.equalsPos = -1;
        while (i < size) {
            const char c = m_data.at(i);
            if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == '\\') {
                if (i + 1 < size) {
                    ++i;
                    const char escaped = m_data.at(i);
                    if (i + 1 < size && isLineEnd(escaped) && isLineEnd(m_data.at(i + 1))
                        && m_data.at(i + 1) != escaped) {
                        ++i;
                    }
                }
            } else if (!inQuotes) {
                if (isLineEnd(c) || c == ';')
                    break;
                if (c == '=' && line.equalsPos < 0)
                    line.equalsPos = i - start;
            }
            ++i;
        }
        line.text = m_data.sliced(start, i - start);
        m_pos = i;
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// What the keys of a section are addressed by: nothing for the top level,
// the section's name and "/" for any other. Only [General] names the top
// level; an empty name is a section of its own.
QString sectionPrefix(QByteArrayView line)
{
    QByteArrayView name = line.sliced(1);
    const qsizetype close = name.indexOf(']');
    if (close >= 0)
        name = name.first(close);
    name = trimmed(name);
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    return caseless(name) + QLatin1Char('/');
}

// Typed values of the settings format ("@Name(...)"): a byte array reads as
// the text inside its parentheses, every other type as empty text.
bool readTypedValue(const QString &value, QString *text)
{
    text->clear();
    if (value == QLatin1String("@Invalid()"))
        return true;
    if (!value.endsWith(QLatin1Char(')')))
        return false;
    const QLatin1String byteArray("@ByteArray(");
    if (value.startsWith(byteArray)) {
        *text = value.mid(byteArray.size(), value.size() - byteArray.size() - 1);
        return true;
    }
    static const char *const emptyKinds[] = { "@Variant(", "@Rect(", "@Size(", "@Point(",
                                              "@DateTime(" };
    for (const char *kind : emptyKinds) {
        if (value.startsWith(QLatin1String(kind)))
            return true;
    }
    return false;
}

} // namespace

QString iniValueText(QByteArrayView raw)
{
    QString text;
    text.reserve(raw.size());
    const qsizetype size = raw.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;
    // Blank space before this index came from escapes or quotes and stays.
    qsizetype keepUpTo = 0;

    auto skipBlanks = [&] {
        while (i < size && isBlank(raw.at(i)))
            ++i;
    };

    skipBlanks();
    while (i < size) {
        const char c = raw.at(i++);
        if (c == '\\') {
            if (i >= size)
                break;
            const char e = raw.at(i++);
            switch (e) {
            case 'a': text += QChar(0x07); break;
            case 'b': text += QChar(0x08); break;
            case 'f': text += QChar(0x0c); break;
            case 'n': text += QChar(0x0a); break;
            case 'r': text += QChar(0x0d); break;
            case 't': text += QChar(0x09); break;
            case 'v': text += QChar(0x0b); break;
            case '"':
            case '?':
            case '\'':
            case '\\':
                text += QLatin1Char(e);
                break;
            case 'x':
                if (i < size && hexDigit(raw.at(i)) >= 0) {
                    char16_t code = 0;
                    while (i < size && hexDigit(raw.at(i)) >= 0)
                        code = char16_t((code << 4) | hexDigit(raw.at(i++)));
                    text += QChar(code);
                }
                break;
            case '\n':
            case '\r':
                // Continuation: the pair CR LF or LF CR is one line end.
                if (i < size && isLineEnd(raw.at(i)) && raw.at(i) != e)
                    ++i;
                break;
            default:
                if (isOctalDigit(e)) {
                    char16_t code = char16_t(e - '0');
                    while (i < size && isOctalDigit(raw.at(i)))
                        code = char16_t((code << 3) | (raw.at(i++) - '0'));
                    text += QChar(code);
                }
                // Any other escaped character is dropped with its backslash.
                break;
            }
            keepUpTo = text.size();
        } else if (c == '"') {
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                keepUpTo = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            return QString(); // a list, which the launcher reads as empty text
        } else {
            text += QLatin1Char(c);
        }
    }
    if (!quoted) {
        qsizetype end = text.size();
        while (end > keepUpTo && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
            --end;
        text.truncate(end);
    }

    if (text.startsWith(QLatin1Char('@'))) {
        if (text.startsWith(QLatin1String("@@")))
            return text.mid(1);
        QString typedText;
        if (readTypedValue(text, &typedText))
            return typedText;
    }
    return text;
}

IniFile::IniFile(QByteArrayView data, const QStringList &keys)
{
    QStringList wanted;
    for (const QString &key : keys)
        wanted.append(key.toLower());

    // Editors on Windows put a UTF-8 byte-order mark in front; it is no part
    // of the first line.
    const QByteArrayView byteOrderMark("\xef\xbb\xbf");
    if (data.startsWith(byteOrderMark))
        data = data.sliced(byteOrderMark.size());

    LineReader reader(data);
    Line line;
    QString prefix;
    while (reader.next(line)) {
        if (line.text.startsWith('[')) {
            prefix = sectionPrefix(line.text);
            continue;
        }
        if (line.equalsPos < 0)
            continue; // neither section nor key: passed over
        const QString address = prefix + caseless(trimmed(line.text.first(line.equalsPos)));
        if (wanted.contains(address))
            m_rawValues.insert(address, line.text.sliced(line.equalsPos + 1).toByteArray());
    }
}

IniFile IniFile::load(const QString &fileName, const QStringList &keys)
{
    QByteArray data;
    // Only a regular file is read: a folder or a pipe of that name gives no
    // settings rather than an error or a wait.
    if (QFileInfo(fileName).isFile()) {
        QFile file(fileName);
        // Read no more than the size seen here, so that a file that grows
        // meanwhile cannot take more memory either. A file that reports no
        // size (those under /proc, say) reads as empty, which is also what
        // keeps an endless one from being read.
        if (file.open(QIODevice::ReadOnly) && file.size() <= MaximumFileSize)
            data = file.read(file.size());
    }
    return IniFile(data, keys);
}

bool IniFile::contains(const QString &key) const
{
    return m_rawValues.contains(key.toLower());
}

QString IniFile::value(const QString &key) const
{
    const auto found = m_rawValues.constFind(key.toLower());
    return found == m_rawValues.cend() ? QString() : iniValueText(*found);
}
