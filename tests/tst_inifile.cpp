/*
 * Tests how a Launcher reads launcher.ini from its working directory and how iniValueText turns
 * one raw value into text. settingsIn makes the given folder the working directory, constructs a
 * Launcher and copies four of its fields, so the reading happens in the constructor. The tables
 * fix section precedence, line ends, comments, quoting, escapes, list and typed values, and
 * Latin-1 decoding. Further tests cover a missing file, a folder in its place, the size limit and
 * random bytes.
 */
#include "inifile.h"
#include "launcher.h"
#include "testsupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// launcher.ini as the Launcher reads it from its working directory.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void settingsFromFile_data();
    void settingsFromFile();
    void valueText_data();
    void valueText();
    void missingFileLeavesSettingsEmpty();
    void folderNamedLikeTheFileLeavesSettingsEmpty();
    void bigFile_data();
    void bigFile();
    void randomBytesAreSurvived();

private:
    struct Settings
    {
        // jre, jar, download and java hold runtimeInstaller, installerJar, downloadAddress and
        // javaExecutable, in that order.
        QString jre, jar, download, java;
    };
    Settings settingsIn(const QString &folder);
};

TestIniFile::Settings TestIniFile::settingsIn(const QString &folder)
{
    // The Launcher reads launcher.ini from the current directory, so the directory has to be
    // folder while it is constructed.
    ScopedWorkingDirectory cwd(folder);
    Launcher launcher;
    return { launcher.runtimeInstaller, launcher.installerJar, launcher.downloadAddress,
             launcher.javaExecutable };
}

