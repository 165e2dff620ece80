#include "testsupport.h"
#include "xvfbdisplay.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Whole runs of the real launcher binary with the real JDK and an installer
// jar that leaves a marker file and exits with the code it is told.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void installerRuns_data();
    void installerRuns();
    void failedInstallerShowsErrorBox();

private:
    // Starts the launcher in the scratch folder and waits for its end; -1
    // when it did not end within the time-out (it is then killed).
    int runLauncher(QProcessEnvironment environment, const QStringList &arguments = {},
                    const std::function<void()> &whileRunning = {});
    QString marker() const { return m_scratch->filePath("marker"); }

    std::unique_ptr<QTemporaryDir> m_scratch;
};

void TestEndToEnd::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    QVERIFY(writeFile(m_scratch->filePath("launcher.ini"),
                      "[win32]\njar=\"" + QByteArray(MARKER_INSTALLER_JAR) + "\"\n"));
}

int TestEndToEnd::runLauncher(QProcessEnvironment environment, const QStringList &arguments,
                              const std::function<void()> &whileRunning)
{
    environment.insert("MARKER_FILE", marker());
    QProcess launcher;
    launcher.setWorkingDirectory(m_scratch->path());
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(QStringLiteral(LAUNCHER_PATH), arguments);
    if (!launcher.waitForStarted(10000))
        return -1;
    if (whileRunning)
        whileRunning();
    if (!launcher.waitForFinished(120000)) {
        launcher.kill();
        launcher.waitForFinished();
        return -1;
    }
    return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
}

void TestEndToEnd::installerRuns_data()
{
    QTest::addColumn<bool>("throughJavaHome");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("through JAVA_HOME") << true << QStringList();
    QTest::newRow("through java on PATH") << false << QStringList();
    QTest::newRow("extra arguments change nothing") << true << QStringList{ "--jar", "other.jar", "-style", "fusion" };
}

void TestEndToEnd::installerRuns()
{
    QFETCH(bool, throughJavaHome);
    QFETCH(QStringList, arguments);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (throughJavaHome) {
        environment.insert("JAVA_HOME", JDK_HOME);
        environment.insert("PATH", pathWithoutJava(m_scratch->path()));
    } else {
        environment.remove("JAVA_HOME");
        environment.insert("PATH", pathWithoutJava(m_scratch->path(), { JDK_HOME "/bin" }));
    }

    QCOMPARE(runLauncher(environment, arguments), 0);
    QFile written(marker());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray(JDK_HOME));
}

void TestEndToEnd::failedInstallerShowsErrorBox()
{
    XvfbDisplay display;
    QVERIFY2(display.isRunning(), "Xvfb did not start");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("JAVA_HOME", JDK_HOME);
    environment.insert("EXIT_CODE", "2");

    bool boxClosed = false;
    const int status = runLauncher(environment, {}, [&] {
        const QString box = display.waitForWindow("Error");
        boxClosed = !box.isEmpty() && display.sendKeys(box, { "Return" });
    });
    QVERIFY(boxClosed);
    QCOMPARE(status, 1);
    QVERIFY(QFile::exists(marker()));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
