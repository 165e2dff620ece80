#!/bin/bash
# Not a test: shows why a Wine process now and then fails to start when Wine
# runs without its preloader (see the README's Windows section), and that it
# does not with it. It starts a small Windows program many times, first with
# Wine's loader as installed, then with a copy of the loader that cannot find
# the preloader, and counts the starts that fail with "failed to map the
# shared user data". For each process it records where the kernel put its
# heap (the brk area): a start fails exactly when the heap of one of its
# processes covers 0x7ffe0000, the fixed address of Wine's shared user data
# page.
#
# Usage: wine_start_failures.sh [STARTS]   (default 10000 of each kind; each
# start is two Wine processes, and about one process in 8000 fails without
# the preloader, so let it run a while)
set -euo pipefail

starts=${1:-10000}
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# Logs, when a process exits, where its heap starts and ends.
cat > "$work/heaplog.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void __attribute__((destructor)) log_heap(void)
{
    const char *log = getenv("HEAPLOG");
    char stat[4096], line[200];
    unsigned long start = 0, end = (unsigned long)sbrk(0);
    int fd, field = 2, length;
    ssize_t size;
    char *token;
    if (!log || (fd = open("/proc/self/stat", O_RDONLY)) < 0)
        return;
    size = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (size <= 0)
        return;
    stat[size] = 0;
    /* Field 47 of /proc/self/stat is start_brk. */
    for (token = strtok(strrchr(stat, ')') + 2, " "); token; token = strtok(NULL, " "))
        if (++field == 47) {
            start = strtoul(token, NULL, 10);
            break;
        }
    char program[64] = "";
    if ((fd = open("/proc/self/cmdline", O_RDONLY)) >= 0) {
        size = read(fd, program, sizeof program - 1);
        close(fd);
        program[size > 0 ? size : 0] = 0;
    }
    length = snprintf(line, sizeof line, "%s: heap %#lx-%#lx%s\n", program, start, end,
                      start <= 0x7ffe0000UL && end > 0x7ffe0000UL ? ", covers 0x7ffe0000" : "");
    if ((fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644)) >= 0) {
        if (write(fd, line, length) < 0) {
        }
        close(fd);
    }
}
EOF
cc -shared -fPIC -O2 -o "$work/heaplog.so" "$work/heaplog.c"

# The same loader as installed, from a copy of /usr whose lib/wine holds no
# preloader; Wine finds its libraries and data from the loader's place.
mkdir -p "$work/usr/lib/wine"
cp /usr/lib/wine/wine64 "$work/usr/lib/wine/wine64"
ln -s /usr/lib/x86_64-linux-gnu "$work/usr/lib/x86_64-linux-gnu"
ln -s /usr/share "$work/usr/share"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all,err+all
WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init >/dev/null 2>&1
wineserver -w
wineserver -p

# Wine's services start with the first program and stay with the server; they
# are started here, so that none of them holds on to a start's output.
wine hostname.exe >/dev/null 2>&1

# One loop of starts. Each start is two Wine processes (start.exe, which
# Wine's loader runs first, starts hostname.exe); the log holds a line for
# the start, one for each process's heap, then the start's outcome.
start_loop() {
    local log=$1 count=$2 i
    shift 2
    for ((i = 0; i < count; i++)); do
        echo "start" >> "$log"
        if HEAPLOG=$log LD_PRELOAD=$work/heaplog.so "$@" hostname.exe >/dev/null 2>"$log.errors" \
            && [ ! -s "$log.errors" ]; then
            echo "ok" >> "$log"
        else
            echo "FAILED: $(tr '\n' ' ' < "$log.errors")" >> "$log"
        fi
    done
}

run_kind() {
    local name=$1 loops per_loop loop
    shift
    loops=$(nproc)
    per_loop=$(((starts + loops - 1) / loops))
    for ((loop = 0; loop < loops; loop++)); do
        start_loop "$work/$name.$loop.log" "$per_loop" "$@" &
    done
    wait
    cat "$work/$name".[0-9]*.log | awk -v name="$name" '
        $0 == "start" { group = ""; covered = 0; next }
        /, covers 0x7ffe0000$/ { covered = 1 }
        /: heap / { group = group "    " $0 "\n"; next }
        { starts++ }
        /^FAILED/ { failed++; failed_covered += covered; printf "%s    %s\n", group, $0 }
        /^ok/ { ok_covered += covered }
        END {
            printf "%s: %d of %d starts failed; a process heap covered 0x7ffe0000 in %d of the failed starts and in %d of the others\n",
                name, failed, starts, failed_covered, ok_covered
        }'
}

run_kind "with the preloader" wine
run_kind "without the preloader" "$work/usr/lib/wine/wine64"