void TestIniFile::settingsFromFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("jre");
    QTest::addColumn<QString>("jar");
    QTest::addColumn<QString>("download");

    QTest::newRow("top level") << QByteArray("jre=setup.exe\njar=inst.jar\ndownload=http://d/\n")
                               << "setup.exe" << "inst.jar" << "http://d/";
    // A [win32] value beats the top-level one, even when it is empty or the top-level line comes
    // later.
    QTest::newRow("win32 wins") << QByteArray("jar=top.jar\n[win32]\njar=win.jar\n")
                                << "" << "win.jar" << "";
    QTest::newRow("win32 empty value wins") << QByteArray("jre=setup.exe\n[win32]\njre=\n")
                                            << "" << "" << "";
    QTest::newRow("win32 before top level") << QByteArray("[win32]\njar=win.jar\n[General]\njar=top.jar\n")
                                            << "" << "win.jar" << "";
    // [General] names the top level in any letter case; any other section is ignored.
    QTest::newRow("General in any case") << QByteArray("[gEnErAl]\njar=g.jar\n") << "" << "g.jar" << "";
    QTest::newRow("other section ignored") << QByteArray("[other]\njar=o.jar\njre=x\n") << "" << "" << "";
    QTest::newRow("names in capitals") << QByteArray("JAR=a.jar\n[WIN32]\nJre=b\n") << "b" << "a.jar" << "";
    QTest::newRow("CRLF") << QByteArray("jar=a\r\njre=b\r\n") << "b" << "a" << "";
    // A lone CR ends a line just as LF or CRLF does.
    QTest::newRow("CR") << QByteArray("jar=a\rjre=b\r") << "b" << "a" << "";
    QTest::newRow("no final line end") << QByteArray("jar=a") << "" << "a" << "";
    // Blanks around names, values and section names are trimmed.
    QTest::newRow("blank lines and leading blanks")
            << QByteArray("\n\n \t \n   \tjar = a.jar \n\t[ win32 ]\n  jre\t=  b\n") << "b" << "a.jar" << "";
    // Outside quotes, a semicolon starts a comment anywhere on the line, while # is ordinary text.
    QTest::newRow("comments") << QByteArray("; jar=commented\njar=a.jar   ; note\n;jre=x\n")
                              << "" << "a.jar" << "";
    QTest::newRow("hash is ordinary") << QByteArray("#jar=x\njre=#y\n") << "#y" << "" << "";
    // A section header needs no closing bracket, and text after the bracket is ignored.
    QTest::newRow("section without bracket") << QByteArray("[win32\njar=w\n") << "" << "w" << "";
    QTest::newRow("text after bracket") << QByteArray("[win32] trailing\njar=w\n") << "" << "w" << "";
    // An empty or blank section name, or a bare bracket, starts a section that is not the top
    // level. The later jar line is therefore ignored and top.jar stays.
    QTest::newRow("empty section name is no top level") << QByteArray("jar=top.jar\n[]\njar=other.jar\n")
                                                        << "" << "top.jar" << "";
    QTest::newRow("blank section name is no top level") << QByteArray("jar=top.jar\n[ ]\njar=other.jar\n")
                                                        << "" << "top.jar" << "";
    QTest::newRow("bare bracket is no top level") << QByteArray("jar=top.jar\n[\njar=other.jar\n")
                                                  << "" << "top.jar" << "";
    // Going back to [win32] adds to the same section, so jar=a and jre=b both count.
    QTest::newRow("repeated section is one")
            << QByteArray("[win32]\njar=a\n[other]\njar=o\n[win32]\njre=b\n") << "b" << "a" << "";
    QTest::newRow("last occurrence counts") << QByteArray("jar=a\njar=b\n[win32]\njre=1\njre=2\n")
                                            << "2" << "b" << "";
    QTest::newRow("lines without equals passed over")
            << QByteArray("just words\njar=a\n=\n[win32]\nnonsense\n") << "" << "a" << "";
    // Only the first equals sign splits, so the ones in the address stay in the value.
    QTest::newRow("first equals splits name and value")
            << QByteArray("download = https://example.invalid/get?os=windows&arch=x64\n") << "" << ""
            << "https://example.invalid/get?os=windows&arch=x64";
    // The quoted name "jar=x" is a key other than jar, so y is ignored. The quoted value a=b keeps
    // its equals sign.
    QTest::newRow("equals in quotes does not split the name")
            << QByteArray("\"jar=x\"=y\njre=\"a=b\"\n") << "a=b" << "" << "";
    QTest::newRow("quoted semicolon and comma")
            << QByteArray("download=\"http://h/?a=1;b=2,3\"  ; mirror\n") << "" << "" << "http://h/?a=1;b=2,3";
    // An unquoted comma makes the value a list, which reads as empty text.
    QTest::newRow("comma makes a list") << QByteArray("download=http://h/?a,b\n") << "" << "" << "";
    // A quote left open at the line end carries the line break into the value.
    QTest::newRow("quotes span lines") << QByteArray("jar=\"a\nb\"\njre=c\n") << "c" << "a\nb" << "";
    QTest::newRow("backslash continues the line") << QByteArray("jar=a\\\nb\njre=c\n") << "c" << "ab" << "";
    QTest::newRow("continuation over CRLF") << QByteArray("jar=a\\\r\nb\r\n") << "" << "ab" << "";
    // \i and \S are unknown escapes, each dropped together with its character: C:\inst\Setup.jar
    // becomes C: plus nst plus etup.jar.
    QTest::newRow("Windows path, single backslashes") << QByteArray("jar=C:\\inst\\Setup.jar\n")
                                                     << "" << "C:nstetup.jar" << "";
    QTest::newRow("Windows path, doubled backslashes") << QByteArray("jar=C:\\\\inst\\\\Setup.jar\n")
                                                      << "" << "C:\\inst\\Setup.jar" << "";
    // Escaped quotes stay in the value, so the quoted program path with its blank reaches the
    // launcher intact.
    QTest::newRow("runtime installer with quoted path")
            << QByteArray("jre=\\\"runtime/Java Setup.exe\\\" /s\n") << "\"runtime/Java Setup.exe\" /s" << ""
            << "";
    // Each byte is one Latin-1 character: 0xE9 gives é and 0xFC gives ü.
    QTest::newRow("one byte is one Latin-1 character") << QByteArray("jar=caf\xe9/\xfc.jar\n")
                                                       << "" << QString::fromUtf8("café/ü.jar") << "";
    QTest::newRow("byte-order mark at the start skipped") << QByteArray("\xef\xbb\xbfjar = installer.jar\n")
                                                          << "" << "installer.jar" << "";
    // Away from the first byte, the mark is three Latin-1 characters. It makes the first line's
    // key something other than jre, and it stays in the jar value.
    QTest::newRow("byte-order mark elsewhere is three characters")
            << QByteArray("\n\xef\xbb\xbfjre=x\njar=\xef\xbb\xbf.jar\n") << ""
            << QString::fromLatin1("\xef\xbb\xbf.jar") << "";
    // The byte count 14 is given because the literal holds a NUL.
    QTest::newRow("NUL bytes are characters") << QByteArray("jar=a\0b\njre=c\n", 14)
                                              << "c" << QString::fromLatin1("a\0b", 3) << "";
    // An open quote or a trailing backslash at the end of the file keeps the text read so far.
    QTest::newRow("open quote at the end") << QByteArray("jre=x\njar=\"a b") << "x" << "a b" << "";
    QTest::newRow("backslash at the very end") << QByteArray("jre=x\njar=ab\\") << "x" << "ab" << "";
    QTest::newRow("empty file") << QByteArray() << "" << "" << "";
}

void TestIniFile::settingsFromFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, jre);
    QFETCH(QString, jar);
    QFETCH(QString, download);

    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("launcher.ini"), file));
    const Settings settings = settingsIn(folder.path());
    QCOMPARE(settings.jre, jre);
    QCOMPARE(settings.jar, jar);
    QCOMPARE(settings.download, download);
    QVERIFY(settings.java.isEmpty());
}

