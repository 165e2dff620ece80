/*
 * Checks ResolveDialog on its own: the object tree and layouts of its Ui_ResolveDialog form, its
 * untranslated texts, how it takes translations compiled on the fly with lrelease, its initial
 * size, the keys and buttons that end exec(), and how choice() maps the three radio buttons to 0,
 * 1 and 2. Every test builds its own dialogs; only m_scratch persists, holding the .ts and .qm
 * files that installTranslation rewrites on each call. A translator is installed before a dialog
 * is constructed and removed right after, so only that one dialog picks it up.
 */
#include "resolvedialog.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

using namespace TestSupport;

// The resolve dialog as the user meets it: its form, texts, size, keys and
// the choice it reports.
class TestResolveDialog : public QObject
{
    Q_OBJECT

private slots:
    void formTree();
    void layouts();
    void textsWithoutTranslation_data();
    void textsWithoutTranslation();
    void messageIsTwoParagraphsOfRichText();
    void translationReplacesExactKeysOnly();
    void initialSize_data();
    void initialSize();
    void keysAndButtonsEndTheDialog_data();
    void keysAndButtonsEndTheDialog();
    void choiceFollowsTheRadioButtons();
    void disabledSecondChoiceCannotBeChosen();
    void noneOfTheFirstTwoCheckedGivesTwo();

private:
    // A translation of the dialog's texts, compiled with lrelease.
    bool installTranslation(QTranslator &translator, const QList<std::pair<QByteArray, QByteArray>> &messages);
    // Shared by all tests; dialog.ts and dialog.qm in it are overwritten by each
    // installTranslation call.
    QTemporaryDir m_scratch;
};

bool TestResolveDialog::installTranslation(QTranslator &translator,
                                           const QList<std::pair<QByteArray, QByteArray>> &messages)
{
    // All messages go into one context named ResolveDialog, the context the dialog's texts are
    // looked up in.
    QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n"
                    "<context>\n<name>ResolveDialog</name>\n";
    for (const auto &[source, translation] : messages) {
        // Escaping keeps markup in a key, such as the rich-text message, as text inside the XML;
        // lrelease unescapes it back to the exact key.
        ts += "<message><source>" + QString::fromUtf8(source).toHtmlEscaped().toUtf8()
                + "</source><translation>" + QString::fromUtf8(translation).toHtmlEscaped().toUtf8()
                + "</translation></message>\n";
    }
    ts += "</context>\n</TS>\n";
    const QString tsFile = m_scratch.filePath("dialog.ts");
    const QString qmFile = m_scratch.filePath("dialog.qm");
    // Removing the old .qm first means a failed lrelease cannot leave the previous call's
    // translation behind to be loaded.
    QFile::remove(qmFile);
    if (!writeFile(tsFile, ts))
        return false;
    QProcess lrelease;
    lrelease.start(QStringLiteral(LRELEASE_PATH), { tsFile, "-qm", qmFile });
    // A timeout after 60000 ms, a nonzero exit or a .qm that will not load all return false, which
    // fails the caller's QVERIFY.
    if (!lrelease.waitForFinished(60000) || lrelease.exitCode() != 0 || !translator.load(qmFile))
        return false;
    // The caller owns the translator, and it must outlive its installation; callers remove it
    // after building the dialog.
    return QCoreApplication::installTranslator(&translator);
}

