// What QProcess does on Windows to learn of a child's end, without Qt: a
// thread-pool wait on the child's process handle, a wait of its own on the
// same handle, then cancelling the thread-pool wait and waiting for its
// callbacks before the callback's context is freed. Once
// SetThreadpoolWait(wait, NULL) and WaitForThreadpoolWaitCallbacks(wait, TRUE)
// have returned, Windows runs no callback of that wait any more. Wine 8 may:
// its wait thread, woken by the child's end, queues the callback without
// checking that the wait was cancelled meanwhile.
//
// Plain Win32, no Qt. It is built with the Windows tests but not run by them:
//   wine build-win/wine_threadpoolwait.exe [CHILDREN]
// prints how many callbacks came after their wait was closed and exits 1 if
// any did.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

struct Context
{
    volatile LONG closed = 0;
};

volatile LONG lateCallbacks = 0;

void CALLBACK childEnded(PTP_CALLBACK_INSTANCE, PVOID parameter, PTP_WAIT, TP_WAIT_RESULT)
{
    auto *context = static_cast<Context *>(parameter);
    if (InterlockedCompareExchange(&context->closed, 0, 0))
        InterlockedIncrement(&lateCallbacks);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc > 1 && std::wcscmp(argv[1], L"child") == 0)
        return 0;
    const int children = argc > 1 ? std::max(1, _wtoi(argv[1])) : 200;

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t commandLine[MAX_PATH + 16];
    std::swprintf(commandLine, MAX_PATH + 16, L"\"%ls\" child", self);

    // Contexts stay allocated, so that a late callback is counted, not a crash.
    std::vector<Context> contexts(static_cast<size_t>(children));
    for (Context &context : contexts) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child = {};
        if (!CreateProcessW(self, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &child)) {
            std::printf("cannot start a child: error %lu\n", GetLastError());
            return 2;
        }
        CloseHandle(child.hThread);

        PTP_WAIT wait = CreateThreadpoolWait(childEnded, &context, nullptr);
        SetThreadpoolWait(wait, child.hProcess, nullptr);
        WaitForSingleObject(child.hProcess, INFINITE);
        SetThreadpoolWait(wait, nullptr, nullptr);
        WaitForThreadpoolWaitCallbacks(wait, TRUE);
        InterlockedExchange(&context.closed, 1);
        CloseThreadpoolWait(wait);
        CloseHandle(child.hProcess);
    }
    Sleep(1000); // time for late callbacks to come

    std::printf("%d children: %ld callbacks came after their wait was closed\n", children,
                lateCallbacks);
    return lateCallbacks ? 1 : 0;
}