void TestIniFile::valueText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray("abc") << "abc";
    QTest::newRow("outer blanks dropped") << QByteArray(" \t a  b \t ") << "a  b";
    QTest::newRow("quotes keep blanks") << QByteArray(" \"  a b  \" ") << "  a b  ";
    // Blanks right after a closing quote are dropped, while those trailing after later text stay:
    // "a", then b, then two blanks gives ab followed by two blanks.
    QTest::newRow("blanks after closing quote dropped") << QByteArray("\"a\"  b  ") << "ab  ";
    QTest::newRow("quotes in the middle") << QByteArray("a\" , \"b") << "a , b";
    QTest::newRow("control escapes") << QByteArray("\\a\\b\\f\\n\\r\\t\\v") << "\a\b\f\n\r\t\v";
    QTest::newRow("character escapes") << QByteArray("\\\"\\?\\'\\\\") << "\"?'\\";
    // A hex escape takes every hex digit that follows: \x263a is U+263A, and the semicolon ends
    // it.
    QTest::newRow("hex escapes") << QByteArray("\\x41\\x263a;") << QString::fromUtf8("A☺;");
    QTest::newRow("hex escape without digits") << QByteArray("a\\xg") << "ag";
    // \101 is octal 65, which is A; \0 gives a NUL character.
    QTest::newRow("octal escapes") << QByteArray("\\101\\0") << QString::fromLatin1("A\0", 2);
    // Only unescaped blanks are trimmed, so the blank from \x20 survives.
    QTest::newRow("escaped trailing blank kept") << QByteArray("abc\\x20  ") << "abc ";
    QTest::newRow("other escapes dropped") << QByteArray("C:\\Program\\Java") << "C:rogramava";
    QTest::newRow("list") << QByteArray("a,b") << "";
    QTest::newRow("list of one quoted item and more") << QByteArray("\"a\",b") << "";
    QTest::newRow("quoted comma") << QByteArray("\"a,b\"") << "a,b";
    // An escaped comma loses both backslash and comma and does not make a list.
    QTest::newRow("escaped comma is no list") << QByteArray("a\\,b") << "ab";
    // A doubled at sign gives one; a single one is kept when no typed form follows.
    QTest::newRow("doubled at sign") << QByteArray("@@home") << "@home";
    QTest::newRow("plain at sign") << QByteArray("@home") << "@home";
    // Of the typed forms, only @ByteArray gives its contents as text; the others read as empty. A
    // typed form without its closing parenthesis stays plain text.
    QTest::newRow("byte array") << QByteArray("@ByteArray(setup.exe)") << "setup.exe";
    QTest::newRow("variant") << QByteArray("@Variant(\\0\\0\\0\\x7f)") << "";
    QTest::newRow("rect") << QByteArray("@Rect(1 2 3 4)") << "";
    QTest::newRow("invalid") << QByteArray("@Invalid()") << "";
    QTest::newRow("unclosed typed form is text") << QByteArray("@Size(1 2") << "@Size(1 2";
    QTest::newRow("empty") << QByteArray("   ") << "";
}

void TestIniFile::valueText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    QCOMPARE(iniValueText(raw), text);
}

void TestIniFile::missingFileLeavesSettingsEmpty()
{
    QTemporaryDir folder;
    const Settings settings = settingsIn(folder.path());
    QVERIFY(settings.jre.isEmpty() && settings.jar.isEmpty() && settings.download.isEmpty());
}

void TestIniFile::folderNamedLikeTheFileLeavesSettingsEmpty()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("launcher.ini"));
    const Settings settings = settingsIn(folder.path());
    QVERIFY(settings.jre.isEmpty() && settings.jar.isEmpty() && settings.download.isEmpty());
}

void TestIniFile::bigFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("jar");

    // A file of exactly MaximumFileSize bytes is read to the end, and one byte more yields no
    // settings at all, although the jar line sits last in both.
    QTest::newRow("at the size limit, read to its end") << IniFile::MaximumFileSize << "last.jar";
    QTest::newRow("one byte over the limit, no settings") << IniFile::MaximumFileSize + 1 << "";
}

void TestIniFile::bigFile()
{
    QFETCH(qsizetype, size);
    QFETCH(QString, jar);

    // Short keys, comments and quoted lines, the setting at the very end.
    const QByteArray block = "key=value ; comment\n[section]\n\"quoted\nvalue\"=x\n";
    const QByteArray last = "[win32]\njar=last.jar\n";
    QByteArray file;
    file.reserve(size);
    // Whole blocks are added while the block and the closing lines still fit within size.
    while (file.size() + block.size() + last.size() <= size)
        file += block;
    // The remaining gap is filled with line feeds, which make blank lines, so the file is exactly
    // size bytes with the [win32] jar line last.
    file += QByteArray(size - file.size() - last.size(), '\n') + last;
    QCOMPARE(file.size(), size);

    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("launcher.ini"), file));
    QCOMPARE(settingsIn(folder.path()).jar, jar);
}

void TestIniFile::randomBytesAreSurvived()
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    QByteArray file(5 << 20, Qt::Uninitialized);
    // fillRange counts 32-bit words; 5 << 20 bytes is a multiple of 4, so every byte is filled.
    random.fillRange(reinterpret_cast<quint32 *>(file.data()), file.size() / 4);

    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("launcher.ini"), file));
    // Whatever the noise opened, reading ends and the run goes on.
    settingsIn(folder.path());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
