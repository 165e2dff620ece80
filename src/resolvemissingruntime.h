#ifndef RESOLVEMISSINGRUNTIME_H
#define RESOLVEMISSINGRUNTIME_H

#include "mainloop.h"

class Launcher;

// Asks the user how to get a Java runtime and carries out the way chosen:
// a java picked by hand, the runtime shipped with the software, or the
// download page.
ResolveOutcome resolveMissingRuntime(Launcher &launcher);

#endif // RESOLVEMISSINGRUNTIME_H
