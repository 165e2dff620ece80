/*
 * Runs ChildProcess and the Launcher's child-starting methods against real processes. Most of them
 * run the child probe, steered through CHILDPROBE_ variables set with ScopedEnv, whose record
 * lines show the working directory and the arguments it received. init gives each test function a
 * fresh scratch folder holding the record file, so records never carry over from one test to the
 * next. RedirectedOutput swaps this process's own standard output and error at the descriptor
 * level, and that is what a child inherits. Launcher tests write launcher.ini into a temporary
 * folder and construct the Launcher only after that folder is the working directory.
 */
#include "childprocess.h"
#include "launcher.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Points this process's standard output and error at the given files until
// the end of the scope.
class RedirectedOutput
{
public:
    RedirectedOutput(const char *output, const char *error)
    {
        redirect(STDOUT_FILENO, output);
        redirect(STDERR_FILENO, error);
    }
    ~RedirectedOutput()
    {
        // Restores each channel from its saved duplicate and then closes the duplicate, so no
        // descriptor is left open after the scope.
        for (const auto &[channel, saved] : m_saved) {
            ::dup2(saved, channel);
            ::close(saved);
        }
    }

private:
    void redirect(int channel, const char *fileName)
    {
        // Flushes every C stream first, so text buffered before the switch goes to the old
        // destination and not into the new file.
        std::fflush(nullptr);
        const int file = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The channel is duplicated before dup2 replaces it; after the file is closed, the channel
        // is the only open reference to the file.
        m_saved.append({ channel, ::dup(channel) });
        ::dup2(file, channel);
        ::close(file);
    }

    // Pairs of a channel and the duplicate of what it pointed to before.
    QList<std::pair<int, int>> m_saved;
};

} // namespace

// How every child is run and judged, with real child processes.
class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void result_data();
    void result();
    void argumentsReachTheChildUnchanged();
    void childInheritsWorkingDirectoryAndEnvironment();
    void missingOrEmptyProgramFailsToStart();
    void childReadingItsInputGetsEndOfInput();
    void childWritingMuchOutputRunsToItsEnd();
    void childOutputReachesOurOwnChannels();

    void commandLine_data();
    void commandLine();

    void installerRunsWithJar_data();
    void installerRunsWithJar();
    void runtimeInstallerFailure_data();
    void runtimeInstallerFailure();
    void downloadPageGoesToTheWebHandler_data();
    void downloadPageGoesToTheWebHandler();

private:
    QString record() const { return m_scratch->filePath("record"); }

    std::unique_ptr<QTemporaryDir> m_scratch;
};

void TestChildProcess::init()
{
    // init runs before each test function; replacing the pointer deletes the previous
    // QTemporaryDir and with it its folder.
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
}

void TestChildProcess::result_data()
{
    QTest::addColumn<QString>("exitCode");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("succeeded");

    // Only exit code 0 is success, and other codes come back unchanged, so "exit 3" expects 3.
    // Signal rows set CHILDPROBE_EXIT to "0", so any failure there can only come from the signal.
    QTest::newRow("exit 0") << "0" << "" << true;
    QTest::newRow("exit 1") << "1" << "" << false;
    QTest::newRow("exit 3") << "3" << "" << false;
    QTest::newRow("exit 255") << "255" << "" << false;
    QTest::newRow("killed") << "0" << QString::number(SIGKILL) << false;
    QTest::newRow("aborted") << "0" << QString::number(SIGABRT) << false;
    QTest::newRow("segmentation fault") << "0" << QString::number(SIGSEGV) << false;
}

void TestChildProcess::result()
{
    QFETCH(QString, exitCode);
    QFETCH(QString, signal);
    QFETCH(bool, succeeded);

    ScopedEnv code("CHILDPROBE_EXIT", exitCode);
    ScopedEnv crash("CHILDPROBE_SIGNAL", signal);
    // An empty signal value reaches the probe as an empty variable, and the probe treats that as
    // unset.
    const int result = ChildProcess::run(childProbe(), {});
    QCOMPARE(result == 0, succeeded);
    // After a signal death, the test checks only that the run failed; it does not check which
    // value the result takes.
    if (signal.isEmpty())
        QCOMPARE(result, exitCode.toInt());
}

void TestChildProcess::argumentsReachTheChildUnchanged()
{
    // Each argument holds something that a shell or a command-line splitter would change: an empty
    // string, blanks, separators, substitutions, quotes, backslashes and non-ASCII text.
    const QStringList arguments{ "-jar", "", " padded ", "a b", "semi;colon", "pipe|", "$(touch x)",
                                 "`id`", "quote\"d", "back\\slash\\", QString::fromUtf8("ünï ☺") };
    ScopedEnv recordTo("CHILDPROBE_RECORD", record());
    QCOMPARE(ChildProcess::run(childProbe(), arguments), 0);
    const QList<QStringList> records = probeRecords(record());
    QCOMPARE(records.size(), 1);
    // mid(1) drops the working directory, which the probe writes before the arguments.
    QCOMPARE(records.first().mid(1), arguments);
    // The file x would exist only if "$(touch x)" had been run by a shell.
    QVERIFY(!QFile::exists(QDir::current().filePath("x")));
}

