// A stand-in child for the Windows tests: a fake java, installer or any
// program whose command line is to be checked. Plain Win32, no Qt, linked
// statically so that a copy runs from any folder.
//
// It does what its environment tells it:
//   WINDOWS_ARGRECORDER_OUTPUT=file   write, as UTF-8 strings each ended by a
//                                     NUL byte: the raw command line, "1" or
//                                     "0" for whether the process has a
//                                     console window, then every argument
//                                     from the program name on
//   WINDOWS_ARGRECORDER_READ_STDIN=1  read standard input to its end first
//   WINDOWS_ARGRECORDER_WAIT_FOR=name wait (30 s at the most) for the named
//                                     event to be set before ending
//   WINDOWS_ARGRECORDER_EXIT=n        exit with code n (default 0); a code
//                                     such as 3221225477 (0xC0000005) looks
//                                     like a crash

#include <windows.h>

#include <cwchar>
#include <cstdlib>
#include <string>

namespace {

std::wstring setting(const wchar_t *name)
{
    const wchar_t *value = _wgetenv(name);
    return value ? std::wstring(value) : std::wstring();
}

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

void record(const std::wstring &fileName, int argc, wchar_t **argv)
{
    std::string content = utf8(GetCommandLineW()) + '\0';
    content += GetConsoleWindow() ? "1" : "0";
    content += '\0';
    for (int i = 0; i < argc; ++i)
        content += utf8(argv[i]) + '\0';

    const HANDLE file = CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
    CloseHandle(file);
}

void drainStandardInput()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring output = setting(L"WINDOWS_ARGRECORDER_OUTPUT");
    if (!output.empty())
        record(output, argc, argv);
    if (!setting(L"WINDOWS_ARGRECORDER_READ_STDIN").empty())
        drainStandardInput();
    const std::wstring gate = setting(L"WINDOWS_ARGRECORDER_WAIT_FOR");
    if (!gate.empty()) {
        if (const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, gate.c_str())) {
            WaitForSingleObject(event, 30000);
            CloseHandle(event);
        }
    }
    const std::wstring code = setting(L"WINDOWS_ARGRECORDER_EXIT");
    ExitProcess(code.empty() ? 0 : UINT(std::wcstoul(code.c_str(), nullptr, 10)));
}
