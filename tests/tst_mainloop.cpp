/*
 * Checks runMainLoop, which takes a Launcher and a resolve callback returning EndRun, SearchAgain
 * or StartInstaller, and yields the process exit status. Each test runs in a fresh temporary
 * folder made the working directory, holding a launcher.ini that names setup.jar, with PATH built
 * by pathWithoutJava and JAVA_HOME unset. Runtimes are child probes installed by the test:
 * CHILDPROBE_EXIT sets their exit code, and probeRecords reads their runs back from the file named
 * by CHILDPROBE_RECORD. A ModalDriver answers message boxes and collects what each box showed.
 */
#include "launcher.h"
#include "mainloop.h"
#include "modaldriver.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;


// The search-resolve-start loop and its exit status, with a resolve step
// scripted by each test and a real Java runtime stand-in.
class TestMainLoop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void foundRuntimeRunsInstaller_data();
    void foundRuntimeRunsInstaller();
    void resolveOutcomes_data();
    void resolveOutcomes();

private:
    // A runtime under JAVA_HOME that records its runs.
    QString installRuntime(const QString &folder);

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<ScopedEnv> m_path, m_home, m_record;
};

// Builds the per-test state that cleanup tears down; the scoped guards hold the working directory
// and the environment only for as long as they live.
void TestMainLoop::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    // This jar key is why every expected run has the arguments "-jar setup.jar".
    QVERIFY(writeFile(m_scratch->filePath("launcher.ini"), "jar=setup.jar\n"));
    m_cwd = std::make_unique<ScopedWorkingDirectory>(m_scratch->path());
    // With no java on PATH, as the "quit" row relies on, nothing is found until a test installs a
    // runtime itself.
    m_path = std::make_unique<ScopedEnv>("PATH", pathWithoutJava(m_scratch->path()));
    // nullopt leaves JAVA_HOME unset; tests that want a runtime found set it with their own
    // ScopedEnv.
    m_home = std::make_unique<ScopedEnv>("JAVA_HOME", std::nullopt);
    m_record = std::make_unique<ScopedEnv>("CHILDPROBE_RECORD", m_scratch->filePath("record"));
}

// Released in the reverse order of init, so the environment and working-directory guards are gone
// before the folder they point into is removed.
void TestMainLoop::cleanup()
{
    m_record.reset();
    m_home.reset();
    m_path.reset();
    m_cwd.reset();
    m_scratch.reset();
}

// Puts the probe at <folder>/bin/java in the scratch folder, the layout a JAVA_HOME of <folder>
// points at; an empty string means the install failed.
QString TestMainLoop::installRuntime(const QString &folder)
{
    const QString java = m_scratch->filePath(folder + "/bin/java");
    return installChildProbe(java) ? java : QString();
}

void TestMainLoop::foundRuntimeRunsInstaller_data()
{
    QTest::addColumn<QString>("installerExit");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("errorBox");

    // Exit 0 gives status 0 and no box; any nonzero exit, 1 or 2, gives status 1 and exactly one
    // error box.
    QTest::newRow("installer succeeds") << "0" << 0 << false;
    QTest::newRow("installer exits 2") << "2" << 1 << true;
    QTest::newRow("installer exits 1") << "1" << 1 << true;
}

void TestMainLoop::foundRuntimeRunsInstaller()
{
    QFETCH(QString, installerExit);
    QFETCH(int, status);
    QFETCH(bool, errorBox);

    // JAVA_HOME finds this runtime before any resolve is needed, which is why resolveCalls must
    // stay 0.
    const QString java = installRuntime("jdk");
    ScopedEnv home("JAVA_HOME", m_scratch->filePath("jdk"));
    ScopedEnv code("CHILDPROBE_EXIT", installerExit);
    Launcher launcher;
    int resolveCalls = 0;
    QList<SeenMessageBox> boxes;
    ModalDriver user({ clickOkInMessageBox(&boxes), clickOkInMessageBox(&boxes) });
    // Any call to this callback counts against the check that it never ran.
    const int result = runMainLoop(launcher, [&](Launcher &) -> ResolveOutcome {
        ++resolveCalls;
        return EndRun();
    });

    QCOMPARE(result, status);
    QCOMPARE(resolveCalls, 0);
    const QList<QStringList> runs = probeRecords(m_scratch->filePath("record"));
    QCOMPARE(runs.size(), 1);
    // mid(1) skips the first recorded entry and compares only the arguments passed to the runtime.
    QCOMPARE(runs.first().mid(1), QStringList({ "-jar", "setup.jar" }));
    QCOMPARE(boxes.size(), errorBox ? 1 : 0);
    if (errorBox) {
        const SeenMessageBox &box = boxes.first();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("The installer could not be launched."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.buttonCount, 1);
        // hasParent false means the box is shown without a parent window.
        QVERIFY(!box.hasParent);
    }
}

