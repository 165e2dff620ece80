/*
 * Replaces Qt Core's imports of the four KERNEL32 thread-pool wait functions, so each callback
 * passes through a WatchedWait. Once a wait has been cancelled and waited for, or closed, its
 * callback is counted as late instead of reaching Qt's context. While a WaitThreadHold exists,
 * each arming of a watched wait suspends Wine's wait-queue threads until that wait is cancelled or
 * shortly after its handle is signalled. After each attempt at a hold, a named gate event is set.
 * install must run before the waits are created, because only waits created through the
 * replacement are watched.
 */
#include "threadpoolwaitwatch.h"

#include <QtGlobal>

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ThreadPoolWaitWatch {

namespace {

using CreateWaitFunction = PTP_WAIT(WINAPI *)(PTP_WAIT_CALLBACK, PVOID, PTP_CALLBACK_ENVIRON);
using SetWaitFunction = VOID(WINAPI *)(PTP_WAIT, HANDLE, PFILETIME);
using WaitForCallbacksFunction = VOID(WINAPI *)(PTP_WAIT, BOOL);
using CloseWaitFunction = VOID(WINAPI *)(PTP_WAIT);

// Filled by install with the imports' previous targets; the replacements and the probe call
// through them.
CreateWaitFunction realCreateWait = nullptr;
SetWaitFunction realSetWait = nullptr;
WaitForCallbacksFunction realWaitForCallbacks = nullptr;
CloseWaitFunction realCloseWait = nullptr;

// What the watch knows of one wait. Never freed: a late callback may still
// come for it.
struct WatchedWait
{
    // Qt's own callback and context; watchedCallback passes them on while the wait is not quiet.
    PTP_WAIT_CALLBACK callback = nullptr;
    void *context = nullptr;
    // Mirrors the last SetThreadpoolWait: true for a handle, false for null.
    std::atomic<bool> armed{ false };
    // From now on no callback may start.
    std::atomic<bool> quiet{ false };
};

// Guards only watchedWaits; the per-wait flags are atomics.
std::mutex mutex;
std::unordered_map<PTP_WAIT, WatchedWait *> watchedWaits;
// Callbacks that came for a quiet wait and were dropped.
std::atomic<int> late{ 0 };

// Wine's wait thread is held for one armed wait at a time. The children of
// a hold wait for its gate, so none can end before the hold is in place.
const DWORD holdAfterSignalMs = 100;
// Longest time a hold waits for its handle to be signalled.
const DWORD longestHoldMs = 30000;
const DWORD lateCallbackGraceMs = 1000;
const DWORD catchUpMs = 10000;
// True while a WaitThreadHold exists; only then does arming a wait start a hold.
std::atomic<bool> holding{ false };
// Counts holds that actually suspended threads.
std::atomic<int> holdCount{ 0 };
std::mutex holdMutex;
HANDLE releasingThread = nullptr; // guarded by holdMutex
// Named auto-reset event created by WaitThreadHold; set after every hold attempt, whether or not
// threads were held.
HANDLE gate = nullptr;
// Ends the release thread's pause after the signal early, once the held wait is cancelled.
const HANDLE waitCancelled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
const HANDLE lateCallbackCame = CreateEventW(nullptr, FALSE, FALSE, nullptr);
// Manual-reset and created signalled, so a wait armed on it fires at once.
const HANDLE alwaysSignalled = CreateEventW(nullptr, TRUE, TRUE, nullptr);

// The pointer is used after the lock is released; the entries are never freed.
WatchedWait *watched(PTP_WAIT wait)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = watchedWaits.find(wait);
    return found == watchedWaits.end() ? nullptr : found->second;
}

void CALLBACK watchedCallback(PTP_CALLBACK_INSTANCE instance, PVOID parameter, PTP_WAIT wait,
                              TP_WAIT_RESULT result)
{
    // The thread pool hands back the WatchedWait registered in place of Qt's context.
    auto *watchedWait = static_cast<WatchedWait *>(parameter);
    if (watchedWait->quiet.load()) {
        // Its context may be freed already.
        ++late;
        SetEvent(lateCallbackCame);
        return;
    }
    watchedWait->callback(instance, watchedWait->context, wait, result);
}

// Wine names the thread that waits on the handles of the thread pool's waits.
std::vector<HANDLE> wineWaitThreads()
{
    using GetThreadDescriptionFunction = HRESULT(WINAPI *)(HANDLE, PWSTR *);
    // Resolved at run time; without it the list stays empty and no hold is made.
    static const auto getThreadDescription = reinterpret_cast<GetThreadDescriptionFunction>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    std::vector<HANDLE> threads;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (!getThreadDescription || snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    // The snapshot covers every thread on the system, so threads of other processes are skipped.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        // Kept handles need the rights to read the description and to suspend and resume;
        // releaseWaitThread closes them.
        const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION | THREAD_SUSPEND_RESUME, FALSE,
                                         entry.th32ThreadID);
        if (!thread)
            continue;
        PWSTR description = nullptr;
        if (SUCCEEDED(getThreadDescription(thread, &description)) && description
            && std::wcscmp(description, L"wine_threadpool_waitqueue") == 0) {
            threads.push_back(thread);
        } else {
            CloseHandle(thread);
        }
        // Freed on both branches.
        LocalFree(description);
    }
    CloseHandle(snapshot);
    return threads;
}

