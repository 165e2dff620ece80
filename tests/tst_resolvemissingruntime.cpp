/*
 * Checks resolveMissingRuntime, the resolve step that shows ResolveDialog and acts on the chosen
 * way, with real modal windows answered by a ModalDriver that runs its actions in the order the
 * windows appear. inResolveDialog and inFileChooser build those actions, optionally recording what
 * each window showed in SeenDialog and SeenChooser lists. Each test writes launcher.ini through
 * launcherWith, whose jar, jre and download keys decide the expected outcome. A probe under bin,
 * also installed as xdg-open, has its runs read back from the record file. Several tests run
 * runMainLoop with resolveMissingRuntime so the dialog can come back until the user quits.
 */
#include "launcher.h"
#include "mainloop.h"
#include "modaldriver.h"
#include "resolvedialog.h"
#include "resolvemissingruntime.h"
#include "testsupport.h"

#include <QDir>
#include <QFileDialog>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace TestSupport;

namespace {

// What the user saw of the resolve dialog when it opened.
struct SeenDialog
{
    // Whether the provided and download ways could be picked when the dialog opened; checkedWay is
    // choice() at that moment.
    bool providedEnabled;
    bool downloadEnabled;
    int checkedWay;
};

// Acts on the resolve dialog: "click:<widget>", "key:<sequence>" or
// "close", after checking a radio button when one is named.
ModalDriver::Action inResolveDialog(const QString &radio, const QString &finish,
                                    QList<SeenDialog> *seen = nullptr)
{
    // Captures by value because the action runs later, once the dialog opens, after this function
    // has returned.
    return [=](QWidget *window) {
        auto *dialog = qobject_cast<ResolveDialog *>(window);
        QVERIFY(dialog);
        // The snapshot is taken before any click, so it shows the dialog as it opened.
        if (seen) {
            seen->append({ dialog->ui.providedRadioButton->isEnabled(),
                           dialog->ui.downloadRadioButton->isEnabled(), dialog->choice() });
        }
        if (!radio.isEmpty())
            QTest::mouseClick(dialog->findChild<QWidget *>(radio), Qt::LeftButton);
        if (finish.startsWith("click:")) {
            QTest::mouseClick(dialog->findChild<QWidget *>(finish.mid(6)), Qt::LeftButton);
        } else if (finish.startsWith("key:")) {
            // Key sequences reach only the active window, so the dialog is activated first.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QTest::keySequence(dialog, QKeySequence(finish.mid(4)));
        } else {
            // Any other finish closes the window, which the dialog treats as Quit.
            dialog->close();
        }
    };
}

// What the user saw of a file chooser when it opened.
struct SeenChooser
{
    // Window title of the chooser, the absolute folder it opened in, and its name filters.
    QString caption;
    QString folder;
    QStringList filters;
};

// Types a file name into the file chooser and confirms it, or cancels the
// chooser when no name is given.
ModalDriver::Action inFileChooser(const QString &fileName, QList<SeenChooser> *seen)
{
    return [=](QWidget *window) {
        auto *chooser = qobject_cast<QFileDialog *>(window);
        QVERIFY(chooser);
        // seen is dereferenced without a check, so callers of this action must always pass a list.
        seen->append({ chooser->windowTitle(), chooser->directory().absolutePath(), chooser->nameFilters() });
        if (fileName.isEmpty()) {
            // Escape cancels the chooser, which then yields an empty file name.
            QTest::keyClick(chooser, Qt::Key_Escape);
            return;
        }
        // The chooser's file-name field is looked up by this object name.
        auto *edit = chooser->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(edit);
        // Pasted, as typing a "/" makes the chooser change folders at once.
        QGuiApplication::clipboard()->setText(fileName);
        QTest::keySequence(edit, QKeySequence::Paste);
        // Return confirms the pasted name.
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

} // namespace

// The resolve step with the real dialog, file chooser, message boxes and
// child processes, driven as a user would.
class TestResolveMissingRuntime : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void pickedFileIsPassedUnchanged_data();
    void pickedFileIsPassedUnchanged();
    void chooserHasNoFolderOrFilterOfItsOwn();

    void installedRuntimeIsFoundAndUsed();
    void installationThatLeavesNothingBringsTheDialogBack();
    void downloadBringsTheDialogBack();

private:
    // Writes launcher.ini with $T expanded before the Launcher is constructed; m_launcher owns the
    // Launcher, so the returned pointer stays valid until cleanup.
    Launcher *launcherWith(const QByteArray &settings);

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<ScopedEnv> m_path, m_home, m_record;
    std::unique_ptr<Launcher> m_launcher;
    QString m_probe;
};

void TestResolveMissingRuntime::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    m_cwd = std::make_unique<ScopedWorkingDirectory>(m_scratch->path());
    // The same probe serves as the runtime installer in the settings and as the file picked in the
    // chooser.
    m_probe = m_scratch->filePath("bin/probe");
    QVERIFY(installChildProbe(m_probe));
    // The web handler on PATH is the probe too.
    QVERIFY(installChildProbe(m_scratch->filePath("bin/xdg-open")));
    // The scratch bin folder goes on PATH, so the xdg-open probe there is what the download
    // hand-off runs.
    m_path = std::make_unique<ScopedEnv>("PATH", pathWithoutJava(m_scratch->path(), { m_scratch->filePath("bin") }));
    // JAVA_HOME points at a jre folder that does not exist yet; installedRuntimeIsFoundAndUsed
    // installs a runtime into it.
    m_home = std::make_unique<ScopedEnv>("JAVA_HOME", m_scratch->filePath("jre"));
    m_record = std::make_unique<ScopedEnv>("CHILDPROBE_RECORD", m_scratch->filePath("record"));
}

