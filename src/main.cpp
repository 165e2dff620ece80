#include "launcher.h"
#include "mainloop.h"
#include "resolvemissingruntime.h"
#include "translation.h"

#include <QApplication>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTranslator translator;
    // Without a translation file the dialog shows its English texts.
    (void)translator.load(translationFileName(QLocale::system()));
    app.installTranslator(&translator);
    Launcher launcher;
    return runMainLoop(launcher, resolveMissingRuntime);
}
