/*
 * Checks the order in which searchJavaRuntime tries Java runtimes. It tries the registry's 64-bit
 * view, then its 32-bit view, then JAVA_HOME, and last a java on PATH, which must run and exit 0.
 * FakeRegistrySources takes the registry from a hash filled per test row and records each path it
 * is asked to check. Files, JAVA_HOME and PATH are real. init gives each run a fresh scratch
 * folder, which is also the working directory, and ScopedEnv sets and restores each variable
 * around a search.
 */
#include "launcher.h"
#include "runtimesearch.h"
#include "testsupport.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace TestSupport;

namespace {

// The system's sources with a registry of the test's own; everything else
// (JAVA_HOME, the file system, java on PATH) is real.
class FakeRegistrySources : public RuntimeSources
{
public:
    // "subkey|value name" -> text, with "32:" in front in the 32-bit view
    QHash<QString, QString> values;
    // Returned as executableSuffix; with ".exe" a candidate counts when its java.exe exists, yet
    // the reported path stays without the suffix.
    QString suffix;
    // Mutable so the const exists can append; holds every checked path in the order the search
    // asked for it.
    mutable QStringList testedPaths;

    // Looks up "<prefix><subkey>|<valueName>"; e.g. the 32-bit view, subkey "1.8" and name
    // "JavaHome" give "32:1.8|JavaHome". A missing key yields nullopt, unlike a key stored with an
    // empty text.
    std::optional<QString> registryValue(Platform::RegistryView view, const QString &subkey,
                                         const QString &valueName) const override
    {
        const QString prefix = view == Platform::RegistryView::Bits32 ? "32:" : "";
        const auto found = values.constFind(prefix + subkey + QLatin1Char('|') + valueName);
        if (found == values.cend())
            return std::nullopt;
        return *found;
    }
    // Records the path, then leaves the answer to the real file system check.
    bool exists(const QString &path) const override
    {
        testedPaths.append(path);
        return RuntimeSources::exists(path);
    }
    QString executableSuffix() const override { return suffix; }
};

} // namespace

// The three ways to a Java runtime, in their order.
class TestRuntimeSearch : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no row sees another row's files.
    void init();
    // Runs after every test function and data row, undoing init.
    void cleanup();

    void search_data();
    void search();
    void emptyJavaHomeStillFormsACandidate();
    void launcherStoresOnlyWhatWasFound();
    void everyCallSearchesAnew();

private:
    // A PATH holding a java that exits as told ("0", "1", "crash"), or none.
    QString pathWithJava(const QString &behaviour);

    // Destroyed after m_cwd, because members are destroyed in reverse order.
    std::unique_ptr<QTemporaryDir> m_scratch;
    // Makes the scratch folder the working directory, so a relative JAVA_HOME such as "jdk"
    // resolves inside it.
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
};

void TestRuntimeSearch::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    m_cwd = std::make_unique<ScopedWorkingDirectory>(m_scratch->path());
}

void TestRuntimeSearch::cleanup()
{
    // The working directory is restored before its folder is deleted, in the same order as the
    // members' own destruction.
    m_cwd.reset();
    m_scratch.reset();
}

QString TestRuntimeSearch::pathWithJava(const QString &behaviour)
{
    // "none" gives a PATH with no java on it.
    if (behaviour == QLatin1String("none"))
        return pathWithoutJava(m_scratch->path());
    // Any other behaviour writes a script named java into path-bin, which is passed in as an extra
    // PATH entry.
    const QString bin = m_scratch->filePath("path-bin");
    // "crash" makes the script end itself by SIGSEGV; any other value becomes its exit code, e.g.
    // "1" gives "exit 1".
    if (behaviour == QLatin1String("crash"))
        writeScript(bin + "/java", "kill -SEGV $$");
    else
        writeScript(bin + "/java", "exit " + behaviour.toLatin1());
    return pathWithoutJava(m_scratch->path(), { bin });
}