void TestChildProcess::childInheritsWorkingDirectoryAndEnvironment()
{
    // The probe only records when the variable reaches it.
    ScopedEnv recordTo("CHILDPROBE_RECORD", record());
    ScopedWorkingDirectory cwd(m_scratch->path());
    QCOMPARE(ChildProcess::run(childProbe(), {}), 0);
    const QList<QStringList> records = probeRecords(record());
    QCOMPARE(records.size(), 1);
    // Both sides are made canonical, so two different spellings of the same folder, for example
    // through a symbolic link, still compare equal.
    QCOMPARE(QDir(records.first().first()).canonicalPath(), QDir(m_scratch->path()).canonicalPath());
}

void TestChildProcess::missingOrEmptyProgramFailsToStart()
{
    // Each failed start names the program and says why.
    QTest::ignoreMessage(QtWarningMsg, "Could not start a child process: no program was given");
    QCOMPARE(ChildProcess::run(QString(), { "x" }), ChildProcess::FailedStart);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not start \".*/no-such-program\": .*No such file"));
    QCOMPARE(ChildProcess::run(m_scratch->filePath("no-such-program"), {}), ChildProcess::FailedStart);
    // With PATH holding only the scratch folder, the bare name cannot be found anywhere.
    ScopedEnv path("PATH", m_scratch->path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not start \"no-such-program-anywhere\": .+"));
    QCOMPARE(ChildProcess::run("no-such-program-anywhere", {}), ChildProcess::FailedStart);

    // A file that is there but cannot be run.
    QVERIFY(writeFile(m_scratch->filePath("not-executable"), "data"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not start \".*/not-executable\": .*Permission denied"));
    QCOMPARE(ChildProcess::run(m_scratch->filePath("not-executable"), {}), ChildProcess::FailedStart);
}

void TestChildProcess::childReadingItsInputGetsEndOfInput()
{
    // Our own standard input becomes a pipe that nobody ever closes: the
    // child must not inherit it.
    int pipeEnds[2];
    // The write end stays open in this process, so a child that inherited the pipe would never see
    // end of input, and run would never return.
    QCOMPARE(::pipe(pipeEnds), 0);
    const int savedInput = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);

    ScopedEnv read("CHILDPROBE_READ_STDIN", QStringLiteral("1"));
    const int result = ChildProcess::run(childProbe(), {});

    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    QCOMPARE(result, 0);
}

void TestChildProcess::childWritingMuchOutputRunsToItsEnd()
{
    // The output is forwarded; here it goes to the null device so that the
    // test log stays readable.
    int result;
    {
        RedirectedOutput quiet("/dev/null", "/dev/null");
        // 64 MiB on each channel is far more than a pipe holds, so the child reaches its end only
        // if its output is passed on while it runs.
        ScopedEnv write("CHILDPROBE_WRITE_MB", QStringLiteral("64"));
        result = ChildProcess::run(childProbe(), {});
    }
    QCOMPARE(result, 0);
}

void TestChildProcess::childOutputReachesOurOwnChannels()
{
    const QString child = m_scratch->filePath("child");
    QVERIFY(writeScript(child, "echo 'to output'; echo 'to error' >&2"));
    QFile outputFile(m_scratch->filePath("output")), errorFile(m_scratch->filePath("error"));
    int result;
    {
        RedirectedOutput toFiles(QFile::encodeName(outputFile.fileName()),
                                 QFile::encodeName(errorFile.fileName()));
        result = ChildProcess::run(child, {});
    }
    QCOMPARE(result, 0);
    QVERIFY(outputFile.open(QIODevice::ReadOnly) && errorFile.open(QIODevice::ReadOnly));
    QCOMPARE(outputFile.readAll(), QByteArray("to output\n"));
    QCOMPARE(errorFile.readAll(), QByteArray("to error\n"));
}

void TestChildProcess::commandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("program and option") << "PROBE /s" << QStringList{ "/s" };
    // In the quoted line c"""d, three double quotes in a row yield one literal quote, giving c"d.
    QTest::newRow("quoted arguments") << "PROBE \"a b\" c\"\"\"d" << QStringList{ "a b", "c\"d" };
    // No shell is involved, so the separators, pipes and substitutions arrive as plain arguments.
    QTest::newRow("shell characters") << "PROBE ; echo hi | cat $(id)"
                                      << QStringList{ ";", "echo", "hi", "|", "cat", "$(id)" };
}

