#include "testsupport.h"
#include "xvfbdisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace TestSupport;

namespace {

// How the launcher is started.
struct Setup
{
    QStringList arguments;
    QList<int> closedChannels; // descriptors closed when the launcher starts
    bool inputStaysOpen = false; // standard input a pipe that nobody closes
};

} // namespace

// The real launcher binary under faults: standard channels that are closed or
// never end, a java that kills itself, settings files that hold no settings,
// and JAVA_HOME values that name no runtime. The launcher runs on an X
// display of the test's own, so an error box is a real window, closed with
// the keyboard as a user would.
class TestFaultRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void standardChannels_data();
    void standardChannels();
    void javaKilledBySignal_data();
    void javaKilledBySignal();
    void badSettingsFile_data();
    void badSettingsFile();
    void javaHomeNamingNoRuntime_data();
    void javaHomeNamingNoRuntime();
    void installerLongerThanHalfAMinuteIsWaitedFor();

private:
    struct Outcome
    {
        int status = -1; // -1: crashed, or did not end in time
        bool errorBox = false;
    };
    // Runs the launcher in the scratch folder with JAVA_HOME at $T/jdk and no
    // java on PATH; an "Error" box is noted and closed.
    Outcome runLauncher(QProcessEnvironment environment, const Setup &setup = {});
    QProcessEnvironment baseEnvironment() const;
    QString scratch(const QString &name = QString()) const;

    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<QTemporaryDir> m_scratch;
};

void TestFaultRuns::initTestCase()
{
    m_display = std::make_unique<XvfbDisplay>();
    QVERIFY2(m_display->isRunning(), "Xvfb did not start");
}

void TestFaultRuns::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    QVERIFY(writeFile(scratch("launcher.ini"), "jar=installer.jar\n"));
}

QString TestFaultRuns::scratch(const QString &name) const
{
    return name.isEmpty() ? m_scratch->path() : m_scratch->filePath(name);
}

QProcessEnvironment TestFaultRuns::baseEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith("CHILDPROBE_"))
            environment.remove(name);
    }
    environment.insert("DISPLAY", m_display->name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("JAVA_HOME", scratch("jdk"));
    environment.insert("PATH", pathWithoutJava(scratch()));
    return environment;
}

TestFaultRuns::Outcome TestFaultRuns::runLauncher(QProcessEnvironment environment, const Setup &setup)
{
    QProcess launcher;
    launcher.setWorkingDirectory(scratch());
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.setStandardOutputFile(QProcess::nullDevice());
    if (!setup.inputStaysOpen)
        launcher.setStandardInputFile(QProcess::nullDevice());
    const QList<int> closed = setup.closedChannels;
    launcher.setChildProcessModifier([closed] {
        for (const int channel : closed)
            ::close(channel);
    });

    Outcome outcome;
    launcher.start(QStringLiteral(LAUNCHER_PATH), setup.arguments);
    if (!launcher.waitForStarted(10000))
        return outcome;
    QDeadlineTimer deadline(60000);
    while (!launcher.waitForFinished(100)) {
        if (deadline.hasExpired()) {
            launcher.kill();
            launcher.waitForFinished();
            return outcome;
        }
        const QString box = m_display->waitForWindow("Error", 0);
        if (!box.isEmpty() && m_display->sendKeys(box, { "Return" }))
            outcome.errorBox = true;
    }
    if (launcher.exitStatus() == QProcess::NormalExit)
        outcome.status = launcher.exitCode();
    return outcome;
}

void TestFaultRuns::standardChannels_data()
{
    QTest::addColumn<QList<int>>("closedChannels");
    QTest::addColumn<bool>("inputStaysOpen");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("installer"); // the probe's settings, NAME=value
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("errorBox");

    const QStringList write50MB{ "CHILDPROBE_WRITE_MB=50" };
    QTest::newRow("output and error closed, installer writes 50 MB to each")
            << QList<int>{ 1, 2 } << false << QStringList() << write50MB << 0 << false;
    QTest::newRow("all three closed, installer writes 50 MB to each")
            << QList<int>{ 0, 1, 2 } << false << QStringList() << write50MB << 0 << false;
    // Qt warns about the style on standard error; that text must not reach
    // whatever the launcher opened next (its display connection).
    QTest::newRow("error closed while Qt warns, installer fails")
            << QList<int>{ 2 } << false << QStringList{ "-style", "no-such-style" }
            << QStringList{ "CHILDPROBE_EXIT=3" } << 1 << true;
    QTest::newRow("input a pipe that stays open, installer reads its input to the end")
            << QList<int>() << true << QStringList() << QStringList{ "CHILDPROBE_READ_STDIN=1" } << 0
            << false;
}

void TestFaultRuns::standardChannels()
{
    QFETCH(QList<int>, closedChannels);
    QFETCH(bool, inputStaysOpen);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, installer);
    QFETCH(int, status);
    QFETCH(bool, errorBox);

    QVERIFY(installChildProbe(scratch("jdk/bin/java")));
    QProcessEnvironment environment = baseEnvironment();
    for (const QString &setting : installer)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));

    const Outcome outcome = runLauncher(environment, { arguments, closedChannels, inputStaysOpen });
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.errorBox, errorBox);
}

void TestFaultRuns::javaKilledBySignal_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("segmentation fault") << QByteArray("SEGV");
    QTest::newRow("killed") << QByteArray("KILL");
}

void TestFaultRuns::javaKilledBySignal()
{
    QFETCH(QByteArray, signal);
    QVERIFY(writeScript(scratch("jdk/bin/java"), "kill -" + signal + " $$"));
    const Outcome outcome = runLauncher(baseEnvironment());
    QCOMPARE(outcome.status, 1);
    QVERIFY(outcome.errorBox);
}

