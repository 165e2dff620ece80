// A stand-in child for the tests: a fake java, installer or web handler.
// It does what its environment tells it:
//   CHILDPROBE_RECORD=file     append one line: the working directory and
//                              every argument, separated by \x1f
//   CHILDPROBE_WRITE_MB=n      write n MiB to standard output and to standard error
//   CHILDPROBE_READ_STDIN=1    read standard input to its end first
//   CHILDPROBE_SIGNAL=n        end by signal n (abort where there are no signals)
//   CHILDPROBE_EXIT=n          exit with code n (default 0)
// Plain C++ without Qt, so that it builds for every platform the tests run on.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

namespace {

const char *setting(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void record(const char *fileName, int argc, char **argv)
{
    std::FILE *file = std::fopen(fileName, "ab");
    if (!file)
        return;
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    std::fputs(cwd, file);
    for (int i = 1; i < argc; ++i) {
        std::fputc('\x1f', file);
        std::fputs(argv[i], file);
    }
    std::fputc('\n', file);
    std::fclose(file);
}

void writeMegabytes(long megabytes)
{
    const std::vector<char> block(1 << 20, 'x');
    for (long i = 0; i < megabytes; ++i) {
        std::fwrite(block.data(), 1, block.size(), stdout);
        std::fwrite(block.data(), 1, block.size(), stderr);
    }
    std::fflush(stdout);
    std::fflush(stderr);
}

void drainStandardInput()
{
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *file = setting("CHILDPROBE_RECORD"))
        record(file, argc, argv);
    if (setting("CHILDPROBE_READ_STDIN"))
        drainStandardInput();
    if (const char *megabytes = setting("CHILDPROBE_WRITE_MB"))
        writeMegabytes(std::strtol(megabytes, nullptr, 10));
    if (const char *signal = setting("CHILDPROBE_SIGNAL")) {
#ifdef _WIN32
        (void)signal;
        std::abort();
#else
        std::raise(std::atoi(signal));
#endif
    }
    const char *code = setting("CHILDPROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
