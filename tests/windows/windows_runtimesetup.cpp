// A stand-in for the Java runtime installer that ships with the software,
// for the whole runs of launcher.exe. Plain Win32, no Qt, linked statically
// so that a copy runs from any folder.
//
// Usage: windows_runtimesetup HOME
// It makes the folder HOME\bin, copies the runtime it carries (the file
// java.exe beside itself) there and registers HOME as a 32-bit Java
// installer does: CurrentVersion "1.8" and 1.8\JavaHome in the registry's
// 32-bit view. It exits with 0 when all of that worked and with 1 otherwise,
// for instance when it carries no runtime.

#include <windows.h>

#include <string>

namespace {

const wchar_t runtimeKey[] = L"SOFTWARE\\JavaSoft\\Java Runtime Environment";

std::wstring ownFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

bool makeFolder(const std::wstring &path)
{
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool setString(const std::wstring &keyPath, const wchar_t *name, const std::wstring &text)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS status =
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                           DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
        return 1;
    const std::wstring home = argv[1];
    const bool installed = makeFolder(home) && makeFolder(home + L"\\bin")
            && CopyFileW((ownFolder() + L"\\java.exe").c_str(), (home + L"\\bin\\java.exe").c_str(),
                         FALSE)
            && setString(std::wstring(runtimeKey) + L"\\1.8", L"JavaHome", home)
            && setString(runtimeKey, L"CurrentVersion", L"1.8");
    return installed ? 0 : 1;
}