void TestResolveDialog::formTree()
{
    ResolveDialog dialog;
    const Ui_ResolveDialog &ui = dialog.ui;
    QCOMPARE(dialog.objectName(), QStringLiteral("ResolveDialog"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.parentWidget(), nullptr);

    // Each ui pointer must carry the object name given here; the findChild lookups in the other
    // tests depend on these names.
    const QList<std::pair<QObject *, QString>> named{
        { ui.vboxLayout, "vboxLayout" },         { ui.label_2, "label_2" },
        { ui.label, "label" },                   { ui.groupBox, "groupBox" },
        { ui.vboxLayout1, "vboxLayout1" },       { ui.manualRadioButton, "manualRadioButton" },
        { ui.providedRadioButton, "providedRadioButton" }, { ui.downloadRadioButton, "downloadRadioButton" },
        { ui.hboxLayout, "hboxLayout" },         { ui.okButton, "okButton" },
        { ui.quitButton, "quitButton" },
    };
    for (const auto &[object, name] : named)
        QCOMPARE(object->objectName(), name);

    // The casts only let one initializer list hold the different widget types.
    for (QWidget *child : { (QWidget *)ui.label_2, (QWidget *)ui.label, (QWidget *)ui.groupBox,
                            (QWidget *)ui.okButton, (QWidget *)ui.quitButton })
        QCOMPARE(child->parentWidget(), &dialog);
    // Sharing the group box as parent is what makes the three radio buttons auto-exclusive as one
    // group.
    for (QWidget *radio : { ui.manualRadioButton, ui.providedRadioButton, ui.downloadRadioButton })
        QCOMPARE(radio->parentWidget(), ui.groupBox);

    QVERIFY(ui.manualRadioButton->isChecked());
    QVERIFY(!ui.providedRadioButton->isChecked());
    QVERIFY(!ui.downloadRadioButton->isChecked());
    // The pictures come from the compiled-in resources.
    QCOMPARE(ui.label_2->pixmap().size(), QSize(48, 48));
    QVERIFY(ui.label_2->text().isEmpty());
    // The window icon exists at exactly one size, 32x32.
    QCOMPARE(dialog.windowIcon().availableSizes(), QList<QSize>{ QSize(32, 32) });

    // OK being the default button is what lets Return and Enter accept the dialog in
    // keysAndButtonsEndTheDialog.
    QVERIFY(ui.okButton->isDefault());
    QVERIFY(!ui.quitButton->isDefault());
    // QVERIFY2 names the widget that is disabled.
    for (QWidget *widget : dialog.findChildren<QWidget *>())
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
}

void TestResolveDialog::layouts()
{
    ResolveDialog dialog;
    const Ui_ResolveDialog &ui = dialog.ui;
    QCOMPARE(dialog.layout(), ui.vboxLayout);
    QCOMPARE(ui.groupBox->layout(), ui.vboxLayout1);

    // Top to bottom: picture, message, stretch, choices, stretch, buttons.
    QCOMPARE(ui.vboxLayout->count(), 6);
    QCOMPARE(ui.vboxLayout->itemAt(0)->widget(), ui.label_2);
    QCOMPARE(ui.vboxLayout->itemAt(1)->widget(), ui.label);
    QCOMPARE(ui.vboxLayout->itemAt(2)->spacerItem(), ui.spacerItem);
    QCOMPARE(ui.vboxLayout->itemAt(3)->widget(), ui.groupBox);
    QCOMPARE(ui.vboxLayout->itemAt(4)->spacerItem(), ui.spacerItem1);
    QCOMPARE(ui.vboxLayout->itemAt(5)->layout(), ui.hboxLayout);
    QCOMPARE(ui.vboxLayout1->count(), 3);
    QCOMPARE(ui.vboxLayout1->itemAt(0)->widget(), ui.manualRadioButton);
    QCOMPARE(ui.vboxLayout1->itemAt(1)->widget(), ui.providedRadioButton);
    QCOMPARE(ui.vboxLayout1->itemAt(2)->widget(), ui.downloadRadioButton);
    QCOMPARE(ui.hboxLayout->count(), 3);
    QCOMPARE(ui.hboxLayout->itemAt(0)->spacerItem(), ui.spacerItem2);
    QCOMPARE(ui.hboxLayout->itemAt(1)->widget(), ui.okButton);
    QCOMPARE(ui.hboxLayout->itemAt(2)->widget(), ui.quitButton);

    // Both vertical layouts have spacing 6 and margins of 8; the button row below keeps spacing 6
    // but has no margins of its own.
    for (QBoxLayout *layout : { (QBoxLayout *)ui.vboxLayout, (QBoxLayout *)ui.vboxLayout1 }) {
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->contentsMargins(), QMargins(8, 8, 8, 8));
    }
    QCOMPARE(ui.hboxLayout->spacing(), 6);
    QCOMPARE(ui.hboxLayout->contentsMargins(), QMargins());

    // The two vertical stretches hint 20x40 and expand only vertically.
    for (QSpacerItem *spacer : { ui.spacerItem, ui.spacerItem1 }) {
        QCOMPARE(spacer->sizeHint(), QSize(20, 40));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }
    // The button-row spacer expands only horizontally, which pushes OK and Quit to the right.
    QCOMPARE(ui.spacerItem2->sizeHint(), QSize(131, 31));
    QCOMPARE(ui.spacerItem2->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(ui.spacerItem2->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    // Extra room goes to the stretches: the buttons stay together at the
    // right edge, the choices between the two vertical stretches.
    dialog.resize(1200, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // right() + 1 is the first pixel after OK, and the 6 of spacing puts Quit's left edge there;
    // Quit's own right edge plus 1 plus the outer layout's 8-pixel margin is the dialog width,
    // since the button row has no margin.
    QCOMPARE(ui.okButton->geometry().right() + 1 + 6, ui.quitButton->geometry().left());
    QCOMPARE(ui.quitButton->geometry().right() + 1 + 8, dialog.width());
    // Both stretches grew past their 40-pixel hint and share the extra height equally.
    QVERIFY(ui.spacerItem->geometry().height() > 40);
    QCOMPARE(ui.spacerItem->geometry().height(), ui.spacerItem1->geometry().height());
}

void TestResolveDialog::textsWithoutTranslation_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");

    // Each row names a widget by object name; the dialog's own name selects its window title.
    QTest::newRow("title") << "ResolveDialog" << "Quorvel launcher";
    QTest::newRow("group") << "groupBox" << "You have the following installation choices:";
    QTest::newRow("manual") << "manualRadioButton"
                            << "manually specify the location of an existing Java runtime environment";
    QTest::newRow("provided") << "providedRadioButton"
                              << "automatically install the Java runtime environment provided with this software";
    QTest::newRow("download") << "downloadRadioButton"
                              << "download the latest version of the Sun Java runtime environment from the Internet.";
    QTest::newRow("ok") << "okButton" << "&OK";
    QTest::newRow("quit") << "quitButton" << "&Quit";
    // The picture label carries only a pixmap, so its text is empty.
    QTest::newRow("picture") << "label_2" << "";
}

void TestResolveDialog::textsWithoutTranslation()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);

    ResolveDialog dialog;
    // findChild searches only children, so the dialog itself is matched by name here.
    QObject *object = widget == dialog.objectName() ? &dialog : dialog.findChild<QObject *>(widget);
    QVERIFY(object);
    // The property to read: windowTitle for the dialog, title for the group box, text for anything
    // else.
    const char *property = object == &dialog ? "windowTitle" : object == dialog.ui.groupBox ? "title" : "text";
    QCOMPARE(object->property(property).toString(), text);
}

