#ifndef WINDOWSTESTSUPPORT_H
#define WINDOWSTESTSUPPORT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Fixtures of the Windows tests: the argument recorder and its record, and
// environment changes that undo themselves.
namespace WindowsTestSupport {

// What one run of windows_argrecorder wrote (see windows_argrecorder.cpp).
struct ArgRecord
{
    QString commandLine;
    bool consoleWindow = false;
    QStringList arguments; // from the program name on
};

// Absent when the file is missing or not a whole record.
std::optional<ArgRecord> readArgRecord(const QString &fileName);

// The recorder, beside the test executables.
QString argRecorder();

// Places a copy of the recorder under another name, e.g. bin/java.exe; the
// folders are made as needed.
bool installArgRecorder(const QString &path);

// Sets (or, with no value or an empty one, unsets) an environment variable
// until the end of the scope; any character survives.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const std::optional<QString> &value);
    ~ScopedEnv();

private:
    QByteArray m_name;
    std::optional<QString> m_old;
};

} // namespace WindowsTestSupport

#endif // WINDOWSTESTSUPPORT_H
