#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Small fixtures shared by the tests: environment and working directory
// changes that undo themselves, files and scripts, and the child probe.
namespace TestSupport {

// Sets (or, with no value, unsets) an environment variable until the end of
// the scope; any character survives.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const std::optional<QString> &value);
    ~ScopedEnv();

private:
    QByteArray m_name;
    std::optional<QString> m_old;
};

// Makes a folder the working directory until the end of the scope.
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory(const QString &path);
    ~ScopedWorkingDirectory();

private:
    QString m_old;
};

bool writeFile(const QString &path, const QByteArray &content);

// Writes an executable shell script; the parent folders are made as needed.
bool writeScript(const QString &path, const QByteArray &body);

// The helper program that records its arguments and exits as told (see
// childprobe.cpp).
QString childProbe();

// Places the child probe under another name, e.g. bin/java; the folders are
// made as needed.
bool installChildProbe(const QString &path);

// One entry per run of the probe: its working directory, then its arguments.
QList<QStringList> probeRecords(const QString &recordFile);

// A PATH that holds the given folders and the basic tools that the test
// scripts use (linked into a folder below scratch), but no Java.
QString pathWithoutJava(const QString &scratch, const QStringList &folders = {});

} // namespace TestSupport

#endif // TESTSUPPORT_H