void TestResolveDialog::messageIsTwoParagraphsOfRichText()
{
    ResolveDialog dialog;
    const QString message = dialog.ui.label->text();
    // Character for character: the whole text is what translations are keyed by.
    QCOMPARE(message,
             QStringLiteral(
                     "<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body style=\" white-space: "
                     "pre-wrap; font-family:Sans Serif; font-weight:400; font-style:normal; "
                     "text-decoration:none;\"><p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
                     "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">The software that you want to "
                     "install requires a Java runtime environment.</p><p style=\" margin-top:0px; "
                     "margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
                     "text-indent:0px;\">No Java runtime environment could be found, but one can be "
                     "automatically installed for you.</p></body></html>"));
    // Rich text with AutoText format means the label renders the markup instead of showing the
    // tags.
    QVERIFY(Qt::mightBeRichText(message));
    QCOMPARE(dialog.ui.label->textFormat(), Qt::AutoText);
    QTextDocument document;
    document.setHtml(message);
    // The two paragraphs come out as two lines joined by a single newline.
    QCOMPARE(document.toPlainText(),
             QStringLiteral("The software that you want to install requires a Java runtime environment.\n"
                            "No Java runtime environment could be found, but one can be automatically "
                            "installed for you."));
}

void TestResolveDialog::translationReplacesExactKeysOnly()
{
    // The message key differs from the dialog's text in one character: a
    // missing full stop at the end of the first paragraph.
    QByteArray almostTheMessage = ResolveDialog().ui.label->text().toUtf8();
    // Dropping the full stop at the end of the first paragraph gives the one-character near miss.
    almostTheMessage.replace("environment.</p><p", "environment</p><p");

    QTranslator translator;
    QVERIFY(installTranslation(translator, { { "&OK", "&Weiter" },
                                             { "&Quit", "&Beenden" },
                                             { almostTheMessage, "<p>Nicht diese Nachricht</p>" } }));
    ResolveDialog dialog;
    // Texts are set while the dialog is being constructed, so removing the translator afterwards
    // leaves them translated.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(dialog.ui.okButton->text(), QStringLiteral("&Weiter"));
    QCOMPARE(dialog.ui.quitButton->text(), QStringLiteral("&Beenden"));
    // The near-miss key did not match, so the label keeps the untranslated message.
    QCOMPARE(dialog.ui.label->text(), ResolveDialog().ui.label->text());
    // The title has no entry in the translation and stays as it is.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quorvel launcher"));
}

