#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QString>
#include <QStringList>

// Every child of the launcher is run the same way: its output goes straight
// to the launcher's own standard output and error, its standard input is
// empty from the start, it inherits the working directory and environment,
// and the launcher waits for it without a time-out.
//
// The result is 0 only when the child started and exited normally with code
// 0; a failed start, a crash or any other exit code gives something else. A
// failed start says why on the error output.
namespace ChildProcess {

constexpr int FailedStart = -2;
constexpr int Crashed = -1;

int run(const QString &program, const QStringList &arguments);

// The first word of the line is the program, the others its arguments. A
// line without a word is a failed start.
int runCommandLine(const QString &commandLine);

} // namespace ChildProcess

#endif // CHILDPROCESS_H
