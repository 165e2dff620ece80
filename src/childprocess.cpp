#include "childprocess.h"

#include "commandline.h"
#include "platform.h"

#include <QProcess>

namespace ChildProcess {

int run(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return FailedStart;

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
        return FailedStart;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return Crashed;
    return process.exitCode();
}

int runCommandLine(const QString &commandLine)
{
    QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty())
        return FailedStart;
    const QString program = words.takeFirst();
    return run(program, words);
}

} // namespace ChildProcess
