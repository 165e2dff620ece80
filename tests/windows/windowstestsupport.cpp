/*
 * Reads back what one run of the argument recorder wrote, and puts copies of the recorder, taken
 * from the test executables' own folder, where a test expects some other program.
 */
#include "windowstestsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace WindowsTestSupport {

std::optional<ArgRecord> readArgRecord(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    // The recorder ends every string with a NUL, so a file cut short misses the last one; chopping
    // it keeps split from giving an empty last field.
    if (!content.endsWith('\0'))
        return std::nullopt;
    content.chop(1);
    const QList<QByteArray> fields = content.split('\0');
    // Command line, console flag and at least the program name.
    if (fields.size() < 3)
        return std::nullopt;
    ArgRecord record;
    record.commandLine = QString::fromUtf8(fields.at(0));
    record.consoleWindow = fields.at(1) == "1";
    for (qsizetype i = 2; i < fields.size(); ++i)
        record.arguments.append(QString::fromUtf8(fields.at(i)));
    return record;
}

QString argRecorder()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/windows_argrecorder.exe");
}

bool installArgRecorder(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite an existing file, so an older copy goes first.
    QFile::remove(path);
    return QFile::copy(argRecorder(), path);
}

} // namespace WindowsTestSupport