void TestResolveMissingRuntime::cleanup()
{
    // The launcher goes first, before the environment and the folder it was set up in.
    m_launcher.reset();
    m_record.reset();
    m_home.reset();
    m_path.reset();
    m_cwd.reset();
    m_scratch.reset();
}

Launcher *TestResolveMissingRuntime::launcherWith(const QByteArray &settings)
{
    QByteArray file = settings;
    file.replace("$T", m_scratch->path().toUtf8());
    writeFile(m_scratch->filePath("launcher.ini"), file);
    m_launcher = std::make_unique<Launcher>();
    return m_launcher.get();
}

void TestResolveMissingRuntime::outcomes_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("radio");        // checked before finishing; "" leaves the first
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("probeExit");    // how the runtime installer or web handler ends
    QTest::addColumn<QString>("outcome");      // "again", "end" or "start:<file>"
    QTest::addColumn<bool>("providedEnabled");
    QTest::addColumn<QStringList>("childRun"); // arguments of the one child started, or nothing
    QTest::addColumn<bool>("errorBox");

    // In full the jre value holds a quoted probe path followed by /s, so the expected installer
    // run has the single argument "/s"; noJre keeps its empty jre under a [win32] section.
    const QByteArray full = "jar=setup.jar\njre=\"\\\"$T/bin/probe\\\" /s\"\ndownload=https://example.org/java\n";
    const QByteArray noJre = "jar=setup.jar\n[win32]\njre=\ndownload=https://example.org/java\n";
    const QStringList none;

    // Quit, Escape, the close button and Alt+Q all end the run with no child and no box, even with
    // download checked before Escape.
    QTest::newRow("Quit") << full << "" << "click:quitButton" << "0" << "end" << true << none << false;
    QTest::newRow("Escape") << full << "downloadRadioButton" << "key:Escape" << "0" << "end" << true << none << false;
    QTest::newRow("close button") << full << "" << "close" << "0" << "end" << true << none << false;
    QTest::newRow("Alt+Q") << full << "" << "key:Alt+Q" << "0" << "end" << true << none << false;
    // A successful shipped installer leads to SearchAgain after one run with "/s".
    QTest::newRow("shipped runtime installed")
            << full << "providedRadioButton" << "click:okButton" << "0" << "again" << true << QStringList{ "/s" }
            << false;
    // An exit code of 1 or a crash ends the run and shows one error box.
    QTest::newRow("shipped runtime installer fails")
            << full << "providedRadioButton" << "key:Alt+O" << "1" << "end" << true << QStringList{ "/s" } << true;
    QTest::newRow("shipped runtime installer crashes")
            << full << "providedRadioButton" << "click:okButton" << "crash" << "end" << true << QStringList{ "/s" }
            << true;
    // An installer that is not there starts nothing, yet still ends the run with the error box.
    QTest::newRow("shipped runtime installer missing")
            << QByteArray("jre=\"$T/no such setup\"\n") << "providedRadioButton" << "click:okButton" << "0" << "end"
            << true << none << true;
    QTest::newRow("download") << full << "downloadRadioButton" << "key:Return" << "0" << "again" << true
                              << QStringList{ "https://example.org/java" } << false;
    // The web hand-off's exit code 7 is ignored: still SearchAgain and no box.
    QTest::newRow("download hand-off fails silently")
            << full << "downloadRadioButton" << "click:okButton" << "7" << "again" << true
            << QStringList{ "https://example.org/java" } << false;
    // With no download key the hand-off still runs once, with a single empty argument, and the
    // provided way is disabled because there is no jre key.
    QTest::newRow("download without address") << QByteArray("jar=setup.jar\n") << "downloadRadioButton"
                                              << "click:okButton" << "0" << "again" << false << QStringList{ "" }
                                              << false;
    // A jre of one blank counts as present: the way is enabled, nothing runs, and the error box
    // appears.
    QTest::newRow("shipped runtime of one blank: second way enabled")
            << QByteArray("jar=setup.jar\njre=\" \"\n") << "providedRadioButton" << "click:okButton" << "0" << "end"
            << true << none << true;
    // With the provided way disabled, clicking it does nothing and OK takes the manual way; the
    // chooser is cancelled, which gives StartInstaller with an empty name.
    QTest::newRow("no shipped runtime: second way disabled")
            << noJre << "providedRadioButton" << "click:okButton" << "0" << "start:" << false << none << false;
}

