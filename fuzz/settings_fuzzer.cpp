// Feeds arbitrary bytes to the launcher.ini reader, reading the three
// settings the way the launcher does, and checks what must hold for any file.

#include "inifile.h"
#include "invariant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

const QStringList settingNames = { QStringLiteral("jre"), QStringLiteral("jar"),
                                   QStringLiteral("download") };

QStringList keysOf(const QString &prefix)
{
    QStringList keys;
    for (const QString &name : settingNames)
        keys.append(prefix + name);
    return keys;
}

const QStringList topLevelKeys = keysOf(QString());
const QStringList win32Keys = keysOf(QStringLiteral("win32/"));
const QStringList allKeys = topLevelKeys + win32Keys;

const QByteArrayView byteOrderMark("\xef\xbb\xbf");

// The three settings in the launcher's order: a present key in win32 wins
// over the top level, and a missing key never overwrites.
QStringList readSettings(const IniFile &ini)
{
    QStringList settings(settingNames.size());
    for (const QStringList &keys : { topLevelKeys, win32Keys }) {
        for (int i = 0; i < keys.size(); ++i) {
            if (ini.contains(keys[i]))
                settings[i] = ini.value(keys[i]);
        }
    }
    return settings;
}

// The same lines read under [win32] and at the top level give the same
// values, each under its own address, and nothing at the other.
void requireWin32ReadsLikeTopLevel(QByteArrayView lines)
{
    // A byte-order mark is skipped only as a file's first bytes, which it is
    // not after "[win32]".
    if (lines.startsWith(byteOrderMark))
        return;
    const IniFile topLevel(lines, allKeys);
    const IniFile inWin32(QByteArray("[win32]\n").append(lines), allKeys);
    for (int i = 0; i < settingNames.size(); ++i) {
        require(!topLevel.contains(win32Keys[i]), "section-less lines set no win32 key");
        require(!inWin32.contains(topLevelKeys[i]), "lines under [win32] set no top-level key");
        require(topLevel.contains(topLevelKeys[i]) == inWin32.contains(win32Keys[i]),
                "a key is present under [win32] exactly when it is at the top level");
        require(topLevel.value(topLevelKeys[i]) == inWin32.value(win32Keys[i]),
                "a value under [win32] reads as the same line at the top level");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    const QStringList settings = readSettings(IniFile(file, allKeys));

    // A byte-order mark in front changes nothing, unless what follows it
    // starts with a mark of its own, which is then no longer the first bytes.
    const QByteArrayView mark = file.startsWith(byteOrderMark) ? byteOrderMark : QByteArrayView();
    const QByteArrayView body = file.sliced(mark.size());
    if (!mark.isEmpty() && !body.startsWith(byteOrderMark)) {
        require(readSettings(IniFile(body, allKeys)) == settings,
                "a byte-order mark in front changes no setting");
    }

    // Blank lines and a comment line in front (after the mark) change nothing.
    const QByteArray withPreamble =
            mark.toByteArray().append("\r\n  \n; comment = \"x\n\t\n").append(body);
    require(readSettings(IniFile(withPreamble, allKeys)) == settings,
            "leading blank and comment lines change no setting");

    // The first physical line alone, then the whole file when no "[" can
    // open a section in it.
    qsizetype lineEnd = 0;
    while (lineEnd < body.size() && body[lineEnd] != '\n' && body[lineEnd] != '\r')
        ++lineEnd;
    requireWin32ReadsLikeTopLevel(body.first(lineEnd));
    if (!body.contains('['))
        requireWin32ReadsLikeTopLevel(body);
    return 0;
}