void TestRuntimeSearch::search_data()
{
    QTest::addColumn<QStringList>("registry");  // "subkey|name=value"; "32:" in front: 32-bit view
    QTest::addColumn<QString>("javaHome");       // "-" for unset; "$T" is the scratch folder
    QTest::addColumn<QStringList>("entries");    // made below the scratch folder; "/" at the end: a folder
    QTest::addColumn<QString>("pathJava");       // "none", or how java on PATH ends
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");       // "-" for nothing found

    // Forward slashes: JAVA_HOME candidates are formed as <home>/bin/java.
    const QStringList jdk{ "jdk/bin/java" };
    // A registry home names a runtime when <home>\bin\java is there; here
    // the backslashes are part of the entry's name.
    const QStringList version18{ "|CurrentVersion=1.8", "1.8|JavaHome=$T/jre8" };
    const QStringList jre8{ "jre8\\bin\\java" };
    // What a 32-bit Java installer registers.
    const QStringList version18in32{ "32:|CurrentVersion=1.8", "32:1.8|JavaHome=$T/jre8-32" };
    const QStringList jre8in32{ "jre8-32\\bin\\java" };

    QTest::newRow("nothing anywhere") << QStringList() << "-" << QStringList() << "none" << "" << "-";
    // A registry runtime, a JAVA_HOME runtime and a working java on PATH all exist; the registry
    // one is returned, joined with backslashes.
    QTest::newRow("registry first") << version18 << "$T/jdk" << jdk + jre8 << "0" << ""
                                    << "$T/jre8\\bin\\java";
    // The registry names a home whose java is missing, so the search goes on to JAVA_HOME.
    QTest::newRow("registry home naming nothing goes on")
            << version18 << "$T/jdk" << jdk << "0" << "" << "$T/jdk/bin/java";
    QTest::newRow("registry home naming nothing, nothing else")
            << version18 << "-" << QStringList() << "none" << "" << "-";
    // With the ".exe" suffix, jre8\bin\java.exe alone is enough, but the path is reported without
    // ".exe".
    QTest::newRow("registry home with java.exe only")
            << version18 << "-" << QStringList{ "jre8\\bin\\java.exe" } << "none" << ".exe"
            << "$T/jre8\\bin\\java";
    QTest::newRow("only the 32-bit view") << version18in32 << "$T/jdk" << jdk + jre8in32 << "0" << ""
                                          << "$T/jre8-32\\bin\\java";
    QTest::newRow("64-bit view names nothing, 32-bit view holds a runtime")
            << version18 + version18in32 << "$T/jdk" << jdk + jre8in32 << "0" << "" << "$T/jre8-32\\bin\\java";
    QTest::newRow("both hold one: the 64-bit one wins")
            << version18 + version18in32 << "$T/jdk" << jdk + jre8 + jre8in32 << "0" << ""
            << "$T/jre8\\bin\\java";
    // A 64-bit view whose CurrentVersion is 1.1 is passed over in favour of the 32-bit view.
    QTest::newRow("1.1 in the 64-bit view, a runtime in the 32-bit view")
            << QStringList{ "|CurrentVersion=1.1", "1.1|JavaHome=$T/jre8" } + version18in32 << "-"
            << jre8 + jre8in32 << "none" << "" << "$T/jre8-32\\bin\\java";
    QTest::newRow("1.1 in the 32-bit view passed over too")
            << QStringList{ "32:|CurrentVersion=1.1", "32:1.1|JavaHome=$T/jre8-32" } << "$T/jdk"
            << jdk + jre8in32 << "none" << "" << "$T/jdk/bin/java";
    QTest::newRow("neither view names a runtime")
            << version18 + version18in32 << "$T/jdk" << jdk << "none" << "" << "$T/jdk/bin/java";
    // These rows pass over only the exact text "1.1". "1.10", "1.1.8" and "1.1 " with a trailing
    // space are all taken.
    QTest::newRow("version 1.1 passed over")
            << QStringList{ "|CurrentVersion=1.1", "1.1|JavaHome=$T/old" } << "$T/jdk"
            << QStringList{ "jdk/bin/java", "old\\bin\\java" } << "none" << "" << "$T/jdk/bin/java";
    QTest::newRow("version 1.1 with nothing else")
            << QStringList{ "|CurrentVersion=1.1", "1.1|JavaHome=$T/old" } << "-"
            << QStringList{ "old\\bin\\java" } << "none" << "" << "-";
    QTest::newRow("version 1.10 taken")
            << QStringList{ "|CurrentVersion=1.10", "1.10|JavaHome=$T/j10" } << "-"
            << QStringList{ "j10\\bin\\java" } << "none" << "" << "$T/j10\\bin\\java";
    QTest::newRow("version 1.1.8 taken")
            << QStringList{ "|CurrentVersion=1.1.8", "1.1.8|JavaHome=$T/j118" } << "-"
            << QStringList{ "j118\\bin\\java" } << "none" << "" << "$T/j118\\bin\\java";
    QTest::newRow("version '1.1 ' taken")
            << QStringList{ "|CurrentVersion=1.1 ", "1.1 |JavaHome=$T/j" } << "-"
            << QStringList{ "j\\bin\\java" } << "none" << "" << "$T/j\\bin\\java";
    // An empty CurrentVersion makes the home come from the empty subkey itself, the key
    // "|JavaHome".
    QTest::newRow("empty version reads the key itself")
            << QStringList{ "|CurrentVersion=", "|JavaHome=$T/J" } << "-" << QStringList{ "J\\bin\\java" }
            << "none" << "" << "$T/J\\bin\\java";
    QTest::newRow("version without home goes on")
            << QStringList{ "|CurrentVersion=1.8" } << "$T/jdk" << jdk << "none" << "" << "$T/jdk/bin/java";
    // An empty JavaHome forms no candidate, so the search falls through to PATH, whose java is
    // reported by the bare name "java".
    QTest::newRow("version with empty home goes on")
            << QStringList{ "|CurrentVersion=1.8", "1.8|JavaHome=" } << "-" << QStringList() << "0" << ""
            << "java";
    QTest::newRow("version without home, nothing else")
            << QStringList{ "|CurrentVersion=1.8" } << "-" << QStringList() << "none" << "" << "-";
    QTest::newRow("JAVA_HOME") << QStringList() << "$T/jdk" << jdk << "0" << "" << "$T/jdk/bin/java";
    // A folder at bin/java also counts as found.
    QTest::newRow("JAVA_HOME with a folder named java")
            << QStringList() << "$T/jdk" << QStringList{ "jdk/bin/java/" } << "none" << "" << "$T/jdk/bin/java";
    // The home is joined as written, so a trailing separator gives a doubled one.
    QTest::newRow("JAVA_HOME with a separator at its end")
            << QStringList() << "$T/jdk/" << jdk << "none" << "" << "$T/jdk//bin/java";
    // A relative JAVA_HOME is reported as given, not made absolute.
    QTest::newRow("relative JAVA_HOME") << QStringList() << "jdk" << jdk << "none" << "" << "jdk/bin/java";
    QTest::newRow("non-ASCII JAVA_HOME")
            << QStringList() << QString::fromUtf8("$T/jdk-ünï☺") << QStringList{ QString::fromUtf8("jdk-ünï☺/bin/java") }
            << "none" << "" << QString::fromUtf8("$T/jdk-ünï☺/bin/java");
    QTest::newRow("JAVA_HOME without java goes on")
            << QStringList() << "$T/empty" << QStringList{ "empty/bin/" } << "0" << "" << "java";
    QTest::newRow("JAVA_HOME with java.exe only")
            << QStringList() << "$T/jdk" << QStringList{ "jdk/bin/java.exe" } << "none" << ".exe"
            << "$T/jdk/bin/java";
    // Without the suffix only bin/java counts; PATH holds no java either, so nothing is found.
    QTest::newRow("java.exe does not count without the suffix")
            << QStringList() << "$T/jdk" << QStringList{ "jdk/bin/java.exe" } << "none" << "" << "-";
    QTest::newRow("java on PATH") << QStringList() << "-" << QStringList() << "0" << "" << "java";
    // A java on PATH counts only when it exits 0; exit code 1 or a crash leaves nothing found.
    QTest::newRow("java on PATH exits 1") << QStringList() << "-" << QStringList() << "1" << "" << "-";
    QTest::newRow("java on PATH crashes") << QStringList() << "-" << QStringList() << "crash" << "" << "-";
}

