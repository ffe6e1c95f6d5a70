#!/usr/bin/env python3
"""Times the programs against cat on the benchmark corpora.

    bench.py BUILD WORK [--runs N] [--mib M]

BUILD holds the programs and bench/hz-corpus; WORK receives the corpora.
Every measurement is the median of N runs, each run of a program
alternating with a run of cat on the same input, so that both see the same
machine state. It prints Markdown tables: throughput and the ratio to cat,
to /dev/null and through a pipe; peak RSS; the peers (ICU's uconv and
Python's "hz" codec) on the same conversions, where they are installed;
and the UTF-8 programs against the iconv pipelines they replace and the
same peers.
"""

import argparse
import os
import platform
import shlex
import shutil
import statistics
import subprocess
import sys
import time

# Two seeded corpora, and one of real text: the zh_CN message catalogs that
# Debian installs, as 8-bit GB (English message ids among short Chinese
# translations), where they are there.
CORPORA = [("mixed", 1), ("dense", 2), ("real", None)]
CATALOGS = "/usr/share/locale/zh_CN/LC_MESSAGES"

# label, program and arguments, corpus form
ROWS = [
    ("hzenc-dos", ["hzenc-dos"], "gb"),
    ("hzenc-dos -t60", ["hzenc-dos", "-t60"], "gb"),
    ("hzenc-mac", ["hzenc-mac"], "sgb"),
    ("hzenc-mac -t60", ["hzenc-mac", "-t60"], "sgb"),
    ("hzenc-zw", ["hzenc-zw"], "zw"),
    ("hzenc-zw -c", ["hzenc-zw", "-c"], "zw"),
    ("hzenc-zw -a", ["hzenc-zw", "-a"], "zwa"),
    ("hzenc-utf8", ["hzenc-utf8"], "utf8"),
    ("hzenc-utf8 -t60", ["hzenc-utf8", "-t60"], "utf8"),
    ("hzdec-dos", ["hzdec-dos"], "hz"),
    ("hzdec-mac", ["hzdec-mac"], "hz"),
    ("hzdec-utf8", ["hzdec-utf8"], "hz"),
    ("hzcheck", ["hzcheck"], "hz"),
    ("hzcheck -r", ["hzcheck", "-r"], "hz"),
]

CAT = shutil.which("cat")
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def spawn(argv, stdin, stdout):
    return os.posix_spawn(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, stdin, 0),
                                        (os.POSIX_SPAWN_DUP2, stdout, 1)])


def wait_ok(pid, argv):
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench: {' '.join(argv)} failed with status {status}")


def time_devnull(argv, path):
    """Seconds for argv < path > /dev/null."""
    fin = os.open(path, os.O_RDONLY)
    null = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = spawn(argv, fin, null)
    wait_ok(pid, argv)
    elapsed = time.perf_counter() - start
    os.close(fin)
    os.close(null)
    return elapsed


def time_pipe(argv, path):
    """Seconds for argv < path | cat > /dev/null."""
    fin = os.open(path, os.O_RDONLY)
    null = os.open(os.devnull, os.O_WRONLY)
    r, w = os.pipe()
    start = time.perf_counter()
    first = spawn(argv, fin, w)
    os.close(w)
    second = spawn([CAT], r, null)
    os.close(r)
    wait_ok(first, argv)
    wait_ok(second, [CAT])
    elapsed = time.perf_counter() - start
    os.close(fin)
    os.close(null)
    return elapsed


def medians(timer, argv, path, runs):
    """Median seconds of argv and of cat, run alternately."""
    ours, cats = [], []
    for _ in range(runs):
        ours.append(timer(argv, path))
        cats.append(timer([CAT], path))
    return statistics.median(ours), statistics.median(cats)


def peak_rss_kib(argv, path=None, feed=None):
    """Peak RSS in KiB as GNU time reports it (wait4 of the child)."""
    if GNU_TIME is None:
        return None
    cmd = [GNU_TIME, "-f", "%M"] + argv
    if feed is not None:
        src = subprocess.Popen(feed, stdout=subprocess.PIPE)
        res = subprocess.run(cmd, stdin=src.stdout, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, check=True)
        src.stdout.close()
        src.wait()
    else:
        with open(path, "rb") as f:
            res = subprocess.run(cmd, stdin=f, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, check=True)
    return int(res.stderr.split()[-1])


