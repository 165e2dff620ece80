/*
 * Checks translationFileName for several locales. It also checks which .qm file a QTranslator
 * picks when it loads that name from the working directory. Each translation is compiled by
 * lrelease and turns "&OK" in the ResolveDialog context into its own file name, so the translated
 * text shows which file was loaded.
 */
#include "testsupport.h"
#include "translation.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace TestSupport;

// The dialog's translation: its file name for a locale, and the file that
// the translator then finds in the working directory.
class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void fileFoundInWorkingDirectory_data();
    void fileFoundInWorkingDirectory();

private:
    // Compiles a translation of "&OK" with lrelease, as a release would.
    bool makeTranslation(const QString &qmFile, const QString &okText);
};

// Writes a .ts file next to the .qm, then runs lrelease at LRELEASE_PATH. It gives false when the
// write fails, lrelease takes over 60 seconds, or it exits nonzero.
bool TestTranslation::makeTranslation(const QString &qmFile, const QString &okText)
{
    const QString tsFile = qmFile + ".ts";
    const QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<!DOCTYPE TS>\n<TS version=\"2.1\">\n<context>\n"
                          "<name>ResolveDialog</name>\n"
                          "<message><source>&amp;OK</source><translation>"
            + okText.toUtf8() + "</translation></message>\n</context>\n</TS>\n";
    if (!writeFile(tsFile, ts))
        return false;
    QProcess lrelease;
    lrelease.start(QStringLiteral(LRELEASE_PATH), { tsFile, "-qm", qmFile });
    return lrelease.waitForFinished(60000) && lrelease.exitCode() == 0;
}

void TestTranslation::fileName_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");

    QTest::newRow("de_DE") << QLocale("de_DE") << "launcher_de_DE";
    QTest::newRow("pt_BR") << QLocale("pt_BR") << "launcher_pt_BR";
    // The C locale gives "launcher_C".
    QTest::newRow("C") << QLocale::c() << "launcher_C";
}

void TestTranslation::fileName()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QCOMPARE(translationFileName(locale), name);
}

void TestTranslation::fileFoundInWorkingDirectory_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("files"); // made in this order, each translating "&OK" as its own name
    QTest::addColumn<QString>("ok");

    // Loading a base name tries the full name, then drops one "_part" at a time: launcher_de_DE,
    // launcher_de, launcher.
    QTest::newRow("de_DE finds launcher_de.qm") << QLocale("de_DE") << QStringList{ "launcher_de.qm" }
                                                << "launcher_de.qm";
    QTest::newRow("the most specific file wins")
            << QLocale("de_DE") << QStringList{ "launcher.qm", "launcher_de.qm", "launcher_de_DE.qm" }
            << "launcher_de_DE.qm";
    QTest::newRow("C falls back to launcher.qm") << QLocale::c() << QStringList{ "launcher.qm" } << "launcher.qm";
    QTest::newRow("C finds launcher_C.qm") << QLocale::c() << QStringList{ "launcher.qm", "launcher_C.qm" }
                                           << "launcher_C.qm";
    // fr_FR finds neither launcher_fr_FR, launcher_fr nor launcher, so the source text stays.
    QTest::newRow("other language stays English") << QLocale("fr_FR") << QStringList{ "launcher_de.qm" }
                                                  << "&OK";
    QTest::newRow("no file stays English") << QLocale("de_DE") << QStringList() << "&OK";
}

void TestTranslation::fileFoundInWorkingDirectory()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, files);
    QFETCH(QString, ok);

    QTemporaryDir folder;
    for (const QString &file : files)
        QVERIFY(makeTranslation(folder.filePath(file), file));

    // Makes the relative file name from translationFileName resolve in the temporary folder.
    ScopedWorkingDirectory cwd(folder.path());
    QTranslator translator;
    (void)translator.load(translationFileName(locale));
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(QCoreApplication::translate("ResolveDialog", "&OK"), ok);
    // Removed before the translator on the stack is destroyed.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