void TestFaultRuns::badSettingsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<qint64>("sparseSize"); // the file is stretched to this size with a hole
    QTest::addColumn<QString>("jar"); // as the installer got it; "*" any, "-" not run
    QTest::addColumn<int>("status");

    QByteArray noise(5 << 20, Qt::Uninitialized);
    QRandomGenerator(4).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QByteArray longLine = QByteArray("jre=").append(QByteArray("x y ").repeated(5 << 18));

    QTest::newRow("a folder") << QByteArray() << true << qint64(0) << "" << 0;
    QTest::newRow("an empty file") << QByteArray() << false << qint64(0) << "" << 0;
    QTest::newRow("5 MB of random bytes") << noise << false << qint64(0) << "*" << 0;
    QTest::newRow("one 5 MB line without a line end") << longLine << false << qint64(0) << "" << 0;
    // More than the system passes as one argument: the start fails, which
    // the error box reports.
    QTest::newRow("a 5 MB jar value") << QByteArray("jar=").append(QByteArray(5 << 20, 'j')) << false
                                      << qint64(0) << "-" << 1;
    // Far more than memory holds: no settings, and no time spent reading.
    QTest::newRow("a 64 GiB file") << QByteArray("jar=installer.jar\n") << false << (qint64(64) << 30) << ""
                                   << 0;
}

void TestFaultRuns::badSettingsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, folder);
    QFETCH(qint64, sparseSize);
    QFETCH(QString, jar);
    QFETCH(int, status);

    QVERIFY(QFile::remove(scratch("launcher.ini")));
    if (folder)
        QVERIFY(QDir(scratch()).mkdir("launcher.ini"));
    else
        QVERIFY(writeFile(scratch("launcher.ini"), file));
    if (sparseSize > 0)
        QVERIFY(QFile::resize(scratch("launcher.ini"), sparseSize));
    QVERIFY(installChildProbe(scratch("jdk/bin/java")));
    QProcessEnvironment environment = baseEnvironment();
    environment.insert("CHILDPROBE_RECORD", scratch("record"));

    const Outcome outcome = runLauncher(environment);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.errorBox, status != 0);
    const QList<QStringList> runs = probeRecords(scratch("record"));
    if (jar == "-") {
        QVERIFY(runs.isEmpty());
        return;
    }
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().value(1), QStringLiteral("-jar"));
    if (jar != "*")
        QCOMPARE(runs.first().mid(1), QStringList({ "-jar", jar }));
}

void TestFaultRuns::javaHomeNamingNoRuntime_data()
{
    QTest::addColumn<QString>("javaHome");  // "$T" is the scratch folder
    QTest::addColumn<QStringList>("links"); // "link->target", made below the scratch folder
    QTest::addColumn<QStringList>("runs");  // which java ran, with its arguments

    const QStringList byPath{ "path -version", "path -jar installer.jar" };
    const QStringList byJavaHome{ "home -jar installer.jar" };
    QTest::newRow("dangling symbolic link") << "$T/gone" << QStringList{ "gone->$T/nowhere" } << byPath;
    QTest::newRow("folder whose bin/java is a dangling link")
            << "$T/broken" << QStringList{ "broken/bin/java->$T/nowhere" } << byPath;
    QTest::newRow("symbolic link to a runtime") << "$T/link" << QStringList{ "link->$T/jdk" } << byJavaHome;
    QTest::newRow("a file") << "$T/launcher.ini" << QStringList() << byPath;
    QTest::newRow("relative path, below the working directory") << "jdk" << QStringList() << byJavaHome;
    QTest::newRow("relative path, nothing below the working directory")
            << "elsewhere/jdk" << QStringList() << byPath;
}

void TestFaultRuns::javaHomeNamingNoRuntime()
{
    QFETCH(QString, javaHome);
    QFETCH(QStringList, links);
    QFETCH(QStringList, runs);

    const QString record = scratch("record");
    QVERIFY(writeScript(scratch("jdk/bin/java"), "printf '%s\\n' \"home $*\" >>'" + record.toUtf8() + "'"));
    QVERIFY(writeScript(scratch("path-bin/java"), "printf '%s\\n' \"path $*\" >>'" + record.toUtf8() + "'"));
    for (QString link : links) {
        link.replace("$T", scratch());
        const QString name = scratch(link.section("->", 0, 0));
        QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
        QVERIFY(QFile::link(link.section("->", 1), name));
    }

    QProcessEnvironment environment = baseEnvironment();
    environment.insert("JAVA_HOME", javaHome.replace("$T", scratch()));
    environment.insert("PATH", pathWithoutJava(scratch(), { scratch("path-bin") }));
    const Outcome outcome = runLauncher(environment);
    QCOMPARE(outcome.status, 0);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts), runs);
}

void TestFaultRuns::installerLongerThanHalfAMinuteIsWaitedFor()
{
    // Longer than QProcess's default wait of 30 s: there is no time-out. A
    // child cut off at that wait would not leave its mark.
    QVERIFY(writeScript(scratch("jdk/bin/java"), "sleep 35 && touch '" + scratch("finished").toUtf8() + "'"));
    const Outcome outcome = runLauncher(baseEnvironment());
    QCOMPARE(outcome.status, 0);
    QVERIFY(!outcome.errorBox);
    QVERIFY(QFile::exists(scratch("finished")));
}

QTEST_GUILESS_MAIN(TestFaultRuns)
#include "tst_faultruns.moc"
