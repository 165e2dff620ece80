#include "childprocess.h"

#include "commandline.h"
#include "platform.h"

#include <QDebug>
#include <QEventLoop>
#include <QProcess>

namespace ChildProcess {

namespace {

// Waits in a local event loop, where the child's end arrives as QProcess's
// own notification, rather than with waitForFinished. On Windows QProcess
// learns of the end from a thread-pool callback; waitForFinished sees the end
// itself and then cancels that callback, and Wine's thread pool can still run
// a callback after it was cancelled, into the QProcess that is gone by then.
// Waiting for the notification leaves no callback to cancel. User input waits
// in its queue, as it did while the launcher blocked.
void waitForEnd(QProcess &process)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop ends early only when the application was told to quit; the
    // child is still waited for.
    process.waitForFinished(-1);
}

// The result only tells that a start failed; the reason goes to the error
// output, where whoever looks into a failure finds it.
int failedStart(const QString &reason)
{
    qWarning().noquote() << reason;
    return FailedStart;
}

} // namespace

int run(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return failedStart(QStringLiteral("Could not start a child process: no program was given"));

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // A child that reads its input gets end of input at once instead of
    // holding the wait.
    process.setStandardInputFile(QProcess::nullDevice());
    Platform::prepareChildProcess(process);
    // On Windows the child gets one command line, which QProcess composes
    // from the arguments (quoting, backslashes); tst_windows_childprocess
    // pins what arrives.
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return failedStart(QStringLiteral("Could not start \"%1\": %2").arg(program, process.errorString()));
    waitForEnd(process);
    if (process.exitStatus() != QProcess::NormalExit)
        return Crashed;
    return process.exitCode();
}

int runCommandLine(const QString &commandLine)
{
    QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty()) {
        return failedStart(QStringLiteral("Could not start a child process: the command line \"%1\" "
                                          "names no program")
                                   .arg(commandLine));
    }
    const QString program = words.takeFirst();
    return run(program, words);
}

} // namespace ChildProcess