void TestChildProcess::commandLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, arguments);

    // The program's path holds blanks, so it is given in double quotes.
    const QString program = m_scratch->filePath("Java Runtime/setup probe");
    QVERIFY(installChildProbe(program));
    line.replace("PROBE", '"' + program + '"');

    ScopedEnv recordTo("CHILDPROBE_RECORD", record());
    QCOMPARE(ChildProcess::runCommandLine(line), 0);
    const QList<QStringList> records = probeRecords(record());
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().mid(1), arguments);
}

void TestChildProcess::installerRunsWithJar_data()
{
    QTest::addColumn<QString>("jar");
    QTest::newRow("jar") << "installer dir/setup.jar";
    QTest::newRow("empty jar") << "";
}

void TestChildProcess::installerRunsWithJar()
{
    QFETCH(QString, jar);
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("launcher.ini"), "jar=\"" + jar.toUtf8() + "\"\n"));
    ScopedWorkingDirectory cwd(folder.path());
    Launcher launcher;
    const QString java = m_scratch->filePath("jdk/bin/java");
    QVERIFY(installChildProbe(java));

    ScopedEnv recordTo("CHILDPROBE_RECORD", record());
    // A true result means the installer failed: exit 2 gives true, exit 0 gives false.
    // runInstaller() with no argument uses javaExecutable. An empty java path also gives true but
    // starts nothing, which is why only three records appear.
    QCOMPARE(launcher.runInstaller(java), false);
    launcher.javaExecutable = java;
    QCOMPARE(launcher.runInstaller(), false);
    {
        ScopedEnv failing("CHILDPROBE_EXIT", QStringLiteral("2"));
        QCOMPARE(launcher.runInstaller(), true);
    }
    QCOMPARE(launcher.runInstaller(QString()), true);

    const QList<QStringList> records = probeRecords(record());
    QCOMPARE(records.size(), 3);
    // Even an empty jar is passed as its own empty argument after -jar.
    for (const QStringList &run : records)
        QCOMPARE(run.mid(1), QStringList({ "-jar", jar }));
}

void TestChildProcess::runtimeInstallerFailure_data()
{
    QTest::addColumn<QByteArray>("jre");
    QTest::addColumn<QString>("exitCode");
    QTest::addColumn<bool>("failed");

    // The backslashes escape the quotes inside the ini value, so the command line quotes the
    // program path, which contains a blank. The probe is substituted for PROBE before the file is
    // written.
    QTest::newRow("exit 0") << QByteArray("\\\"PROBE\\\" /s") << "0" << false;
    QTest::newRow("exit 1") << QByteArray("\\\"PROBE\\\" /s") << "1" << true;
    // A missing program, a line made only of empty quote pairs, and an empty value all count as
    // failures without any child running.
    QTest::newRow("no such program") << QByteArray("\\\"PROBE-missing\\\"") << "0" << true;
    QTest::newRow("only quote pairs") << QByteArray("\\\"\\\" \\\"\\\"") << "0" << true;
    QTest::newRow("empty") << QByteArray("") << "0" << true;
}

void TestChildProcess::runtimeInstallerFailure()
{
    QFETCH(QByteArray, jre);
    QFETCH(QString, exitCode);
    QFETCH(bool, failed);

    const QString program = m_scratch->filePath("Java Setup/setup");
    QVERIFY(installChildProbe(program));
    jre.replace("PROBE", program.toUtf8());

    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("launcher.ini"), "jre=" + jre + "\n"));
    ScopedWorkingDirectory cwd(folder.path());
    Launcher launcher;
    ScopedEnv code("CHILDPROBE_EXIT", exitCode);
    // As with runInstaller, true means failure.
    QCOMPARE(launcher.installProvidedRuntime(), failed);
}

void TestChildProcess::downloadPageGoesToTheWebHandler_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("address") << "https://example.org/java?os=linux&arch=x64";
    QTest::newRow("empty") << "";
}

void TestChildProcess::downloadPageGoesToTheWebHandler()
{
    QFETCH(QString, address);
    // The probe stands in for xdg-open, and its folder becomes the only entry on PATH, so only the
    // probe can be found.
    QVERIFY(installChildProbe(m_scratch->filePath("bin/xdg-open")));

    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("launcher.ini"), "download=\"" + address.toUtf8() + "\"\n"));
    ScopedWorkingDirectory cwd(folder.path());
    Launcher launcher;
    ScopedEnv path("PATH", m_scratch->filePath("bin"));
    ScopedEnv recordTo("CHILDPROBE_RECORD", record());
    ScopedEnv code("CHILDPROBE_EXIT", QStringLiteral("4")); // a failed hand-off is not ours to report
    launcher.openDownloadPage();

    const QList<QStringList> records = probeRecords(record());
    QCOMPARE(records.size(), 1);
    // The address arrives as a single argument, unchanged, with ? and & intact; an empty address
    // still arrives as one empty argument.
    QCOMPARE(records.first().mid(1), QStringList{ address });
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
