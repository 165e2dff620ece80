#ifndef WINDOWSTESTSUPPORT_H
#define WINDOWSTESTSUPPORT_H

#include <QString>
#include <QStringList>

#include <optional>

// Fixtures of the Windows tests: the argument recorder and its record.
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

} // namespace WindowsTestSupport

#endif // WINDOWSTESTSUPPORT_H
