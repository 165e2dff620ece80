// Times the launcher against a direct "java -jar" and a bare Qt application,
// running the commands in turn (one of each per round, so that a drift of
// the machine hits all alike), and measures the launcher's own CPU time and
// peak memory while installers of different lengths run.
// bench/run-bench.sh builds everything and calls it; see bench/README.md.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

// The benchmark's own environment, which environmentFor copies into each child with the command's
// changes.
extern char **environ;

namespace {

// Every path option must be given (parse checks this); the counts and the sleep length keep these
// defaults unless overridden.
struct Options
{
    std::string launcher, bareQt, javaHome, demoDir, demoJar, sleepDir, selfUsage, scratch;
    int runs = 15;
    int warmup = 3;
    int usageRuns = 10;
    double sleepSeconds = 3;
};

// argv[0] must be a path, since execve does no PATH search. dir becomes the child's working
// directory. setEnv entries replace inherited ones of the same name, and unsetEnv names are
// removed.
struct Command
{
    std::string label;
    std::vector<std::string> argv;
    std::string dir;
    std::map<std::string, std::string> setEnv;
    std::vector<std::string> unsetEnv;
};

// Status 2 ends the whole benchmark, so one bad run prints no tables that follow it.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "launchbench: %s\n", message.c_str());
    std::exit(2);
}

// Inherited entries stay unless the command sets or unsets their name; the set entries are
// appended after them. For example, an inherited JAVA_HOME=/a with setEnv JAVA_HOME=/b leaves only
// JAVA_HOME=/b. An entry without '=' uses its whole text as its name.
std::vector<std::string> environmentFor(const Command &command)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool dropped = command.setEnv.count(name)
                || std::find(command.unsetEnv.begin(), command.unsetEnv.end(), name)
                        != command.unsetEnv.end();
        if (!dropped)
            env.push_back(text);
    }
    for (const auto &[name, value] : command.setEnv)
        env.push_back(name + '=' + value);
    return env;
}

// The pointers point into the strings themselves, so the strings must stay alive and unchanged
// until execve. The last pointer is null, which execve needs as the list end.
std::vector<char *> pointersTo(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Shared with the SIGALRM handler; timeRun sets them around each wait.
volatile pid_t runningChild = 0;
volatile sig_atomic_t timedOut = 0;

// Sends SIGKILL to the running child, so waitpid then reaps a killed child, and marks the timeout
// for timeRun to report.
void killHangingChild(int)
{
    timedOut = 1;
    if (runningChild > 0)
        kill(runningChild, SIGKILL);
}

// A monotonic clock, so changes to the wall clock do not bend the measured times.
double now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the command with its output dropped and returns the wall time in
// seconds; a run that does not end with status 0 spoils the measurement.
double timeRun(const Command &command)
{
    std::vector<std::string> argv = command.argv;
    std::vector<std::string> env = environmentFor(command);
    std::vector<char *> argvPointers = pointersTo(argv);
    std::vector<char *> envPointers = pointersTo(env);

    // The clock starts before fork, so every command pays the same fork cost.
    const double start = now();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        // All three standard streams go to /dev/null: output is dropped and reading input meets
        // its end at once.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // The exit codes 126 and 127 are non-zero, so a failed chdir or exec shows as a failed run
        // in the parent.
        if (chdir(command.dir.c_str()) != 0)
            _exit(126);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    // A run that hangs (an error box that nobody closes, say) spoils the
    // measurement instead of holding it for ever.
    runningChild = pid;
    timedOut = 0;
    // Sixty seconds per run; the handler then kills the child.
    alarm(60);
    int status = 0;
    // SIGALRM interrupts waitpid with EINTR (the handler is installed without SA_RESTART), and the
    // loop waits again until the killed child is reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // Cancels a pending alarm so that it cannot fire during the next run.
    alarm(0);
    runningChild = 0;
    if (timedOut)
        fail(command.label + ": no end within 60 s");
    const double seconds = now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(command.label + ": run did not end with status 0");
    return seconds;
}

// Takes the values by value, so sorting leaves the caller's order alone. For example, {3,1,2}
// gives 2 and {4,1,3,2} gives (2+3)/2 = 2.5. Callers pass at least one value, since parse demands
// runs ≥ 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One of each command per round; the first command of a round moves on each
// round. Warm-up rounds are run first and not kept.
template<typename Result, typename Run>
std::vector<std::vector<Result>> alternate(const std::vector<Command> &commands, int runs,
                                           int warmup, Run run)
{
    for (int w = 0; w < warmup; ++w)
        for (const Command &command : commands)
            run(command);
    std::vector<std::vector<Result>> results(commands.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t k = 0; k < commands.size(); ++k) {
            // Round 0 runs commands 0,1,2,3, round 1 runs 1,2,3,0, and so on; results[i] still
            // collects only command i.
            const size_t i = (round + k) % commands.size();
            results[i].push_back(run(commands[i]));
        }
    }
    return results;
}

