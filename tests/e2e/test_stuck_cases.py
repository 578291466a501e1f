#!/usr/bin/python3
"""The harness's answer to a case that waits on something that never comes: once it has run for
the case limit, its stacks are printed, it and its X server are ended, and it runs once more; a
case stuck twice fails. The stuck case here ignores the interrupt, as a thread blocked in the
system does, so its server ends only by the kill."""
import os
import signal
import subprocess
import sys
import tempfile
import time

import harness
from harness import Session, args, run_cases

STATE = os.environ.get("STUCK_STATE")  # set for the runs the cases below start
SCRIPT = os.path.basename(__file__)


def inner(case):
    """One case of a run this script starts: "never" ends at once; "once" sticks on its first run
    only, "always" on every run. Each run notes its X server, as its pid and start time."""
    with Session(accessibility=False) as s:
        runs = os.path.join(STATE, case["name"])
        first = not os.path.exists(runs)
        with open(runs, "a") as f:
            f.write(f"{s._procs[0].pid}:{started(s._procs[0].pid)}\n")
        if case["stuck"] == "always" or (case["stuck"] == "once" and first):
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            time.sleep(3600)


def _stat(pid):
    """The fields of /proc/PID/stat after the command's name, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return None


def started(pid):
    return _stat(pid)[19]


def alive(server):
    """Whether the process noted as PID:START still runs; its pid may have gone to another."""
    pid, start = server.split(":")
    fields = _stat(pid)
    return bool(fields) and fields[19] == start and fields[0] != "Z"


def drive(case):
    with tempfile.TemporaryDirectory() as state:
        done = subprocess.run([sys.executable, __file__, "--program", args().program],
                              env={**os.environ, "STUCK_STATE": state, "STUCK_WHICH": case["stuck"]},
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=120)
        out = done.stdout
        stuck = f"stuck {case['stuck']}"
        servers = open(os.path.join(state, stuck)).read().split()
        assert done.returncode == case["code"], f"exit {done.returncode}:\n{out}"
        assert out.count(f"STUCK {SCRIPT} {stuck} (wm=none)") == case["stuck_runs"], out
        assert "in inner" in out, f"no stack shows the stuck case's frame:\n{out}"
        assert len(servers) == case["stuck_runs"] + (case["stuck"] == "once"), servers
        assert not [p for p in servers if alive(p)], f"X servers left running: {servers}"
        assert "PASS never" in out, out
        assert case["says"] in out, out


if STATE:
    harness.CASE_LIMIT = 3
    harness.STUCK_GRACE = 2
    run_cases([{"name": "never", "stuck": "never"},
               {"name": f"stuck {os.environ['STUCK_WHICH']}", "stuck": os.environ["STUCK_WHICH"]}],
              inner, jobs=2, accessibility=False)
else:
    run_cases([
        {"name": "a case stuck once passes on its second run", "stuck": "once", "code": 0,
         "stuck_runs": 1, "says": "PASS stuck once"},
        {"name": "a case stuck twice fails", "stuck": "always", "code": 1, "stuck_runs": 2,
         "says": "1 case(s) failed: stuck always"},
    ], drive)