void TestRuntimeSearch::search()
{
    QFETCH(QStringList, registry);
    QFETCH(QString, javaHome);
    QFETCH(QStringList, entries);
    QFETCH(QString, pathJava);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);

    const QString scratch = m_scratch->path();
    FakeRegistrySources sources;
    sources.suffix = suffix;
    for (const QString &entry : registry) {
        // Splits at the first '=', so a value may itself contain '='.
        const qsizetype equals = entry.indexOf('=');
        // "$T" is replaced only in values, never in keys.
        sources.values.insert(entry.left(equals), entry.mid(equals + 1).replace("$T", scratch));
    }
    for (const QString &entry : entries) {
        // A trailing '/' marks a folder made with mkpath; anything else becomes a file with the
        // text "runtime".
        if (entry.endsWith('/'))
            QVERIFY(QDir(scratch).mkpath(entry));
        else
            QVERIFY(writeFile(m_scratch->filePath(entry), "runtime"));
    }
    javaHome.replace("$T", scratch);
    expected.replace("$T", scratch);

    // "-" leaves JAVA_HOME unset, which differs from setting it empty.
    ScopedEnv home("JAVA_HOME", javaHome == "-" ? std::nullopt : std::optional<QString>(javaHome));
    ScopedEnv path("PATH", pathWithJava(pathJava));
    const std::optional<QString> found = searchJavaRuntime(sources);
    // value_or maps "nothing found" onto the row's "-".
    QCOMPARE(found.value_or("-"), expected);
}