void TestResolveMissingRuntime::outcomes()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, radio);
    QFETCH(QString, finish);
    QFETCH(QString, probeExit);
    QFETCH(QString, outcome);
    QFETCH(bool, providedEnabled);
    QFETCH(QStringList, childRun);
    QFETCH(bool, errorBox);

    Launcher &launcher = *launcherWith(settings);
    // "crash" means exit code 0 plus SIGSEGV through CHILDPROBE_SIGNAL; every other value sets
    // only the exit code, with an empty signal.
    ScopedEnv code("CHILDPROBE_EXIT", probeExit == "crash" ? "0" : probeExit);
    ScopedEnv crash("CHILDPROBE_SIGNAL", probeExit == "crash" ? QString::number(SIGSEGV) : QString());

    QList<SeenDialog> dialogs;
    QList<SeenMessageBox> boxes;
    QList<SeenChooser> choosers;
    // A chooser that opens (the first way) is cancelled.
    ModalDriver user({ inResolveDialog(radio, finish, &dialogs),
                       errorBox ? clickOkInMessageBox(&boxes) : inFileChooser(QString(), &choosers) });
    const ResolveOutcome result = resolveMissingRuntime(launcher);

    // The driver found no window left open that it had to force shut.
    QVERIFY(!user.closedAStuckWindow());
    QCOMPARE(dialogs.size(), 1);
    // The dialog always opens with the first way checked, whatever the settings.
    QCOMPARE(dialogs.first().checkedWay, 0);
    QCOMPARE(dialogs.first().providedEnabled, providedEnabled);
    QVERIFY(dialogs.first().downloadEnabled);
    if (outcome == "end")
        QVERIFY(std::holds_alternative<EndRun>(result));
    else if (outcome == "again")
        QVERIFY(std::holds_alternative<SearchAgain>(result));
    else
        QCOMPARE(std::get<StartInstaller>(result).javaExecutable, outcome.mid(6));

    const QList<QStringList> runs = probeRecords(m_scratch->filePath("record"));
    QCOMPARE(runs.size(), childRun.isEmpty() ? 0 : 1);
    if (!childRun.isEmpty())
        QCOMPARE(runs.first().mid(1), childRun);

    QCOMPARE(boxes.size(), errorBox ? 1 : 0);
    if (errorBox) {
        QCOMPARE(boxes.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.first().text, QStringLiteral("The provided Java Runtime Environment could not be installed."));
        QCOMPARE(boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!boxes.first().hasParent);
    }
    // Nothing the user did is stored.
    QVERIFY(launcher.javaExecutable.isEmpty());
}