struct Usage
{
    double cpuSeconds = 0;
    double peakMiB = 0;
};

Usage usageRun(const Command &command, const Options &options)
{
    // mkstemp replaces the X's and creates the file; only its name is needed, and the file stays,
    // keeping the name reserved until unlink.
    char file[] = "/tmp/launchbench-usage-XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0)
        fail("no temporary file");
    close(fd);
    Command traced = command;
    // The preloaded library writes user CPU µs, system CPU µs and peak KiB to the named file when
    // the launcher exits.
    traced.setEnv["LD_PRELOAD"] = options.selfUsage;
    traced.setEnv["LAUNCHBENCH_USAGE_FILE"] = file;
    timeRun(traced);
    std::ifstream in(file);
    // The values stay -1 when the file is empty or unreadable, which the check below catches for
    // the user time and peak.
    long userMicros = -1, systemMicros = -1, peakKiB = -1;
    in >> userMicros >> systemMicros >> peakKiB;
    unlink(file);
    if (userMicros < 0 || peakKiB < 0)
        fail(command.label + ": the launcher reported no resource use");
    // For example, 120000 + 30000 µs gives 0.15 s, and 20480 KiB gives 20 MiB.
    return { double(userMicros + systemMicros) / 1e6, double(peakKiB) / 1024 };
}

Options parse(int argc, char *argv[])
{
    Options options;
    const std::map<std::string, std::string *> paths = {
        { "--launcher", &options.launcher },   { "--bare-qt", &options.bareQt },
        { "--java-home", &options.javaHome },  { "--demo-dir", &options.demoDir },
        { "--demo-jar", &options.demoJar },    { "--sleep-dir", &options.sleepDir },
        { "--self-usage", &options.selfUsage }, { "--scratch", &options.scratch },
    };
    // Arguments are read as name/value pairs; a trailing name without a value is ignored. atoi
    // gives 0 for non-numbers, which the check below rejects for runs and usage runs.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char *value = argv[i + 1];
        if (paths.count(name))
            *paths.at(name) = value;
        else if (name == "--runs")
            options.runs = std::atoi(value);
        else if (name == "--warmup")
            options.warmup = std::atoi(value);
        else if (name == "--usage-runs")
            options.usageRuns = std::atoi(value);
        else if (name == "--sleep-seconds")
            options.sleepSeconds = std::atof(value);
        else
            fail("unknown option " + name);
    }
    for (const auto &[name, path] : paths) {
        if (path->empty())
            fail("missing " + name);
    }
    // warmup may be 0; median needs at least one kept run.
    if (options.runs < 1 || options.usageRuns < 1)
        fail("at least one run is needed");
    return options;
}

void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out)
        fail("cannot write " + path);
}

