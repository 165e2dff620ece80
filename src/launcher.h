#ifndef LAUNCHER_H
#define LAUNCHER_H

#include <QString>

// The launcher's settings, read from launcher.ini in the working directory,
// and the Java executable that the search found.
class Launcher
{
public:
    Launcher();

    // Stores the runtime found in javaExecutable; false when none was found.
    bool findJavaRuntime();

    // These return true when the child failed: it did not start, crashed or
    // exited with a code other than 0.
    bool runInstaller();
    bool runInstaller(const QString &java);
    bool installProvidedRuntime();

    // Hands downloadAddress to the system's web handler and waits for the
    // hand-off, whose outcome nobody can judge.
    void openDownloadPage();

    QString javaExecutable;
    QString installerJar;
    QString runtimeInstaller;
    QString downloadAddress;

private:
    Q_DISABLE_COPY_MOVE(Launcher)
};

#endif // LAUNCHER_H
