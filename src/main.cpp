#include "launcher.h"
#include "mainloop.h"
#include "platform.h"
#include "translation.h"

#include <QApplication>
#include <QTranslator>

namespace {

// Until the resolve dialog exists, a run without a runtime ends here.
ResolveOutcome endRunWithoutRuntime(Launcher &)
{
    return EndRun();
}

} // namespace

int main(int argc, char *argv[])
{
    Platform::ensureStandardChannels();
    QApplication app(argc, argv);
    QTranslator translator;
    // Without a translation file the dialog shows its English texts.
    (void)translator.load(translationFileName(QLocale::system()));
    app.installTranslator(&translator);
    Launcher launcher;
    return runMainLoop(launcher, endRunWithoutRuntime);
}