void makeFolder(const std::string &path)
{
    // EEXIST is accepted so that a rerun reuses the scratch folders.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        fail("cannot make " + path);
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parse(argc, argv);
    // Installed before any timed run so that a hanging child is always killed rather than waited
    // for.
    struct sigaction onAlarm {};
    onAlarm.sa_handler = killHangingChild;
    sigaction(SIGALRM, &onAlarm, nullptr);
    const std::string java = options.javaHome + "/bin/java";

    const Command direct { "java -jar, directly", { java, "-jar", options.demoJar },
                           options.demoDir, {}, { "JAVA_HOME" } };
    const Command bareQt { "bare Qt application", { options.bareQt }, options.demoDir, {}, {} };
    const Command viaJavaHome { "launcher, runtime from JAVA_HOME", { options.launcher },
                                options.demoDir, { { "JAVA_HOME", options.javaHome } }, {} };
    const Command viaPath { "launcher, java found on PATH", { options.launcher },
                            options.demoDir, {}, { "JAVA_HOME" } };
    // The order matters: the medians below are read by index as 0 direct, 1 bare Qt, 2 JAVA_HOME,
    // 3 PATH.
    const std::vector<Command> timed = { direct, bareQt, viaJavaHome, viaPath };

    std::printf("Wall time: %d rounds, the four commands in turn (after %d warm-up rounds)\n\n",
                options.runs, options.warmup);
    const auto times = alternate<double>(timed, options.runs, options.warmup, timeRun);
    std::vector<double> medians;
    std::printf("| command | median ms | min ms | max ms | ratio to java -jar |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (size_t i = 0; i < timed.size(); ++i) {
        medians.push_back(median(times[i]));
        const auto [low, high] = std::minmax_element(times[i].begin(), times[i].end());
        std::printf("| %s | %.1f | %.1f | %.1f | %.2f |\n", timed[i].label.c_str(),
                    medians[i] * 1e3, *low * 1e3, *high * 1e3, medians[i] / medians[0]);
    }
    // Target: what the launcher adds must not exceed bare Qt start-up plus 10 ms. For example,
    // direct 200 ms, launcher 240 ms and bare Qt 35 ms give 40 ≤ 45, met.
    const double added = medians[2] - medians[0];
    const double allowed = medians[1] + 0.010;
    std::printf("\nAdded by the launcher over java -jar (JAVA_HOME): %.1f ms; "
                "bare Qt start-up + 10 ms: %.1f ms: target %s\n",
                added * 1e3, allowed * 1e3, added <= allowed ? "met" : "MISSED");
    std::printf("Added by the launcher over java -jar (java on PATH, one extra java -version): "
                "%.1f ms\n", (medians[3] - medians[0]) * 1e3);

    // The launcher's own CPU time and memory, with a short and a long installer.
    const std::string shortWait = "0";
    char longWait[32];
    // %g prints 3 as "3" and 2.5 as "2.5", both for the environment value and the labels.
    std::snprintf(longWait, sizeof longWait, "%g", options.sleepSeconds);
    const Command shortRun { std::string("launcher, installer runs 0 s"), { options.launcher },
                             options.sleepDir,
                             { { "JAVA_HOME", options.javaHome },
                               { "SLEEPING_INSTALLER_SECONDS", shortWait } },
                             {} };
    const Command longRun { std::string("launcher, installer runs ") + longWait + " s",
                            { options.launcher }, options.sleepDir,
                            { { "JAVA_HOME", options.javaHome },
                              { "SLEEPING_INSTALLER_SECONDS", longWait } },
                            {} };
    const std::vector<Command> measured = { shortRun, longRun };
    // One warm-up round, then usageRuns rounds alternating the short and long installer.
    const auto usages = alternate<Usage>(measured, options.usageRuns, 1,
                                         [&](const Command &command) { return usageRun(command, options); });

    std::printf("\nThe launcher's own resource use (children excluded): %d runs each, in turn\n\n",
                options.usageRuns);
    std::printf("| command | median CPU ms | max CPU ms | median peak RSS MiB | max peak RSS MiB |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    std::vector<double> cpuMedians;
    double peakMax = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        std::vector<double> cpu, peak;
        for (const Usage &u : usages[i]) {
            cpu.push_back(u.cpuSeconds);
            peak.push_back(u.peakMiB);
        }
        cpuMedians.push_back(median(cpu));
        // The highest peak over every run of both commands, which the 30 MiB target is checked
        // against.
        peakMax = std::max(peakMax, *std::max_element(peak.begin(), peak.end()));
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f |\n", measured[i].label.c_str(),
                    cpuMedians[i] * 1e3, *std::max_element(cpu.begin(), cpu.end()) * 1e3,
                    median(peak), *std::max_element(peak.begin(), peak.end()));
    }
    // Target: growth ≤ 10% of the short run's CPU plus 2 ms. For example, a 50 ms short run allows
    // 7 ms, so 55 ms for the long run (5 ms more) is met.
    const double growth = cpuMedians[1] - cpuMedians[0];
    std::printf("\nCPU time added by a %s s longer installer: %.1f ms (ratio %.2f): target %s\n",
                longWait, growth * 1e3, cpuMedians[1] / cpuMedians[0],
                growth <= 0.1 * cpuMedians[0] + 0.002 ? "met" : "MISSED");
    std::printf("Peak resident memory of the launcher: %.1f MiB (target 30 MiB): target %s\n",
                peakMax, peakMax <= 30 ? "met" : "MISSED");

    // Reading launcher.ini: whole runs with a "java" that only exits, in
    // folders whose settings file holds no settings, against a small file.
    const std::string fakeHome = options.scratch + "/exits-at-once";
    makeFolder(fakeHome);
    makeFolder(fakeHome + "/bin");
    // The "java" is /bin/true, which exits with status 0 at once, so the times are mostly the
    // launcher's own; EEXIST allows reruns.
    if (symlink("/bin/true", (fakeHome + "/bin/java").c_str()) != 0 && errno != EEXIST)
        fail("cannot link the stand-in java");
    // A fixed seed gives the same bytes on every run, so results stay comparable.
    std::string noise(5 << 20, '\0');
    std::mt19937 random(4);
    for (char &byte : noise)
        byte = char(random());
    std::string longLine = "jre=";
    // The line grows in four-byte steps until it reaches at least 5 MiB, with no line end.
    while (longLine.size() < (5u << 20))
        longLine += "x y ";
    // The first entry is the baseline that the "added" column subtracts.
    const std::vector<std::pair<std::string, std::string>> files = {
        { "a small file", "jar = installer.jar\n" },
        { "a folder", "" },
        { "an empty file", "" },
        { "5 MiB of random bytes", noise },
        { "one 5 MiB line without a line end", longLine },
        { "a 64 GiB file (sparse)", "jar = installer.jar\n" },
    };
    std::vector<Command> reading;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string folder = options.scratch + "/settings-" + std::to_string(i);
        makeFolder(folder);
        // Here launcher.ini is a directory, not a file.
        if (files[i].first == "a folder")
            makeFolder(folder + "/launcher.ini");
        else
            writeFile(folder + "/launcher.ini", files[i].second);
        // Stretched with a hole: no disk space, but far more than memory.
        if (files[i].first == "a 64 GiB file (sparse)"
            && truncate((folder + "/launcher.ini").c_str(), off_t(64) << 30) != 0) {
            fail("cannot stretch the settings file");
        }
        // Each run starts the launcher in its own folder, so it finds that folder's launcher.ini.
        reading.push_back({ "launcher.ini as " + files[i].first, { options.launcher }, folder,
                            { { "JAVA_HOME", fakeHome } }, {} });
    }
    std::printf("\nReading launcher.ini: whole runs with a java that exits at once, %d rounds, "
                "in turn\n\n", options.runs);
    const auto readTimes = alternate<double>(reading, options.runs, 1, timeRun);
    std::printf("| settings file | median ms | min ms | added over a small file, ms |\n");
    std::printf("|---|---:|---:|---:|\n");
    // Median of the small file's runs, readTimes[0].
    const double smallMedian = median(readTimes[0]);
    for (size_t i = 0; i < reading.size(); ++i) {
        std::printf("| %s | %.1f | %.1f | %.1f |\n", files[i].first.c_str(),
                    median(readTimes[i]) * 1e3,
                    *std::min_element(readTimes[i].begin(), readTimes[i].end()) * 1e3,
                    (median(readTimes[i]) - smallMedian) * 1e3);
    }
    return 0;
}
