/*
 * Checks splitCommandLine, which turns the runtime installer's command line into program and
 * arguments. split_data gives one input line and the expected word list per row, and split
 * compares the two. The rows fix these rules: white space separates words, including several
 * Unicode spaces but not U+0085. Quotes group text and are removed, and words that come out empty
 * are dropped. Backslashes and shell characters are ordinary text.
 */
#include "commandline.h"

#include <QTest>

// Splitting the runtime installer's command line into program and arguments.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void TestCommandLine::split_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only white space") << " \t\r\n " << QStringList();
    // A pair of quotes opens and closes quoting around nothing, and the empty word it leaves is
    // dropped rather than returned.
    QTest::newRow("two double quotes alone") << "\"\"" << QStringList();
    QTest::newRow("blank and quote pairs") << " \"\" \"\"  " << QStringList();
    QTest::newRow("program and option") << "setup.exe /s" << QStringList{ "setup.exe", "/s" };
    QTest::newRow("runs of blanks") << "  a   b  " << QStringList{ "a", "b" };
    QTest::newRow("quoted path with blanks and an option")
            << "\"C:/Program Files/Java Setup.exe\" /s" << QStringList{ "C:/Program Files/Java Setup.exe", "/s" };
    QTest::newRow("quotes inside a word") << "a\"b c\"d" << QStringList{ "ab cd" };
    QTest::newRow("empty quotes give no empty argument") << "prog \"\"" << QStringList{ "prog" };
    // Outside quotes, a quote opens quoting and the next quote closes it, so "a""b" joins into ab
    // and the blank still splits.
    QTest::newRow("two quotes in a row change nothing") << "a\"\"b c" << QStringList{ "ab", "c" };
    // Inside quotes, a doubled quote gives one literal quote and ends quoting. Here quote 1 opens,
    // quotes 2–3 give " and close, x follows, quote 4 opens, and quotes 5–6 give " and close,
    // which makes "x".
    QTest::newRow("three quotes give one") << "\"\"\"x\"\"\"" << QStringList{ "\"x\"" };
    // Quote 1 opens, and quotes 2–3 give " and close quoting. Quote 4 then opens quoting again, so
    // the blank before y stays inside the one word.
    QTest::newRow("four quotes switch quoting on") << "\"\"\"\"x y" << QStringList{ "\"x y" };
    QTest::newRow("open quote runs to the end") << "prog \"a b" << QStringList{ "prog", "a b" };
    // The backslash stays in the word and does not escape the quote after it, so that quote opens
    // quoting and the blank before c is kept.
    QTest::newRow("backslash is ordinary") << "a\\\"b c\"" << QStringList{ "a\\b c" };
    QTest::newRow("trailing backslash") << "C:\\dir\\ x" << QStringList{ "C:\\dir\\", "x" };
    QTest::newRow("tab separates") << "a\tb" << QStringList{ "a", "b" };
    QTest::newRow("line feed separates") << "a\nb" << QStringList{ "a", "b" };
    QTest::newRow("vertical tab and form feed separate") << "a\vb\fc" << QStringList{ "a", "b", "c" };
    QTest::newRow("no-break space separates") << QString::fromUtf8("a\u00a0b") << QStringList{ "a", "b" };
    QTest::newRow("ideographic space separates") << QString::fromUtf8("a\u3000b") << QStringList{ "a", "b" };
    QTest::newRow("line and paragraph separators")
            << QString::fromUtf8("a\u2028b\u2029c") << QStringList{ "a", "b", "c" };
    // U+0085 must stay inside the word even though other Unicode separators split.
    QTest::newRow("next line is no separator")
            << QString::fromUtf8("a\u0085b") << QStringList{ QString::fromUtf8("a\u0085b") };
    QTest::newRow("quoted white space kept") << "\"a\tb\u00a0c\"" << QStringList{ "a\tb\u00a0c" };
    // No shell runs here: splitting is by white space alone, so each symbol stays as text in its
    // own word.
    QTest::newRow("shell characters are text")
            << "setup; rm -rf x | $(id) `id` &" << QStringList{ "setup;", "rm", "-rf", "x", "|", "$(id)", "`id`", "&" };
}

void TestCommandLine::split()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    QCOMPARE(splitCommandLine(line), words);
}

// The test needs no application object, so splitCommandLine must work without one.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
