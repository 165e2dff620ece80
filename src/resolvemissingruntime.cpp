#include "resolvemissingruntime.h"

#include "launcher.h"
#include "resolvedialog.h"

#include <QFileDialog>
#include <QMessageBox>

ResolveOutcome resolveMissingRuntime(Launcher &launcher)
{
    // A new dialog every time, so it always opens with the first way checked.
    ResolveDialog dialog;
    if (launcher.runtimeInstaller.isEmpty())
        dialog.ui.providedRadioButton->setEnabled(false);
    if (dialog.exec() != QDialog::Accepted)
        return EndRun();

    switch (dialog.choice()) {
    case 0:
        // Cancelling gives an empty name, whose start then fails.
        return StartInstaller{ QFileDialog::getOpenFileName(
                nullptr, QStringLiteral("Please select the 'java' executable program.")) };
    case 1:
        if (launcher.installProvidedRuntime()) {
            QMessageBox::critical(nullptr, QStringLiteral("Error"),
                                  QStringLiteral("The provided Java Runtime Environment could not be installed."),
                                  QMessageBox::Ok, QMessageBox::NoButton);
            return EndRun();
        }
        return SearchAgain();
    default:
        launcher.openDownloadPage();
        return SearchAgain();
    }
}
