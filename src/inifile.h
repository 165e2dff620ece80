#ifndef INIFILE_H
#define INIFILE_H

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

// The settings file as the launcher reads it: INI syntax, one byte is one
// Latin-1 character (a UTF-8 byte-order mark at the very start is skipped),
// section and key names match without regard to case, and the last
// occurrence of a key counts. Only the keys asked for are kept.
//
// The launcher reads the file itself rather than through QSettings: Qt 6
// decodes INI files as UTF-8 and, outside Windows, matches names with regard
// to case; it also blocks on a pipe of that name.
class IniFile
{
public:
    // A settings file holds well under a kilobyte. A bigger file than this
    // reads as no settings, so memory stays bounded whatever lies there.
    static constexpr qsizetype MaximumFileSize = 16 << 20;

    // Keys are addressed as "name" at the top level and "section/name" in a
    // section.
    IniFile(QByteArrayView data, const QStringList &keys);

    // A file that is missing, unreadable, no regular file or bigger than
    // MaximumFileSize reads as empty.
    static IniFile load(const QString &fileName, const QStringList &keys);

    bool contains(const QString &key) const;
    // The value as text; a list or a typed value other than a byte array
    // reads as empty text.
    QString value(const QString &key) const;

private:
    QHash<QString, QByteArray> m_rawValues;
};

// Turns the raw bytes after "=" into text: blank-space trimming, double-quote
// grouping, backslash escapes, lists and typed values.
QString iniValueText(QByteArrayView raw);

#endif // INIFILE_H
