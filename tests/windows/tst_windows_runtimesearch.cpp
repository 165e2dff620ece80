/*
 * Checks searchJavaRuntime against the registry below HKEY_LOCAL_MACHINE\SOFTWARE\JavaSoft, read
 * in both the 64-bit and the 32-bit view, together with JAVA_HOME and PATH. Each data row writes
 * registry values and puts recorder programs as java.exe under a temporary folder. It then sets
 * JAVA_HOME and PATH and compares the search's result with the row's expectation once "$T" and
 * "$JAVA_HOME" are replaced. initTestCase refuses to run over a registered runtime and notes the
 * views where JavaSoft was missing. cleanup deletes the runtime key after each row, and
 * cleanupTestCase removes JavaSoft only where the tests created it.
 */
#include "runtimesearch.h"
#include "testsupport.h"
#include "windowstestsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <windows.h>

using namespace WindowsTestSupport;
using TestSupport::ScopedEnv;

namespace {

const wchar_t javaSoftKey[] = L"SOFTWARE\\JavaSoft";
// The runtime key is a direct child of javaSoftKey, which deleteRuntimeKey relies on when it
// deletes it by its last name alone.
const wchar_t runtimeKey[] = L"SOFTWARE\\JavaSoft\\Java Runtime Environment";

// wchar_t has 16 bits on Windows, so the QString's UTF-16 buffer is passed as it is. The pointer
// is only good while text lives unchanged, so callers use it within the one call.
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// The registry's two views: what 64-bit and what 32-bit installers write.
const REGSAM views[] = { KEY_WOW64_64KEY, KEY_WOW64_32KEY };

// One value below the runtime key; the subkey is written as the registry
// writes it, with "\".
struct RegistryValue
{
    // Empty means the value sits on the runtime key itself.
    QString subkey;
    QString name;
    QString data;
    // A REG_DWORD is parsed from the text as a number; any other type is stored as the text.
    DWORD type = REG_SZ;
    REGSAM view = KEY_WOW64_64KEY;
};
using RegistryValues = QList<RegistryValue>;

// A key that cannot be opened for reading counts as missing, the same as one that is absent.
bool keyExists(const wchar_t *path, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// RegCreateKeyExW opens the key in the value's view, or creates it and every missing key above it,
// JavaSoft included.
bool writeValue(const RegistryValue &value)
{
    QString path = QString::fromWCharArray(runtimeKey);
    if (!value.subkey.isEmpty())
        path += QLatin1Char('\\') + value.subkey;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, nullptr, 0, KEY_SET_VALUE | value.view,
                        nullptr, &key, nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status;
    if (value.type == REG_DWORD) {
        // Text that is not a number gives 0.
        const DWORD number = value.data.toULong();
        status = RegSetValueExW(key, wide(value.name), 0, REG_DWORD,
                                reinterpret_cast<const BYTE *>(&number), sizeof number);
    } else {
        status = RegSetValueExW(key, wide(value.name), 0, value.type,
                                reinterpret_cast<const BYTE *>(value.data.utf16()),
                                DWORD((value.data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Every key and value below a key, to see that the search wrote nothing.
void listKey(REGSAM view, const QString &path, QStringList &lines)
{
    // A key that cannot be opened adds no line, so a missing JavaSoft key lists as nothing in that
    // view.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return;
    // Key lines start with the view, so the same path in the two views gives two different lines.
    lines.append(QString::number(view) + QLatin1Char(':') + path);
    // name can hold the longest value name the registry allows, 16383 characters, plus the null.
    wchar_t name[16384];
    BYTE data[65536];
    for (DWORD i = 0;; ++i) {
        // Both sizes are reset each turn because RegEnumValueW overwrites them with the lengths it
        // used.
        DWORD nameSize = DWORD(std::size(name));
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        lines.append(path + QLatin1Char('|') + QString::fromWCharArray(name, nameSize) + '|'
                     + QString::number(type) + '|'
                     + QByteArray(reinterpret_cast<const char *>(data), dataSize).toHex());
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = DWORD(std::size(name));
        if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS) {
            break;
        }
        // Subkeys are listed depth first, after the key's own values and in enumeration order. Two
        // listings of an unchanged tree are therefore equal.
        listKey(view, path + QLatin1Char('\\') + QString::fromWCharArray(name, nameSize), lines);
    }
    RegCloseKey(key);
}

QStringList javaSoftContent()
{
    QStringList lines;
    for (const REGSAM view : views)
        listKey(view, QString::fromWCharArray(javaSoftKey), lines);
    return lines;
}

void deleteRuntimeKey(REGSAM view)
{
    // RegDeleteTreeW has no view flag: the view comes with the parent key.
    HKEY javaSoft = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, javaSoftKey, 0, KEY_ALL_ACCESS | view, &javaSoft)
        != ERROR_SUCCESS) {
        return;
    }
    // Deletes the runtime key with all its subkeys and values, but keeps JavaSoft so that
    // cleanupTestCase can decide about it.
    RegDeleteTreeW(javaSoft, L"Java Runtime Environment");
    RegCloseKey(javaSoft);
}

} // namespace

// Lets a list of RegistryValue travel as one column of a QTest data row.
Q_DECLARE_METATYPE(RegistryValues)

// The search on Windows, against the real registry, environment, file
// system and program search.
class TestWindowsRuntimeSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void search_data();
    void search();

private:
    // The views in which JavaSoft did not exist before the tests, and so the only views where it
    // is deleted at the end.
    QList<REGSAM> m_javaSoftMadeIn;
};

void TestWindowsRuntimeSearch::initTestCase()
{
    for (const REGSAM view : views) {
        // QSKIP in initTestCase skips every test of the class, so nothing below runs or cleans up.
        if (keyExists(runtimeKey, view))
            QSKIP("A Java runtime is registered on this machine; the test would overwrite it.");
        if (!keyExists(javaSoftKey, view))
            m_javaSoftMadeIn.append(view);
    }
}

void TestWindowsRuntimeSearch::cleanup()
{
    for (const REGSAM view : views)
        deleteRuntimeKey(view);
}

void TestWindowsRuntimeSearch::cleanupTestCase()
{
    // RegDeleteKeyExW removes a key only when it has no subkeys; cleanup has already deleted the
    // runtime key below it.
    for (const REGSAM view : m_javaSoftMadeIn)
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, javaSoftKey, view, 0);
}

void TestWindowsRuntimeSearch::search_data()
{
    QTest::addColumn<RegistryValues>("registry");
    // The runtimes that are there: "bin\java.exe" is made below each of
    // these folders, named below the scratch folder "$T".
    QTest::addColumn<QStringList>("runtimes");
    // JAVA_HOME: unset (""), a folder whose bin holds "java.exe", or a folder
    // without it ("empty").
    QTest::addColumn<QString>("javaHome");
    // A java.exe on the search path that exits with this code; "" for none.
    QTest::addColumn<QString>("javaOnPath");
    // "$JAVA_HOME" stands for the value of JAVA_HOME; null: nothing found.
    QTest::addColumn<QString>("expected");

    // The result expected when the search falls back to JAVA_HOME; search() replaces "$JAVA_HOME"
    // with the home folder.
    const QString home = QStringLiteral("$JAVA_HOME/bin/java");
    const QStringList none;
    // A CurrentVersion value on the runtime key itself, in the 64-bit view unless in32 moves it.
    const auto version = [](const QString &text, DWORD type = REG_SZ) {
        return RegistryValue{ QString(), QStringLiteral("CurrentVersion"), text, type };
    };
    // A JavaHome value in the key named after a version.
    const auto javaHome = [](const QString &subkey, const QString &text, DWORD type = REG_SZ) {
        return RegistryValue{ subkey, QStringLiteral("JavaHome"), text, type };
    };
    // The same values as a 32-bit installer writes them.
    const auto in32 = [](RegistryValues values) {
        for (RegistryValue &value : values)
            value.view = KEY_WOW64_32KEY;
        return values;
    };

    QTest::newRow("version and its home")
            << RegistryValues{ version("1.8"), javaHome("1.8", "$T\\Java\\jre1.8") }
            << QStringList{ "Java\\jre1.8" } << "java.exe" << "0" << "$T\\Java\\jre1.8\\bin\\java";
    QTest::newRow("home beyond ASCII")
            << RegistryValues{ version("1.8.0_301"), javaHome("1.8.0_301", "$T\\Jävä 日本") }
            << QStringList{ "Jävä 日本" } << "" << "" << "$T\\Jävä 日本\\bin\\java";
    QTest::newRow("1.10 is a version like others")
            << RegistryValues{ version("1.10"), javaHome("1.10", "$T\\ten") } << QStringList{ "ten" }
            << "" << "" << "$T\\ten\\bin\\java";
    QTest::newRow("numeric version")
            << RegistryValues{ version("8", REG_DWORD), javaHome("8", "$T\\8") } << QStringList{ "8" }
            << "" << "" << "$T\\8\\bin\\java";
    // Expanded, the home would name "$T\C:\Program Files\Java", which cannot
    // exist.
    QTest::newRow("home kept unexpanded")
            << RegistryValues{ version("1.8"), javaHome("1.8", "$T\\%ProgramFiles%\\Java", REG_EXPAND_SZ) }
            << QStringList{ "%ProgramFiles%\\Java" } << "" << "" << "$T\\%ProgramFiles%\\Java\\bin\\java";
    QTest::newRow("empty version names the key itself")
            << RegistryValues{ version(""), javaHome("", "$T\\here") } << QStringList{ "here" } << ""
            << "" << "$T\\here\\bin\\java";
    QTest::newRow("slash in the version names a nested key")
            << RegistryValues{ version("1.8/x64"), javaHome("1.8\\x64", "$T\\x64") }
            << QStringList{ "x64" } << "" << "" << "$T\\x64\\bin\\java";
    QTest::newRow("backslash in the version stays in a key's name")
            << RegistryValues{ version("1.8\\x64"), javaHome("1.8/x64", "$T\\one") }
            << QStringList{ "one" } << "" << "" << "$T\\one\\bin\\java";

    QTest::newRow("only the 32-bit view")
            << in32({ version("1.8"), javaHome("1.8", "$T\\Java32\\jre1.8") })
            << QStringList{ "Java32\\jre1.8" } << "java.exe" << "0" << "$T\\Java32\\jre1.8\\bin\\java";
    // Version 17 names a home that the row never installs, so the 64-bit view yields nothing and
    // the 32-bit runtime is found.
    QTest::newRow("64-bit view names nothing, 32-bit view holds a runtime")
            << RegistryValues{ version("17"), javaHome("17", "$T\\Gone\\jdk17") }
                       + in32({ version("1.8"), javaHome("1.8", "$T\\Java32\\jre1.8") })
            << QStringList{ "Java32\\jre1.8" } << "java.exe" << "0" << "$T\\Java32\\jre1.8\\bin\\java";
    QTest::newRow("both hold one: the 64-bit one wins")
            << RegistryValues{ version("17"), javaHome("17", "$T\\Java\\jdk17") }
                       + in32({ version("1.8"), javaHome("1.8", "$T\\Java32\\jre1.8") })
            << QStringList{ "Java\\jdk17", "Java32\\jre1.8" } << "" << "" << "$T\\Java\\jdk17\\bin\\java";
    // The 1.1 home is installed, yet the search moves on to the 32-bit view.
    QTest::newRow("1.1 in the 64-bit view, a runtime in the 32-bit view")
            << RegistryValues{ version("1.1"), javaHome("1.1", "$T\\old") }
                       + in32({ version("1.8"), javaHome("1.8", "$T\\Java32\\jre1.8") })
            << QStringList{ "old", "Java32\\jre1.8" } << "" << "" << "$T\\Java32\\jre1.8\\bin\\java";
    // With the only registered home missing, the search ends at JAVA_HOME, whose bin holds
    // java.exe.
    QTest::newRow("32-bit home left behind by an uninstall")
            << in32({ version("1.8"), javaHome("1.8", "$T\\Gone\\jre8") }) << none << "java.exe" << ""
            << home;

    QTest::newRow("1.1 is passed over")
            << RegistryValues{ version("1.1"), javaHome("1.1", "$T\\old") } << QStringList{ "old" }
            << "java.exe" << "" << home;
    QTest::newRow("home left behind by an uninstall")
            << RegistryValues{ version("1.8"), javaHome("1.8", "$T\\Gone\\jre8") } << none << "java.exe"
            << "" << home;
    QTest::newRow("version without its subkey")
            << RegistryValues{ version("9") } << none << "java.exe" << "" << home;
    QTest::newRow("subkey without JavaHome")
            << RegistryValues{ version("9"), RegistryValue{ "9", "RuntimeLib", "C:\\x.dll" } } << none
            << "java.exe" << "" << home;
    QTest::newRow("empty home") << RegistryValues{ version("9"), javaHome("9", "") } << none
                                << "java.exe" << "" << home;
    // The runtime below "9" is installed, but without CurrentVersion nothing leads to it.
    QTest::newRow("no CurrentVersion")
            << RegistryValues{ javaHome("9", "$T\\9") } << QStringList{ "9" } << "java.exe" << "" << home;
    QTest::newRow("no key") << RegistryValues{} << none << "java.exe" << "" << home;

    // Here "java" alone is expected: the bare name, found on PATH, whose recorder exits with code
    // 0.
    QTest::newRow("java on the search path") << RegistryValues{} << none << "" << "0" << "java";
    QTest::newRow("JAVA_HOME without java.exe") << RegistryValues{} << none << "empty" << "0" << "java";
    // The java on PATH exits with 1 and is not taken, so nothing is found.
    QTest::newRow("java fails") << RegistryValues{} << none << "empty" << "1" << QString();
    QTest::newRow("nothing anywhere") << RegistryValues{} << none << "" << "" << QString();
}

void TestWindowsRuntimeSearch::search()
{
    QFETCH(RegistryValues, registry);
    QFETCH(QStringList, runtimes);
    QFETCH(QString, javaHome);
    QFETCH(QString, javaOnPath);
    QFETCH(QString, expected);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString scratchFolder = QDir::toNativeSeparators(scratch.path());
    for (RegistryValue value : registry) {
        // The scratch folder is put in with backslashes, so registered homes are real folders
        // written as Windows writes paths.
        value.data.replace("$T", scratchFolder);
        QVERIFY(writeValue(value));
    }
    for (const QString &runtime : runtimes)
        QVERIFY(installArgRecorder(scratchFolder + '\\' + runtime + "\\bin\\java.exe"));

    const QString homeFolder = scratchFolder + "\\jdk home";
    // bin is always made, so "empty" gives JAVA_HOME a real folder whose bin lacks java.exe.
    QVERIFY(QDir().mkpath(homeFolder + "\\bin"));
    if (javaHome == QLatin1String("java.exe"))
        QVERIFY(installArgRecorder(homeFolder + "\\bin\\java.exe"));
    // An empty javaHome leaves JAVA_HOME unset; any other value, "empty" included, points it at
    // homeFolder.
    ScopedEnv home("JAVA_HOME", javaHome.isEmpty() ? std::nullopt : std::optional(homeFolder));

    // No java on the search path but the one the row asks for.
    const QString pathFolder = scratchFolder + "\\on path";
    if (!javaOnPath.isEmpty())
        QVERIFY(installArgRecorder(pathFolder + "\\java.exe"));
    // pathFolder exists only when the row installs a java there, and the system folders hold no
    // java.exe.
    ScopedEnv path("PATH", pathFolder + ";C:\\windows\\system32;C:\\windows");
    // The exit code applies to every recorder the search starts. Rows that expect a registered
    // runtime set it to "0" or leave it empty.
    ScopedEnv exitCode("WINDOWS_ARGRECORDER_EXIT", javaOnPath);

    const QStringList registryBefore = javaSoftContent();
    const std::optional<QString> found = searchJavaRuntime(RuntimeSources());

    // A null expected means nothing may be found; an empty but non-null string would still demand
    // a result.
    QCOMPARE(found.has_value(), !expected.isNull());
    QCOMPARE(found.value_or(QString()), expected.replace("$JAVA_HOME", homeFolder).replace("$T", scratchFolder));
    // Reading writes nothing, and a missing key stays missing.
    QCOMPARE(javaSoftContent(), registryBefore);
    for (const REGSAM view : views) {
        const bool written = std::any_of(registry.cbegin(), registry.cend(),
                                         [view](const RegistryValue &value) { return value.view == view; });
        // The runtime key exists afterwards in a view exactly when the row wrote a value there, so
        // the search created no key itself.
        QCOMPARE(keyExists(runtimeKey, view), written);
    }
}

QTEST_GUILESS_MAIN(TestWindowsRuntimeSearch)

#include "tst_windows_runtimesearch.moc"