void TestResolveDialog::initialSize_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("translation");
    QTest::addColumn<bool>("wider");
    QTest::addColumn<bool>("taller");

    // An empty source means no translation is installed at all.
    QTest::newRow("source texts fit") << QByteArray() << QByteArray() << false << false;
    QTest::newRow("long choice makes it wider")
            << QByteArray("download the latest version of the Sun Java runtime environment from the Internet.")
            << QByteArray(400, 'W') << true << false;
    QTest::newRow("long message makes it taller")
            << ResolveDialog().ui.label->text().toUtf8() << QByteArray("<p>Zeile</p>").repeated(40) << false
            << true;
}

void TestResolveDialog::initialSize()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, translation);
    QFETCH(bool, wider);
    QFETCH(bool, taller);

    QTranslator translator;
    // Guarded because a row without a source must not touch lrelease.
    if (!source.isEmpty())
        QVERIFY(installTranslation(translator, { { source, translation } }));
    ResolveDialog dialog;
    QCoreApplication::removeTranslator(&translator);

    const QSize hint = dialog.minimumSizeHint();
    QCOMPARE(hint.width() > 621, wider);
    QCOMPARE(hint.height() > 387, taller);
    // The size is the larger of 621x387 and the minimum size hint in each direction; for example,
    // a hint of 800x300 gives 800x387.
    QCOMPARE(dialog.size(), QSize(std::max(621, hint.width()), std::max(387, hint.height())));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Showing the window leaves that size as it was.
    QCOMPARE(dialog.size(), QSize(std::max(621, hint.width()), std::max(387, hint.height())));
}

void TestResolveDialog::keysAndButtonsEndTheDialog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");

    QTest::newRow("click OK") << "click okButton" << int(QDialog::Accepted);
    QTest::newRow("click Quit") << "click quitButton" << int(QDialog::Rejected);
    // Return and Enter accept through the default OK button; Alt+O and Alt+Q are the mnemonics
    // from "&OK" and "&Quit".
    QTest::newRow("Return") << "key Return" << int(QDialog::Accepted);
    QTest::newRow("Enter") << "key Enter" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "key Escape" << int(QDialog::Rejected);
    QTest::newRow("Alt+O") << "key Alt+O" << int(QDialog::Accepted);
    QTest::newRow("Alt+Q") << "key Alt+Q" << int(QDialog::Rejected);
    // A focused Quit button takes Return ahead of the default OK, so the dialog is rejected.
    QTest::newRow("Return on focused Quit") << "focus quitButton, key Return" << int(QDialog::Rejected);
    QTest::newRow("close window") << "close" << int(QDialog::Rejected);
}

