#!/usr/bin/env python3
"""Kills the application (kill -9) at random moments of packs and unpacks, then checks what is left.

Run by hand (not by ctest), after a build:

    bench/archive/kill-campaign.py [--runs 200] [--app build/app/tarvolin] [--work /tmp/kill-campaign]

Each run starts the real application in the terminal back end (in a pseudo-terminal), either packing
a folder of large files ("tarvolin big/", then F5) or unpacking a ZIP of it ("tarvolin big.zip", which
unpacks at once), and kills it with SIGKILL at a random moment of the run. At the end it starts the
application once more (its start sweeps what killed runs left in the temporary folder) and reports:

- archives under a final name in the output folder: complete (the zip tool tests them), 0-byte, partial;
- unpacked files under a final name that differ from the packed ones (partial files);
- hidden unfinished files (".tarvolin-*.part") and hidden run folders (".tarvolin-*.unpack", where
  an unpack writes before its entries are moved into place) left in the output folder;
- run folders ("Tarvolin <date>") left empty, and those holding something;
- the engine's scratch folders ("tarvolin-engine-*") in the temporary folder before and after that
  start.
"""
import argparse
import os
import pty
import random
import select
import shutil
import signal
import subprocess
import sys
import time

F5 = b"\x1b[15~"
ESC = b"\x1b"
ENTER = b"\r"
CTRL_Q = b"\x11"


class App:
    """The application in a pseudo-terminal, its output read as it comes."""

    def __init__(self, binary, args, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(binary, [binary] + args, env)
        self.output = b""

    def read(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], max(0.0, end - time.time()))
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.output += chunk

    def wait_for(self, text, seconds=30):
        end = time.time() + seconds
        while text.encode() not in self.output:
            if time.time() > end:
                return False
            self.read(0.1)
        return True

    def send(self, keys):
        os.write(self.fd, keys)

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.finish()

    def finish(self):
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        try:
            os.close(self.fd)
        except OSError:
            pass


def engine_folders(tmp):
    return sorted(n for n in os.listdir(tmp) if n.startswith("tarvolin-engine-"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--app", default=os.path.join(os.path.dirname(__file__), "../../build/app/tarvolin"))
    parser.add_argument("--work", default="/tmp/tarvolin-kill-campaign")
    parser.add_argument("--megabytes", type=int, default=96, help="size of the folder packed")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    random.seed(args.seed)
    app_binary = os.path.abspath(args.app)

    shutil.rmtree(args.work, ignore_errors=True)
    home = os.path.join(args.work, "home")
    data = os.path.join(args.work, "data")
    tmp = os.path.join(args.work, "tmp")
    big = os.path.join(args.work, "big")
    for folder in (home, data, tmp, big):
        os.makedirs(folder)
    parts = 4
    for i in range(parts):
        with open(os.path.join(big, "part%d.bin" % i), "wb") as f:
            f.write(os.urandom(args.megabytes * (1 << 20) // parts))
    sources = {name: open(os.path.join(big, name), "rb").read() for name in os.listdir(big)}
    archive = os.path.join(args.work, "big.zip")
    subprocess.run(["zip", "-qr0", archive, "big"], cwd=args.work, check=True)

    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=home, TARVOLIN_HOME=data, TMPDIR=tmp, TERM="xterm-256color", LANG="C.UTF-8")
    output = os.path.join(home, "Downloads", "Tarvolin")

    counts = {"pack": 0, "unpack": 0, "not started": 0}
    leftovers_seen = 0
    for run in range(args.runs):
        kind = random.choice(["pack", "unpack"])
        app = App(app_binary, [big if kind == "pack" else archive], env)
        started = True
        if kind == "pack":
            # The download area stands in for an output folder not chosen yet: the notice, then its picker.
            started = app.wait_for("Until you choose an output folder") and app.wait_for("OK")
            if started:
                app.send(ENTER)
                started = app.wait_for("Select Folder")
                time.sleep(0.3)
                app.send(ESC)
                app.read(0.5)
                app.send(F5)
                started = app.wait_for("F8 Stop", 20)
        if not started:
            counts["not started"] += 1
        else:
            counts[kind] += 1
        app.read(random.uniform(0.0, 2.5))
        app.kill()
        leftovers_seen += len(engine_folders(tmp))
        sys.stdout.write("\r%d/%d" % (run + 1, args.runs))
        sys.stdout.flush()
    print()

    before = engine_folders(tmp)
    # A start sweeps the engine's leftovers.
    app = App(app_binary, [], env)
    app.wait_for("What would you like to do?")
    app.send(CTRL_Q)
    app.read(3)
    app.finish()
    after = engine_folders(tmp)

    complete = zero = partial = hidden = 0
    unpacked_files = bad_files = 0
    hidden_folders = empty_runs = filled_runs = 0
    for name in os.listdir(output) if os.path.isdir(output) else []:
        path = os.path.join(output, name)
        if os.path.isdir(path) and name.startswith("Tarvolin "):
            if os.listdir(path):
                filled_runs += 1
            else:
                empty_runs += 1
    for root, dirs, files in os.walk(output):
        hidden_folders += sum(1 for d in dirs if d.startswith(".tarvolin-"))
        for name in files:
            path = os.path.join(root, name)
            if name.startswith(".tarvolin-"):
                hidden += 1
                continue
            if name.endswith(".zip") and root == output:
                if os.path.getsize(path) == 0:
                    zero += 1
                elif subprocess.run(["unzip", "-tqq", path], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0:
                    complete += 1
                else:
                    partial += 1
                continue
            unpacked_files += 1
            base = name.split(" (")[0] + (".bin" if " (" in name else "")
            if name in sources or base in sources:
                with open(path, "rb") as f:
                    if f.read() != sources.get(name, sources.get(base)):
                        bad_files += 1

    print("runs: %d (packs killed %d, unpacks killed %d, not started %d)" %
          (args.runs, counts["pack"], counts["unpack"], counts["not started"]))
    print("archives under a final name: %d complete, %d of 0 bytes, %d partial" % (complete, zero, partial))
    print("unpacked files under a final name: %d, partial or wrong: %d" % (unpacked_files, bad_files))
    print("hidden unfinished files left: %d, hidden run folders left: %d" % (hidden, hidden_folders))
    print("run folders left empty: %d, holding something: %d" % (empty_runs, filled_runs))
    print("engine folders seen right after the kills (summed over runs): %d" % leftovers_seen)
    print("engine folders before the next start: %d, after it: %d" % (len(before), len(after)))
    ok = zero == 0 and partial == 0 and bad_files == 0 and not after and hidden_folders == 0 and empty_runs == 0
    print("OK" if ok else "FAULTS FOUND")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