void CALLBACK probeFired(PTP_CALLBACK_INSTANCE, PVOID done, PTP_WAIT, TP_WAIT_RESULT)
{
    SetEvent(static_cast<HANDLE>(done));
}

// Whether Wine's wait thread has taken up every wait armed so far: a probe
// armed after them, on a handle that is signalled already, has fired. Only
// then is the thread's next wait one that includes them.
bool waitThreadCaughtUp()
{
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The probe goes straight to the real functions and is never watched.
    const PTP_WAIT probe = done ? realCreateWait(probeFired, done, nullptr) : nullptr;
    if (!probe) {
        if (done)
            CloseHandle(done);
        return false;
    }
    realSetWait(probe, alwaysSignalled, nullptr);
    if (WaitForSingleObject(done, catchUpMs) != WAIT_OBJECT_0)
        return false; // left as it is: cancelling it would meet the very fault
    // Reached only after the probe fired, so closing it finds no wait still pending.
    realWaitForCallbacks(probe, FALSE);
    realCloseWait(probe);
    CloseHandle(done);
    return true;
}

// Created by holdWaitThreadFor and owned by releaseWaitThread, which deletes it.
struct Hold
{
    HANDLE signalled = nullptr;
    std::vector<HANDLE> threads;
};

DWORD WINAPI releaseWaitThread(void *parameter)
{
    auto *hold = static_cast<Hold *>(parameter);
    // If the handle is never signalled and nothing cancels the wait, the threads stay suspended
    // for 30 s plus 100 ms.
    WaitForSingleObject(hold->signalled, longestHoldMs);
    // After the signal, the threads stay suspended up to 100 ms more, or less if the wait is
    // cancelled first.
    WaitForSingleObject(waitCancelled, holdAfterSignalMs);
    for (HANDLE thread : hold->threads)
        ResumeThread(thread);
    for (HANDLE thread : hold->threads)
        CloseHandle(thread);
    CloseHandle(hold->signalled);
    delete hold;
    return 0;
}

void finishHold()
{
    // Caller holds holdMutex; waiting for the previous release thread allows one hold at a time.
    if (releasingThread) {
        WaitForSingleObject(releasingThread, INFINITE);
        CloseHandle(releasingThread);
        releasingThread = nullptr;
    }
}

// Holds Wine's wait thread until the wait on the handle is cancelled, or a
// moment after the handle is signalled; then opens the gate.
void holdWaitThreadFor(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(holdMutex);
    finishHold();
    auto *hold = new Hold;
    // The handle is duplicated for the release thread to wait on and close; SYNCHRONIZE is the
    // only right waiting needs.
    if (waitThreadCaughtUp()
        && DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &hold->signalled,
                           SYNCHRONIZE, FALSE, 0)) {
        hold->threads = wineWaitThreads();
    }
    // Nothing to hold, so the gate opens at once to keep waiting children from blocking.
    if (hold->threads.empty()) {
        if (hold->signalled)
            CloseHandle(hold->signalled);
        delete hold;
        SetEvent(gate);
        return;
    }
    // Clears signals left by an earlier hold so they cannot end this one early.
    ResetEvent(waitCancelled);
    ResetEvent(lateCallbackCame);
    for (HANDLE thread : hold->threads)
        SuspendThread(thread);
    ++holdCount;
    releasingThread = CreateThread(nullptr, 0, releaseWaitThread, hold, 0, nullptr);
    // If no thread can be created, the release runs here and blocks the caller until it ends.
    if (!releasingThread)
        releaseWaitThread(hold);
    SetEvent(gate);
}

PTP_WAIT WINAPI watchedCreateWait(PTP_WAIT_CALLBACK callback, PVOID context,
                                  PTP_CALLBACK_ENVIRON environment)
{
    // Allocated first because its address is the context the real wait gets; freed only if
    // creation fails.
    auto *watchedWait = new WatchedWait;
    watchedWait->callback = callback;
    watchedWait->context = context;
    const PTP_WAIT wait = realCreateWait(watchedCallback, watchedWait, environment);
    if (!wait) {
        delete watchedWait;
        return wait;
    }
    std::lock_guard<std::mutex> lock(mutex);
    watchedWaits[wait] = watchedWait;
    return wait;
}

