/*
 * Runs the search, resolve and start cycle. A runtime that is found starts the installer directly.
 * Otherwise the resolve step says whether to search again, give up, or start the installer with a
 * java it supplies.
 */
#include "mainloop.h"

#include "launcher.h"

#include <QMessageBox>

void reportLaunchFailure()
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"),
                          QStringLiteral("The installer could not be launched."),
                          QMessageBox::Ok, QMessageBox::NoButton);
}

int runMainLoop(Launcher &launcher, const ResolveStep &resolveMissingRuntime)
{
    for (;;) {
        bool failed = false;
        if (launcher.findJavaRuntime()) {
            failed = launcher.runInstaller();
        } else {
            const ResolveOutcome outcome = resolveMissingRuntime(launcher);
            if (std::holds_alternative<SearchAgain>(outcome))
                continue;
            if (std::holds_alternative<EndRun>(outcome))
                return 1;
            // A failed start here ends the run with the error box; the loop does not return to the
            // dialog.
            failed = launcher.runInstaller(std::get<StartInstaller>(outcome).javaExecutable);
        }
        if (failed) {
            reportLaunchFailure();
            return 1;
        }
        return 0;
    }
}
