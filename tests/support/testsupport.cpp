#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdlib.h>

namespace TestSupport {

namespace {

// Keeps every character of the value. On Windows the wide environment is
// the real one (qputenv would pass the value through the ANSI code page),
// and there an empty value unsets the variable.
void setVariable(const QByteArray &name, const std::optional<QString> &value)
{
#ifdef Q_OS_WIN
    const QString wideName = QString::fromLatin1(name);
    const QString wideValue = value.value_or(QString());
    _wputenv_s(reinterpret_cast<const wchar_t *>(wideName.utf16()),
               reinterpret_cast<const wchar_t *>(wideValue.utf16()));
#else
    if (value)
        qputenv(name.constData(), value->toLocal8Bit());
    else
        qunsetenv(name.constData());
#endif
}

} // namespace

ScopedEnv::ScopedEnv(const char *name, const std::optional<QString> &value) : m_name(name)
{
    if (qEnvironmentVariableIsSet(name))
        m_old = qEnvironmentVariable(name);
    setVariable(m_name, value);
}

ScopedEnv::~ScopedEnv()
{
    setVariable(m_name, m_old);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const QString &path) : m_old(QDir::currentPath())
{
    QDir::setCurrent(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    QDir::setCurrent(m_old);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool writeScript(const QString &path, const QByteArray &body)
{
    return writeFile(path, "#!/bin/sh\n" + body + "\n")
            && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup
                                                   | QFile::ExeOther);
}

QString childProbe()
{
    return QStringLiteral(CHILDPROBE_PATH);
}

bool installChildProbe(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return QFile::copy(childProbe(), path);
}

QList<QStringList> probeRecords(const QString &recordFile)
{
    QFile file(recordFile);
    QList<QStringList> records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.isEmpty())
            records.append(QString::fromUtf8(line).split(QChar(0x1f)));
    }
    return records;
}

QString pathWithoutJava(const QString &scratch, const QStringList &folders)
{
    // The system folders hold java, so the few tools that the test scripts
    // use are linked into a folder of their own.
    const QString tools = scratch + QStringLiteral("/tools");
    QDir().mkpath(tools);
    for (const char *tool : { "sh", "mkdir", "cp", "cat", "ln", "chmod", "touch", "rm", "sleep" }) {
        const QString name = QString::fromLatin1(tool);
        const QString target = QStandardPaths::findExecutable(name);
        if (!target.isEmpty())
            QFile::link(target, tools + QLatin1Char('/') + name);
    }
    return (QStringList(folders) << tools).join(QDir::listSeparator());
}

} // namespace TestSupport