VOID WINAPI watchedSetWait(PTP_WAIT wait, HANDLE handle, PFILETIME timeout)
{
    WatchedWait *watchedWait = watched(wait);
    if (watchedWait) {
        watchedWait->armed = handle != nullptr;
        // Re-arming lets callbacks through again.
        if (handle)
            watchedWait->quiet = false;
    }
    // The real wait is armed first, so the hold begins with the handle already registered.
    realSetWait(wait, handle, timeout);
    if (watchedWait && handle && holding.load())
        holdWaitThreadFor(handle);
}

VOID WINAPI watchedWaitForCallbacks(PTP_WAIT wait, BOOL cancelPending)
{
    realWaitForCallbacks(wait, cancelPending);
    WatchedWait *watchedWait = watched(wait);
    // Only a cancelling call on a disarmed watched wait makes it quiet.
    if (!watchedWait || !cancelPending || watchedWait->armed.load())
        return;
    watchedWait->quiet = true;
    if (holding.load()) {
        // The held wait thread goes on now; a late callback comes within
        // moments, so leave it the time before the wait is closed.
        SetEvent(waitCancelled);
        WaitForSingleObject(lateCallbackCame, lateCallbackGraceMs);
    }
}

// Marked quiet and removed from the map, but never freed, since a callback may still reach it.
VOID WINAPI watchedCloseWait(PTP_WAIT wait)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = watchedWaits.find(wait);
        if (found != watchedWaits.end()) {
            found->second->quiet = true;
            watchedWaits.erase(found);
        }
    }
    realCloseWait(wait);
}

// Points the module's import of a KERNEL32 function at a replacement and
// returns what it pointed at, or null when the module does not import it.
void *replaceImport(HMODULE module, const char *functionName, void *replacement)
{
    // Reads the PE headers of the loaded module and walks its import descriptors to KERNEL32.dll.
    auto *base = reinterpret_cast<BYTE *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || nt->Signature != IMAGE_NT_SIGNATURE || !imports.VirtualAddress)
        return nullptr;
    for (auto *library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name; ++library) {
        if (_stricmp(reinterpret_cast<const char *>(base + library->Name), "KERNEL32.dll") != 0)
            continue;
        // OriginalFirstThunk lists the names and FirstThunk the bound addresses; both are walked
        // in step.
        auto *name = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->OriginalFirstThunk);
        auto *slot = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk);
        for (; name->u1.AddressOfData; ++name, ++slot) {
            // Imports by ordinal have no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const auto *byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), functionName) != 0)
                continue;
            DWORD protection = 0;
            // The slot is made writable for the swap, then its old protection is put back.
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection))
                return nullptr;
            void *original = reinterpret_cast<void *>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return original;
        }
    }
    return nullptr;
}

// Stores the slot's previous target in original; false when the module does not import the
// function by name.
template<typename Function>
bool watch(HMODULE module, const char *functionName, Function replacement, Function *original)
{
    *original = reinterpret_cast<Function>(
            replaceImport(module, functionName, reinterpret_cast<void *>(replacement)));
    return *original != nullptr;
}

} // namespace

bool install()
{
    // The lambda runs once; later calls return its first result. qVersion's address finds the Qt
    // Core module, and the && chain stops at the first function not found.
    static const bool installed = [] {
        HMODULE qtCore = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                        | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&qVersion), &qtCore)) {
            return false;
        }
        return watch(qtCore, "CreateThreadpoolWait", &watchedCreateWait, &realCreateWait)
                && watch(qtCore, "SetThreadpoolWait", &watchedSetWait, &realSetWait)
                && watch(qtCore, "WaitForThreadpoolWaitCallbacks", &watchedWaitForCallbacks,
                         &realWaitForCallbacks)
                && watch(qtCore, "CloseThreadpoolWait", &watchedCloseWait, &realCloseWait);
    }();
    return installed;
}

int lateCallbacks()
{
    return late.load();
}

// The gate's name carries the process id. holding is set last, so no hold starts before the gate
// exists.
WaitThreadHold::WaitThreadHold()
{
    const std::wstring name = L"Local\\launcher-tests-wait-thread-hold-" + std::to_wstring(GetCurrentProcessId());
    gate = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    m_gateName = QString::fromStdWString(name);
    holdCount = 0;
    holding = true;
}

WaitThreadHold::~WaitThreadHold()
{
    // Cleared first so no new hold starts. The lock and finishHold then wait for a running hold to
    // end before the gate is closed.
    holding = false;
    std::lock_guard<std::mutex> lock(holdMutex);
    finishHold();
    CloseHandle(gate);
    gate = nullptr;
}

int WaitThreadHold::holds() const
{
    return holdCount.load();
}

} // namespace ThreadPoolWaitWatch
