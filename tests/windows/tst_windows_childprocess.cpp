#include "childprocess.h"
#include "launcher.h"
#include "testsupport.h"
#include "threadpoolwaitwatch.h"
#include "windowstestsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace WindowsTestSupport;
using TestSupport::ScopedEnv;

// How children are started on Windows, where a child receives one command
// line and splits it itself: real child processes under the real process
// creation.
class TestWindowsChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentsArriveExactly_data();
    void argumentsArriveExactly();
    void programIsFoundAndCompleted_data();
    void programIsFoundAndCompleted();
    void result_data();
    void result();
    void childReadingItsInputGetsEndOfInput();
    void waitingNeverCancelsTheEndNotification();
    void commandLineWithQuotedProgramPath();
    void downloadAddressReachesTheWebHandler();
    void emptyDownloadAddressStillEndsTheHandOff();

private:
    QString recordFile() const { return m_scratch->filePath(QStringLiteral("record")); }
    // The recorder in a folder whose name holds a blank, written with "/".
    QString recorderWithBlank() const
    {
        return m_scratch->filePath(QStringLiteral("dir with blank/recorder.exe"));
    }

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<ScopedEnv> m_recordTo;
    int m_lateCallbacksBefore = 0;
};

void TestWindowsChildProcess::initTestCase()
{
    // Every child's end notification in these tests is watched.
    QVERIFY(ThreadPoolWaitWatch::install());
}

void TestWindowsChildProcess::init()
{
    m_lateCallbacksBefore = ThreadPoolWaitWatch::lateCallbacks();
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    QVERIFY(installArgRecorder(recorderWithBlank()));
    m_recordTo = std::make_unique<ScopedEnv>("WINDOWS_ARGRECORDER_OUTPUT",
                                             QDir::toNativeSeparators(recordFile()));
}

void TestWindowsChildProcess::cleanup()
{
    m_recordTo.reset();
    m_scratch.reset();
    const int late = ThreadPoolWaitWatch::lateCallbacks() - m_lateCallbacksBefore;
    QVERIFY2(late == 0, qPrintable(QStringLiteral("%1 end notifications of children came after their "
                                                  "thread-pool wait was cancelled or closed")
                                           .arg(late)));
}

void TestWindowsChildProcess::argumentsArriveExactly_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("plain") << QStringList{ "-jar", "installer.jar" };
    QTest::newRow("none") << QStringList{};
    QTest::newRow("blanks and tabs")
            << QStringList{ "my installer.jar", " leading", "trailing ", "two  inside", "a\tb" };
    QTest::newRow("double quotes")
            << QStringList{ "\"", "say \"hi\"", "\"quoted\"", "\"\"", "with blank\"" };
    QTest::newRow("trailing backslashes")
            << QStringList{ "C:\\dir with blank\\", "C:\\dir\\", "two\\\\", "with blank\\\\" };
    QTest::newRow("backslashes before a double quote")
            << QStringList{ "a\\\"b", "a\\\\\"b", "\\\"", "with blank\\\"" };
    QTest::newRow("empty") << QStringList{ "", "x", "" };
    QTest::newRow("empty alone") << QStringList{ "" };
    QTest::newRow("only a blank") << QStringList{ " " };
    QTest::newRow("slashes stay") << QStringList{ "/s", "a/b/c", "C:/dir with blank/x.jar" };
    QTest::newRow("address") << QStringList{ "https://example.org/get?os=windows&arch=x64" };
    QTest::newRow("beyond ASCII") << QStringList{ "Grüße", "Jävä Setup", "日本語" };
}

void TestWindowsChildProcess::argumentsArriveExactly()
{
    QFETCH(QStringList, arguments);

    // The program is written with slashes and holds a blank, as a path from
    // the settings may.
    QCOMPARE(ChildProcess::run(recorderWithBlank(), arguments), 0);
    const std::optional<ArgRecord> record = readArgRecord(recordFile());
    QVERIFY(record);
    QCOMPARE(record->arguments, QStringList{ QDir::toNativeSeparators(recorderWithBlank()) } + arguments);
}

void TestWindowsChildProcess::programIsFoundAndCompleted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<bool>("started");

    const QString folder = QStringLiteral("dir with blank/");
    QTest::newRow("path with .exe") << folder + "recorder.exe" << false << true;
    QTest::newRow("path without .exe") << folder + "recorder" << false << true;
    QTest::newRow("bare name on the search path") << "recorder" << true << true;
    QTest::newRow("bare name elsewhere") << "recorder" << false << false;
    QTest::newRow("no such program") << folder + "missing" << true << false;
    QTest::newRow("a folder") << folder << false << false;
}