void TestResolveMissingRuntime::pickedFileIsPassedUnchanged_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked"); // "$T" is the working directory

    // The chosen path is passed on as it was typed, even for a file that is no runtime; a
    // cancelled chooser gives an empty path.
    QTest::newRow("absolute path") << "$T/bin/probe" << "$T/bin/probe";
    QTest::newRow("a file that is no runtime") << "$T/launcher.ini" << "$T/launcher.ini";
    QTest::newRow("cancelled") << "" << "";
}

void TestResolveMissingRuntime::pickedFileIsPassedUnchanged()
{
    QFETCH(QString, typed);
    QFETCH(QString, picked);
    typed.replace("$T", m_scratch->path());
    picked.replace("$T", m_scratch->path());

    Launcher &launcher = *launcherWith("jar=setup.jar\n");
    QList<SeenChooser> choosers;
    ModalDriver user({ inResolveDialog("manualRadioButton", "click:okButton"), inFileChooser(typed, &choosers) });
    const ResolveOutcome result = resolveMissingRuntime(launcher);

    // Both actions ran: the dialog and then the chooser opened.
    QVERIFY(user.allActionsUsed());
    QVERIFY(!user.closedAStuckWindow());
    QCOMPARE(choosers.size(), 1);
    QCOMPARE(choosers.first().caption, QStringLiteral("Please select the 'java' executable program."));
    QVERIFY(std::holds_alternative<StartInstaller>(result));
    QCOMPARE(std::get<StartInstaller>(result).javaExecutable, picked);
    // Picking a file starts nothing; the pick only comes back as StartInstaller.
    QVERIFY(probeRecords(m_scratch->filePath("record")).isEmpty());
}

void TestResolveMissingRuntime::chooserHasNoFolderOrFilterOfItsOwn()
{
    // Given no folder, Qt's chooser opens where the last one was left (the
    // working directory the first time). One left in another folder shows
    // that the launcher's chooser brings no folder of its own; a filter
    // would replace Qt's own "All Files (*)".
    const QString elsewhere = m_scratch->filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    Launcher &launcher = *launcherWith("jar=setup.jar\n");
    QList<SeenChooser> choosers;
    ModalDriver user({ inFileChooser(QString(), &choosers), inResolveDialog("", "click:okButton"),
                       inFileChooser(QString(), &choosers) });
    // Opened directly and cancelled, so Qt's chooser is left in the elsewhere folder.
    QFileDialog::getOpenFileName(nullptr, QString(), elsewhere);
    resolveMissingRuntime(launcher);

    QVERIFY(user.allActionsUsed() && !user.closedAStuckWindow());
    QCOMPARE(choosers.size(), 2);
    // The resolve step's chooser also opens in elsewhere, so it sets no folder of its own.
    QCOMPARE(choosers.at(0).folder, elsewhere);
    QCOMPARE(choosers.at(1).folder, elsewhere);
    // Only Qt's default filter is shown.
    QCOMPARE(choosers.at(1).filters, QStringList{ "All Files (*)" });
}