def catalog_text(work):
    """The zh_CN message catalogs as one 8-bit GB file, or None."""
    if not os.path.isdir(CATALOGS) or not shutil.which("msgunfmt"):
        return None
    mos = sorted(os.path.join(CATALOGS, f) for f in os.listdir(CATALOGS) if f.endswith(".mo"))
    if len(mos) < 5:
        return None
    utf8 = b"".join(subprocess.run(["msgunfmt", mo], capture_output=True).stdout for mo in mos)
    gb = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", "GB2312//TRANSLIT"], input=utf8,
                        capture_output=True).stdout
    path = os.path.join(work, "catalogs.gb")
    with open(path, "wb") as f:
        f.write(gb)
    return path


def make_corpora(build, work, mib):
    os.makedirs(work, exist_ok=True)
    tool = os.path.join(build, "bench", "hz-corpus")
    for kind, seed in list(CORPORA):
        prefix = os.path.join(work, kind)
        stamp = prefix + ".stamp"
        want = f"{mib} {seed} {os.path.getmtime(tool)}\n"
        if os.path.exists(stamp) and open(stamp).read() == want and os.path.exists(prefix + ".utf8"):
            continue
        source = seed
        if seed is None:
            source = catalog_text(work)
            if source is None:
                print(f"bench: no zh_CN message catalogs in {CATALOGS}: no real corpus", file=sys.stderr)
                CORPORA.remove((kind, seed))
                continue
        print(f"bench: writing the {kind} corpus ({mib} MiB)", file=sys.stderr)
        subprocess.run([tool, kind, str(mib), str(source), prefix], check=True)
        # The HZ form is what the project's own encoder makes of the text,
        # the UTF-8 form what iconv makes of it.
        with open(prefix + ".gb", "rb") as fin, open(prefix + ".hz", "wb") as fout:
            subprocess.run([os.path.join(build, "hzenc-dos")], stdin=fin, stdout=fout, check=True)
        with open(prefix + ".gb", "rb") as fin, open(prefix + ".utf8", "wb") as fout:
            subprocess.run(["iconv", "-f", "GB2312", "-t", "UTF-8"], stdin=fin, stdout=fout, check=True)
        with open(stamp, "w") as f:
            f.write(want)


def head_at_line(path, size, out):
    """The first size bytes of path, cut after a line feed."""
    with open(path, "rb") as f:
        data = f.read(size)
    with open(out, "wb") as f:
        f.write(data[:data.rfind(b"\n") + 1])


