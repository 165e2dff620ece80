#ifndef THREADPOOLWAITWATCH_H
#define THREADPOOLWAITWATCH_H

#include <QString>

// Watches the thread-pool waits through which QtCore learns that a child
// process has ended (QProcess's end notifier). QtCore's calls of
// CreateThreadpoolWait, SetThreadpoolWait, WaitForThreadpoolWaitCallbacks and
// CloseThreadpoolWait go through the watch, which passes them on unchanged
// and sees every callback before QtCore does.
//
// A callback that starts after its wait was cancelled (set to no handle, its
// callbacks waited for) or closed is late. Windows never runs one; Wine 8 can,
// and QtCore would then write into an object it has freed. The watch counts
// such a callback and does not pass it on.
namespace ThreadPoolWaitWatch {

// Routes the loaded QtCore's calls through the watch; once per process.
// False when QtCore does not import these functions.
bool install();

// Late callbacks since install().
int lateCallbacks();

// While one lives, Wine's wait thread, which waits on the handles of the
// thread pool's waits, is held still each time QtCore arms a wait: once it
// has taken up the new handle, until the waiting thread has cancelled that
// wait, or until a moment after the handle was signalled. A busy machine may
// keep that thread off the processor for as long; the hold makes it certain,
// so that a waiter who cancels the wait once it has seen the handle signalled
// itself meets a late callback with every child under Wine, where it would
// otherwise meet one now and then.
//
// The hold must be in place before the child ends: the children wait for
// the gate, a named event that is set once it is (or could not be) in place.
class WaitThreadHold
{
public:
    WaitThreadHold();
    ~WaitThreadHold();
    WaitThreadHold(const WaitThreadHold &) = delete;
    WaitThreadHold &operator=(const WaitThreadHold &) = delete;

    QString gateName() const { return m_gateName; }

    // How many armed waits were held.
    int holds() const;

private:
    QString m_gateName;
};

} // namespace ThreadPoolWaitWatch

#endif // THREADPOOLWAITWATCH_H