void TestResolveDialog::keysAndButtonsEndTheDialog()
{
    QFETCH(QString, action);
    QFETCH(int, result);

    ResolveDialog dialog;
    // A zero timer runs the steps once exec() has shown the dialog and entered its event loop,
    // since exec() blocks until the dialog ends.
    QTimer::singleShot(0, &dialog, [&] {
        // Shortcuts only reach the active window.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Steps are separated by ", " and run in order.
        for (QString step : action.split(", ")) {
            if (step.startsWith("click "))
                QTest::mouseClick(dialog.findChild<QWidget *>(step.mid(6)), Qt::LeftButton);
            else if (step.startsWith("focus "))
                dialog.findChild<QWidget *>(step.mid(6))->setFocus();
            else if (step == "close")
                dialog.close();
            else
                QTest::keySequence(&dialog, QKeySequence(step.mid(4)));
        }
    });
    QCOMPARE(dialog.exec(), result);
    // Ended dialogs only hide: the form is still there to be read.
    QVERIFY(!dialog.isVisible());
    // None of the actions touches a radio button, so the first choice is still checked and
    // choice() gives 0.
    QCOMPARE(dialog.choice(), 0);
}

void TestResolveDialog::choiceFollowsTheRadioButtons()
{
    ResolveDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Each click checks one way and unchecks the one before it, so choice() follows the click:
    // provided gives 1, download gives 2, manual gives 0.
    QCOMPARE(dialog.choice(), 0);
    QTest::mouseClick(dialog.ui.providedRadioButton, Qt::LeftButton);
    QVERIFY(!dialog.ui.manualRadioButton->isChecked());
    QCOMPARE(dialog.choice(), 1);
    QTest::mouseClick(dialog.ui.downloadRadioButton, Qt::LeftButton);
    QVERIFY(!dialog.ui.providedRadioButton->isChecked());
    QCOMPARE(dialog.choice(), 2);
    QTest::mouseClick(dialog.ui.manualRadioButton, Qt::LeftButton);
    QVERIFY(!dialog.ui.downloadRadioButton->isChecked());
    QCOMPARE(dialog.choice(), 0);
}

void TestResolveDialog::disabledSecondChoiceCannotBeChosen()
{
    ResolveDialog dialog;
    // Disabled before the dialog is shown.
    dialog.ui.providedRadioButton->setEnabled(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A click on the disabled button changes nothing, so choice() stays 0.
    QTest::mouseClick(dialog.ui.providedRadioButton, Qt::LeftButton);
    QCOMPARE(dialog.choice(), 0);
    // Arrow keys move the check past the disabled choice.
    dialog.ui.manualRadioButton->setFocus();
    QTest::keyClick(dialog.ui.manualRadioButton, Qt::Key_Down);
    // Down from manual skips the disabled provided button and checks download, so choice() gives
    // 2.
    QCOMPARE(dialog.choice(), 2);
}

void TestResolveDialog::noneOfTheFirstTwoCheckedGivesTwo()
{
    ResolveDialog dialog;
    // Turning off auto-exclusive lets manual be unchecked, leaving no radio button checked.
    dialog.ui.manualRadioButton->setAutoExclusive(false);
    dialog.ui.manualRadioButton->setChecked(false);
    QVERIFY(!dialog.ui.downloadRadioButton->isChecked());
    // With all three unchecked choice() still gives 2, so 2 follows from neither of the first two
    // being checked, not from download being checked.
    QCOMPARE(dialog.choice(), 2);
}

QTEST_MAIN(TestResolveDialog)
#include "tst_resolvedialog.moc"
