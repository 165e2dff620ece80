#ifndef MAINLOOP_H
#define MAINLOOP_H

#include <QString>

#include <functional>
#include <variant>

class Launcher;

// What the step that deals with a missing runtime tells the main loop.
struct SearchAgain
{
};
struct StartInstaller
{
    QString javaExecutable; // may be empty; never stored in the Launcher
};
struct EndRun
{
};
using ResolveOutcome = std::variant<SearchAgain, StartInstaller, EndRun>;

using ResolveStep = std::function<ResolveOutcome(Launcher &)>;

// The error box for an installer that could not be started or failed.
void reportLaunchFailure();

// Searches, resolves and starts the installer until it has run or the run is
// given up. Returns the exit status: 0 when the installer exited with code 0,
// otherwise 1.
int runMainLoop(Launcher &launcher, const ResolveStep &resolveMissingRuntime);

#endif // MAINLOOP_H