void TestMainLoop::resolveOutcomes_data()
{
    // Each step is what the resolve step does on one call: "end", "again",
    // "again+runtime" (installs a runtime first), "start:" and a program
    // ("PROBE" is a runnable stand-in, "" the empty name).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("installerExit");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorBoxes");
    QTest::addColumn<QString>("installerRanWith"); // "-" for no run

    // "quit": the first call ends the run, giving status 1 and no run; "search again until found":
    // the third call installs under late and sets JAVA_HOME, so the next search finds
    // $T/late/bin/java and status is 0.
    QTest::newRow("quit") << QStringList{ "end" } << "0" << 1 << 0 << "-";
    QTest::newRow("search again until found")
            << QStringList{ "again", "again", "again+runtime" } << "0" << 0 << 0 << "$T/late/bin/java";
    QTest::newRow("search again then quit") << QStringList{ "again", "end" } << "0" << 1 << 0 << "-";
    QTest::newRow("hand-picked runtime") << QStringList{ "start:PROBE" } << "0" << 0 << 0 << "PROBE";
    // The picked runtime still runs once; its exit code 3 turns into status 1 and one error box.
    QTest::newRow("hand-picked runtime fails") << QStringList{ "start:PROBE" } << "3" << 1 << 1 << "PROBE";
    // An empty program name gives status 1 and an error box, and nothing is started.
    QTest::newRow("cancelled chooser") << QStringList{ "start:" } << "0" << 1 << 1 << "-";
}

void TestMainLoop::resolveOutcomes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, installerExit);
    QFETCH(int, status);
    QFETCH(int, errorBoxes);
    QFETCH(QString, installerRanWith);

    const QString probe = installRuntime("picked");
    // Expands the placeholders: $T to the scratch path and PROBE to the picked probe's path.
    installerRanWith.replace("$T", m_scratch->path()).replace("PROBE", probe);
    ScopedEnv code("CHILDPROBE_EXIT", installerExit);
    // Declared outside the callback, so a JAVA_HOME set during a call stays in force for the
    // loop's next search and until the test ends.
    std::unique_ptr<ScopedEnv> lateHome;

    Launcher launcher;
    qsizetype calls = 0;
    QList<SeenMessageBox> boxes;
    ModalDriver user({ clickOkInMessageBox(&boxes), clickOkInMessageBox(&boxes) });
    const int result = runMainLoop(launcher, [&](Launcher &) -> ResolveOutcome {
        // Past the end of the script the step is "end", so a loop that calls too often stops, and
        // the count check below then fails.
        const QString step = steps.value(calls++, "end");
        // The runtime must be in place before SearchAgain is returned, so the search that follows
        // can find it.
        if (step == "again+runtime") {
            installRuntime("late");
            lateHome = std::make_unique<ScopedEnv>("JAVA_HOME", m_scratch->filePath("late"));
        }
        if (step.startsWith("again"))
            return SearchAgain();
        if (step.startsWith("start:"))
            return StartInstaller{ step.mid(6).replace("PROBE", probe) };
        return EndRun();
    });

    QCOMPARE(result, status);
    // One call per scripted step, for example three for "search again until found".
    QCOMPARE(calls, steps.size());
    QCOMPARE(boxes.size(), errorBoxes);
    const QList<QStringList> runs = probeRecords(m_scratch->filePath("record"));
    if (installerRanWith == "-") {
        QVERIFY(runs.isEmpty());
    } else {
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().mid(1), QStringList({ "-jar", "setup.jar" }));
    }
    // A runtime picked by hand is used once and never stored.
    if (steps.first().startsWith("start:"))
        QVERIFY(launcher.javaExecutable.isEmpty());
    else if (installerRanWith != "-")
        QCOMPARE(launcher.javaExecutable, installerRanWith);
}

QTEST_MAIN(TestMainLoop)
#include "tst_mainloop.moc"
