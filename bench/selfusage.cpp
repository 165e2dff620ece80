// Preloaded into the launcher by launchbench. At exit it writes the process's
// own CPU time and peak resident memory, without those of its children, to
// the file named by LAUNCHBENCH_USAGE_FILE. It takes itself out of the
// environment first, so that the installer does not inherit it.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char usageFile[4096];

long peakResidentKiB()
{
    // VmHWM is the peak of this program image alone; the rusage figure would
    // also count the forked image that ran before exec.
    long kib = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
                break;
        }
        std::fclose(status);
    }
    return kib;
}

__attribute__((constructor)) void takeOrder()
{
    if (const char *file = std::getenv("LAUNCHBENCH_USAGE_FILE"))
        std::strncpy(usageFile, file, sizeof usageFile - 1);
    unsetenv("LAUNCHBENCH_USAGE_FILE");
    unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) void report()
{
    if (!usageFile[0])
        return;
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    if (FILE *out = std::fopen(usageFile, "w")) {
        std::fprintf(out, "%ld %ld %ld\n",
                     long(self.ru_utime.tv_sec * 1000000 + self.ru_utime.tv_usec),
                     long(self.ru_stime.tv_sec * 1000000 + self.ru_stime.tv_usec),
                     peakResidentKiB());
        std::fclose(out);
    }
}

} // namespace