void TestWindowsChildProcess::programIsFoundAndCompleted()
{
    QFETCH(QString, program);
    QFETCH(bool, onPath);
    QFETCH(bool, started);

    const QString folder = QDir::toNativeSeparators(m_scratch->filePath("dir with blank"));
    const QString path = qEnvironmentVariable("PATH");
    ScopedEnv searchPath("PATH", onPath ? folder + ';' + path : path);
    if (program.contains(u'/'))
        program = m_scratch->filePath(program);

    // A failed start says why.
    if (!started)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not start \".+\": .+"));
    const int result = ChildProcess::run(program, { QStringLiteral("x") });
    QCOMPARE(result == 0, started);
    QCOMPARE(QFile::exists(recordFile()), started);
    if (!started)
        QCOMPARE(result, ChildProcess::FailedStart);
}

void TestWindowsChildProcess::result_data()
{
    QTest::addColumn<QString>("exitCode");
    QTest::addColumn<int>("expected");

    QTest::newRow("exit 0") << "0" << 0;
    QTest::newRow("exit 3") << "3" << 3;
    // Windows exit codes have 32 bits: 256 must not wrap to 0.
    QTest::newRow("exit 256") << "256" << 256;
    QTest::newRow("access violation") << "3221225477" << int(ChildProcess::Crashed);
}

void TestWindowsChildProcess::result()
{
    QFETCH(QString, exitCode);
    QFETCH(int, expected);

    ScopedEnv code("WINDOWS_ARGRECORDER_EXIT", exitCode);
    QCOMPARE(ChildProcess::run(recorderWithBlank(), {}), expected);
}

void TestWindowsChildProcess::childReadingItsInputGetsEndOfInput()
{
    // The test's own input stays open; a child that reads to the end of its
    // input must not wait for it.
    ScopedEnv read("WINDOWS_ARGRECORDER_READ_STDIN", QStringLiteral("1"));
    QCOMPARE(ChildProcess::run(recorderWithBlank(), {}), 0);
}

void TestWindowsChildProcess::waitingNeverCancelsTheEndNotification()
{
    // QProcess learns of a child's end from a thread-pool callback. A wait
    // that sees the end itself and then cancels that callback, as
    // waitForFinished does, is safe on Windows, but Wine may run the callback
    // all the same, into the freed QProcess. It does so when its wait thread
    // gets the processor only after the cancel, as on a busy machine; the
    // hold makes that certain, so such a wait meets a late callback with
    // every child here. cleanup() counts them.
    const int children = 10;
    ThreadPoolWaitWatch::WaitThreadHold hold;
    ScopedEnv gate("WINDOWS_ARGRECORDER_WAIT_FOR", hold.gateName());
    for (int i = 0; i < children; ++i)
        QCOMPARE(ChildProcess::run(recorderWithBlank(), {}), 0);
    // Without the hold the test would pass whatever the wait does.
    QCOMPARE(hold.holds(), children);
}

void TestWindowsChildProcess::commandLineWithQuotedProgramPath()
{
    // The jre setting: a quoted path with a blank, then the installer's options.
    const QString program = QDir::toNativeSeparators(recorderWithBlank());
    QCOMPARE(ChildProcess::runCommandLine("\"" + program + "\" /s \"INSTALLDIR=C:\\Java 8\""), 0);
    const std::optional<ArgRecord> record = readArgRecord(recordFile());
    QVERIFY(record);
    QCOMPARE(record->arguments, (QStringList{ program, "/s", "INSTALLDIR=C:\\Java 8" }));
    QVERIFY(record->commandLine.startsWith("\"" + program + "\""));
}

void TestWindowsChildProcess::downloadAddressReachesTheWebHandler()
{
    // rundll32 url.dll,FileProtocolHandler ends, under Wine, in the host's
    // xdg-open: the test's environment puts a recording one first on PATH.
    // The shell hands on without waiting, so the record comes a little later.
    QFile record(QStringLiteral("Z:") + qEnvironmentVariable("FAKE_XDG_OPEN_RECORD"));
    record.remove();
    Launcher launcher;
    launcher.downloadAddress = QStringLiteral("https://example.org/get?os=windows&arch=x64");
    launcher.openDownloadPage();

    QTRY_VERIFY2_WITH_TIMEOUT(record.size() > 0, "the web handler was not reached", 30000);
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(record.readAll(), QByteArray("1 https://example.org/get?os=windows&arch=x64\n"));
}

void TestWindowsChildProcess::emptyDownloadAddressStillEndsTheHandOff()
{
    Launcher launcher;
    launcher.downloadAddress.clear();
    launcher.openDownloadPage();
}

QTEST_GUILESS_MAIN(TestWindowsChildProcess)

#include "tst_windows_childprocess.moc"
