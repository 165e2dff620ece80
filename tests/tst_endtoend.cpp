/*
 * Runs the built launcher binary as a child process against a real JDK and a marker installer jar.
 * init gives each run a fresh scratch folder whose launcher.ini names that jar, and runLauncher
 * adds MARKER_FILE to the environment, starts the launcher there and waits for its exit code.
 * installerRuns checks that the marker holds the JDK path. The failure and no-runtime cases go
 * through runOnDisplay, which starts a private X display, waits for a window by title and sends it
 * keys before the status is judged.
 */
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
    void withoutRuntimeTheDialogOffersWays_data();
    void withoutRuntimeTheDialogOffersWays();

private:
    // Starts the launcher in the scratch folder and waits for its end; -1
    // when it did not end within the time-out (it is then killed).
    int runLauncher(QProcessEnvironment environment, const QStringList &arguments = {},
                    const std::function<void()> &whileRunning = {});
    // Points into the current scratch folder, so each run checks its own marker.
    QString marker() const { return m_scratch->filePath("marker"); }
    // Runs the launcher on a display of its own and acts on its first
    // window; the status, or -1 when the window did not come.
    int runOnDisplay(QProcessEnvironment environment, const QString &title, const QStringList &keys);

    // Replaced in init before every test and data row, so no run sees files left by another.
    std::unique_ptr<QTemporaryDir> m_scratch;
};

void TestEndToEnd::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    // The jar path is quoted and written under [win32], the section the launcher prefers over the
    // top level.
    QVERIFY(writeFile(m_scratch->filePath("launcher.ini"),
                      "[win32]\njar=\"" + QByteArray(MARKER_INSTALLER_JAR) + "\"\n"));
}

int TestEndToEnd::runLauncher(QProcessEnvironment environment, const QStringList &arguments,
                              const std::function<void()> &whileRunning)
{
    // environment is taken by value, so adding MARKER_FILE leaves the caller's copy unchanged.
    environment.insert("MARKER_FILE", marker());
    QProcess launcher;
    launcher.setWorkingDirectory(m_scratch->path());
    launcher.setProcessEnvironment(environment);
    // The launcher's and installer's output appears in the test log.
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(QStringLiteral(LAUNCHER_PATH), arguments);
    if (!launcher.waitForStarted(10000))
        return -1;
    // whileRunning runs after the start and blocks until it returns. Only after that does the
    // 120-second wait for the end begin.
    if (whileRunning)
        whileRunning();
    if (!launcher.waitForFinished(120000)) {
        launcher.kill();
        // Waiting after kill collects the killed child before -1 is returned.
        launcher.waitForFinished();
        return -1;
    }
    // A crash gives -1, which no expected exit code here uses.
    return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
}

void TestEndToEnd::installerRuns_data()
{
    QTest::addColumn<bool>("throughJavaHome");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("through JAVA_HOME") << true << QStringList();
    QTest::newRow("through java on PATH") << false << QStringList();
    // Arguments passed to the launcher must not replace the jar named in launcher.ini, so the
    // marker still holds JDK_HOME.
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
        // PATH is built by pathWithoutJava. Only the else branch adds the JDK's bin folder, so
        // here the launcher has to find java through JAVA_HOME.
        environment.insert("PATH", pathWithoutJava(m_scratch->path()));
    } else {
        environment.remove("JAVA_HOME");
        environment.insert("PATH", pathWithoutJava(m_scratch->path(), { JDK_HOME "/bin" }));
    }

    QCOMPARE(runLauncher(environment, arguments), 0);
    QFile written(marker());
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Both ways of finding java must end at the same JDK, so the marker's content is compared byte
    // for byte with JDK_HOME.
    QCOMPARE(written.readAll(), QByteArray(JDK_HOME));
}

int TestEndToEnd::runOnDisplay(QProcessEnvironment environment, const QString &title, const QStringList &keys)
{
    XvfbDisplay display;
    // Without a running display no window can appear, and the call fails before the launcher
    // starts.
    if (!display.isRunning())
        return -1;
    environment.insert("DISPLAY", display.name());
    // xcb makes Qt draw on the private display, not offscreen, so windows can be found there.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    bool acted = false;
    const int status = runLauncher(environment, {}, [&] {
        const QString window = display.waitForWindow(title);
        // acted stays false when no window with that title showed up or the keys could not be
        // sent.
        acted = !window.isEmpty() && display.sendKeys(window, keys);
    });
    // A launcher that exits without showing the window yields -1, whatever its own status.
    return acted ? status : -1;
}

void TestEndToEnd::failedInstallerShowsErrorBox()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("JAVA_HOME", JDK_HOME);
    // The installer is told to exit with 2. The launcher shows an Error box, and once Return
    // closes it the launcher exits with 1; the marker proves the installer did run.
    environment.insert("EXIT_CODE", "2");
    QCOMPARE(runOnDisplay(environment, "Error", { "Return" }), 1);
    QVERIFY(QFile::exists(marker()));
}

void TestEndToEnd::withoutRuntimeTheDialogOffersWays_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("Quit") << "en_US" << "Quorvel launcher" << QStringList{ "alt+q" };
    // LANG de_DE selects the German translation made below, so the dialog is found by its
    // translated title.
    QTest::newRow("Escape, translated") << "de_DE" << "Quorvel-Starter" << QStringList{ "Escape" };
}

void TestEndToEnd::withoutRuntimeTheDialogOffersWays()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QStringList, keys);

    // A German translation of the title, found in the working directory.
    QVERIFY(writeFile(m_scratch->filePath("launcher_de.ts"),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n"
                      "<context><name>ResolveDialog</name><message><source>Quorvel launcher</source>"
                      "<translation>Quorvel-Starter</translation></message></context></TS>\n"));
    QProcess lrelease;
    lrelease.start(LRELEASE_PATH, { m_scratch->filePath("launcher_de.ts") });
    // lrelease writes the compiled translation next to the .ts file in the scratch folder, where
    // the launcher looks for it.
    QVERIFY(lrelease.waitForFinished(60000) && lrelease.exitCode() == 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("JAVA_HOME");
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed for LANG to choose the
    // language.
    environment.remove("LC_ALL");
    environment.remove("LC_MESSAGES");
    environment.insert("LANG", language + ".UTF-8");
    environment.insert("PATH", pathWithoutJava(m_scratch->path()));
    QCOMPARE(runOnDisplay(environment, title, keys), 1);
    // Quitting or escaping the dialog ends the launcher with 1, and the missing marker shows no
    // installer was started.
    QVERIFY(!QFile::exists(marker()));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