void TestResolveMissingRuntime::installedRuntimeIsFoundAndUsed()
{
    // The shipped runtime installer lives in a folder with a blank in its
    // name and takes the folder to install to as an option.
    QVERIFY(writeScript(m_scratch->filePath("Java Setup/install runtime"),
                        "target=\"${1#--target=}\"\n"
                        "mkdir -p \"$target/bin\" && cp \"$PROBE\" \"$target/bin/java\""));
    ScopedEnv probe("PROBE", m_probe);
    // The installer path is quoted because of its blank, and its --target is $T/jre, the JAVA_HOME
    // set in init, so the next search finds the new runtime.
    Launcher &launcher = *launcherWith("jar=setup.jar\n"
                                       "jre=\\\"$T/Java Setup/install runtime\\\" --target=$T/jre\n");
    QList<SeenDialog> dialogs;
    // The second dialog action is spare: dialogs.size() of 1 shows the dialog did not come back.
    ModalDriver user({ inResolveDialog("providedRadioButton", "click:okButton", &dialogs),
                       inResolveDialog("", "click:quitButton", &dialogs) });

    // Status 0: the runtime was installed, then found and used to start setup.jar.
    QCOMPARE(runMainLoop(launcher, resolveMissingRuntime), 0);
    QVERIFY(!user.closedAStuckWindow());
    QCOMPARE(dialogs.size(), 1);
    // A runtime found by the search is stored in the launcher, unlike one picked by hand.
    QCOMPARE(launcher.javaExecutable, m_scratch->filePath("jre") + "/bin/java");
    const QList<QStringList> runs = probeRecords(m_scratch->filePath("record"));
    QCOMPARE(runs.size(), 1);
    // The installing script is no probe, so the only record is the run of setup.jar.
    QCOMPARE(runs.first().mid(1), QStringList({ "-jar", "setup.jar" }));
}

void TestResolveMissingRuntime::installationThatLeavesNothingBringsTheDialogBack()
{
    // The probe installs nothing, so the search that follows finds no runtime again and the dialog
    // reopens.
    Launcher &launcher = *launcherWith("jar=setup.jar\njre=\\\"$T/bin/probe\\\" --quiet\n");
    QList<SeenDialog> dialogs;
    ModalDriver user({ inResolveDialog("providedRadioButton", "click:okButton", &dialogs),
                       inResolveDialog("", "click:quitButton", &dialogs) });

    // Quit on the second dialog gives status 1.
    QCOMPARE(runMainLoop(launcher, resolveMissingRuntime), 1);
    QVERIFY(user.allActionsUsed() && !user.closedAStuckWindow());
    QCOMPARE(dialogs.size(), 2);
    // The reopened dialog starts at the first way again, not at the way chosen before.
    QCOMPARE(dialogs.at(1).checkedWay, 0);
    // The one record is the installer run; setup.jar never started.
    QCOMPARE(probeRecords(m_scratch->filePath("record")).size(), 1);
}

void TestResolveMissingRuntime::downloadBringsTheDialogBack()
{
    // With no jre key the provided way is disabled; the quoted download address keeps its ? and ;
    // characters.
    Launcher &launcher = *launcherWith("jar=setup.jar\ndownload=\"https://example.org/get?java=17;os=any\"\n");
    QList<SeenDialog> dialogs;
    ModalDriver user({ inResolveDialog("downloadRadioButton", "click:okButton", &dialogs),
                       inResolveDialog("downloadRadioButton", "click:okButton", &dialogs),
                       inResolveDialog("", "key:Escape", &dialogs) });

    // Escape on the third dialog ends the run with status 1.
    QCOMPARE(runMainLoop(launcher, resolveMissingRuntime), 1);
    QVERIFY(user.allActionsUsed() && !user.closedAStuckWindow());
    QCOMPARE(dialogs.size(), 3);
    for (const SeenDialog &dialog : dialogs) {
        QCOMPARE(dialog.checkedWay, 0);
        QVERIFY(!dialog.providedEnabled);
    }
    const QList<QStringList> runs = probeRecords(m_scratch->filePath("record"));
    // Each download hand-off got the whole address as its only argument.
    QCOMPARE(runs.size(), 2);
    for (const QStringList &run : runs)
        QCOMPARE(run.mid(1), QStringList{ "https://example.org/get?java=17;os=any" });
}

QTEST_MAIN(TestResolveMissingRuntime)
#include "tst_resolvemissingruntime.moc"