def machine():
    model = cores = "?"
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "Model name":
                model = value.strip()
    except OSError:
        pass
    cores = os.cpu_count()
    cxx = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()
    return f"{model}, {cores} cores, Linux {platform.release()}, {cxx[0] if cxx else 'c++'}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("work")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--mib", type=int, default=64)
    a = ap.parse_args()
    build, work = os.path.abspath(a.build), os.path.abspath(a.work)
    make_corpora(build, work, a.mib)

    print(f"Machine: {machine()}. Corpora of {a.mib} MiB (8-bit GB form); "
          f"median of {a.runs} runs, each alternating with cat.\n")
    print("| program | corpus | input MB | MB/s to /dev/null | time / cat | "
          "MB/s through a pipe | time / cat\\|cat | peak RSS KiB |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    ours_times = {}
    for label, argv, form in ROWS:
        cmd = [os.path.join(build, argv[0])] + argv[1:]
        for kind, _ in CORPORA:
            path = os.path.join(work, f"{kind}.{form}")
            mb = os.path.getsize(path) / 1e6
            ours, cat = medians(time_devnull, cmd, path, a.runs)
            ours_times[label, kind] = ours
            pours, pcat = medians(time_pipe, cmd, path, a.runs)
            rss = peak_rss_kib(cmd, path)
            print(f"| {label} | {kind} | {mb:.0f} | {mb / ours:.0f} | {ours / cat:.2f} | "
                  f"{mb / pours:.0f} | {pours / pcat:.2f} | {rss if rss else '?'} |", flush=True)
    cat_mb = os.path.getsize(os.path.join(work, "mixed.gb")) / 1e6
    cat_time = statistics.median(time_devnull([CAT], os.path.join(work, "mixed.gb")) for _ in range(a.runs))
    print(f"\ncat alone: {cat_mb / cat_time:.0f} MB/s to /dev/null on the mixed corpus.\n")

    # Memory does not grow with the input: 1 MiB against 1 GiB (the
    # corpus, over and over, through a pipe).
    if GNU_TIME is not None:
        print("| program | peak RSS KiB, 1 MiB input | peak RSS KiB, 1 GiB input |")
        print("|---|---:|---:|")
        times = max(1, (1 << 30) // os.path.getsize(os.path.join(work, "mixed.gb")))
        firsts = [row for i, row in enumerate(ROWS) if row[1][0] not in [r[1][0] for r in ROWS[:i]]]
        for label, argv, form in firsts:
            cmd = [os.path.join(build, argv[0])] + argv[1:]
            path = os.path.join(work, f"mixed.{form}")
            small = os.path.join(work, f"small.{form}")
            head_at_line(path, 1 << 20, small)
            feed = ["sh", "-c", f'for i in $(seq {times}); do cat "$0"; done', path]
            print(f"| {label} | {peak_rss_kib(cmd, small)} | {peak_rss_kib(cmd, feed=feed)} |", flush=True)
        print()

    peers(work, max(3, a.runs // 3), ours_times)
    print()
    utf8_peers(build, work, a.runs)

    # Each kernel's block loop against the byte-at-a-time loop, in one
    # process, on the hardest input shapes and on the corpora.
    print()
    sys.stdout.flush()
    subprocess.run([os.path.join(build, "bench", "hz-kernels"), "--runs", str(max(3, a.runs // 2))] +
                   [os.path.join(work, kind) for kind, _ in CORPORA], check=True)


def peers(work, runs, ours_times):
    """The same conversions by general converters, against the medians of
    the first table."""
    conversions = [
        ("8-bit GB to HZ", "hzenc-dos", "gb", ["-f", "GB2312", "-t", "HZ"],
         "sys.stdout.buffer.write(sys.stdin.buffer.read().decode('gb2312').encode('hz'))"),
        ("HZ to 8-bit GB", "hzdec-dos", "hz", ["-f", "HZ", "-t", "GB2312"],
         "sys.stdout.buffer.write(sys.stdin.buffer.read().decode('hz').encode('gb2312'))"),
    ]
    uconv = shutil.which("uconv")
    python = sys.executable
    print("| conversion | corpus | ours s | uconv s | python3 codecs s | fastest peer / ours |")
    print("|---|---|---:|---:|---:|---:|")
    for label, prog, form, uargs, pycode in conversions:
        for kind in ("mixed", "dense"):
            path = os.path.join(work, f"{kind}.{form}")
            ours = ours_times[prog, kind]
            u = statistics.median(time_devnull([uconv] + uargs, path) for _ in range(runs)) if uconv else None
            p = statistics.median(time_devnull([python, "-c", "import sys; " + pycode], path)
                                  for _ in range(runs))
            fastest = min(t for t in (u, p) if t is not None)
            print(f"| {label} | {kind} | {ours:.3f} | {f'{u:.3f}' if u else 'not installed'} | "
                  f"{p:.3f} | {fastest / ours:.0f}x |", flush=True)


def utf8_peers(build, work, runs):
    """The UTF-8 programs against what they replace, the pipelines through
    iconv, and against ICU's uconv and Python's codecs: medians of runs,
    each program alternating with the pipeline and with cat. uconv maps
    U+2015 to no GB code and would stop there: -c lets it drop such
    characters."""
    conversions = [
        ("HZ to UTF-8", "hzdec-utf8", "hz",
         f"{shlex.quote(os.path.join(build, 'hzdec-dos'))} | iconv -f GB2312 -t UTF-8", ["-f", "HZ", "-t", "UTF-8"],
         "sys.stdout.buffer.write(sys.stdin.buffer.read().decode('hz').encode('utf-8'))"),
        ("UTF-8 to HZ", "hzenc-utf8", "utf8",
         f"iconv -f UTF-8 -t GB2312 | {shlex.quote(os.path.join(build, 'hzenc-dos'))}", ["-c", "-f", "UTF-8", "-t", "HZ"],
         "sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('hz'))"),
    ]
    uconv = shutil.which("uconv")
    python = sys.executable
    print("| conversion | corpus | ours s | time / cat | iconv pipeline s | pipeline / ours | "
          "uconv s | python3 codecs s | python / ours |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for label, prog, form, pipeline, uargs, pycode in conversions:
        for kind, _ in CORPORA:
            path = os.path.join(work, f"{kind}.{form}")
            ours, cats, pipes = [], [], []
            for _ in range(runs):
                ours.append(time_devnull([os.path.join(build, prog)], path))
                cats.append(time_devnull([CAT], path))
                pipes.append(time_devnull(["/bin/sh", "-c", pipeline], path))
            o, c, p = (statistics.median(x) for x in (ours, cats, pipes))
            few = max(3, runs // 3)
            u = statistics.median(time_devnull([uconv] + uargs, path) for _ in range(few)) if uconv else None
            py = statistics.median(time_devnull([python, "-c", "import sys; " + pycode], path)
                                   for _ in range(few))
            print(f"| {label} | {kind} | {o:.3f} | {o / c:.2f} | {p:.3f} | {p / o:.1f} | "
                  f"{f'{u:.3f}' if u else 'not installed'} | {py:.3f} | {py / o:.0f} |", flush=True)


if __name__ == "__main__":
    main()