// An empty JAVA_HOME still forms "/bin/java". The registry is empty, so that path is the first one
// checked.
void TestRuntimeSearch::emptyJavaHomeStillFormsACandidate()
{
    FakeRegistrySources sources;
    ScopedEnv home("JAVA_HOME", QString());
    ScopedEnv path("PATH", pathWithoutJava(m_scratch->path()));
    searchJavaRuntime(sources);
    QCOMPARE(sources.testedPaths.value(0), QStringLiteral("/bin/java"));
}

// A failed search leaves javaExecutable as it was; a successful one overwrites it with the found
// path.
void TestRuntimeSearch::launcherStoresOnlyWhatWasFound()
{
    ScopedEnv home("JAVA_HOME", std::nullopt);
    ScopedEnv path("PATH", pathWithoutJava(m_scratch->path()));
    Launcher launcher;
    launcher.javaExecutable = "kept";
    QVERIFY(!launcher.findJavaRuntime());
    QCOMPARE(launcher.javaExecutable, QStringLiteral("kept"));

    QVERIFY(writeFile(m_scratch->filePath("jdk/bin/java"), "runtime"));
    // Stacked over the first ScopedEnv; the two restore in reverse order when the test ends.
    ScopedEnv found("JAVA_HOME", m_scratch->filePath("jdk"));
    QVERIFY(launcher.findJavaRuntime());
    QCOMPARE(launcher.javaExecutable, m_scratch->filePath("jdk") + "/bin/java");
}

void TestRuntimeSearch::everyCallSearchesAnew()
{
    const QString bin = m_scratch->filePath("path-bin");
    // The probe stands in for java on PATH and appends one record per run to the file named by
    // CHILDPROBE_RECORD.
    QVERIFY(installChildProbe(bin + "/java"));
    ScopedEnv home("JAVA_HOME", std::nullopt);
    ScopedEnv path("PATH", pathWithoutJava(m_scratch->path(), { bin }));
    ScopedEnv recordTo("CHILDPROBE_RECORD", m_scratch->filePath("record"));

    FakeRegistrySources sources;
    QCOMPARE(searchJavaRuntime(sources).value_or("-"), QStringLiteral("java"));
    QCOMPARE(searchJavaRuntime(sources).value_or("-"), QStringLiteral("java"));
    const QList<QStringList> runs = probeRecords(m_scratch->filePath("record"));
    // Two searches ran java twice, so no result is cached between calls. Each run after the
    // record's first element was just "-version".
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(1).mid(1), QStringList{ "-version" });

    // Found in the registry now: no java is run.
    const QString jdk17 = m_scratch->filePath("jdk17");
    QVERIFY(writeFile(jdk17 + "\\bin\\java", "runtime"));
    // Registry values added between calls are seen by the next search.
    sources.values.insert("|CurrentVersion", "17");
    sources.values.insert("17|JavaHome", jdk17);
    QCOMPARE(searchJavaRuntime(sources).value_or("-"), jdk17 + "\\bin\\java");
    // Still two runs: a registry hit is returned without running java.
    QCOMPARE(probeRecords(m_scratch->filePath("record")).size(), 2);
}

QTEST_GUILESS_MAIN(TestRuntimeSearch)
#include "tst_runtimesearch.moc"
