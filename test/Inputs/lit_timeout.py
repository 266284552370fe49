"""A time limit on every test of a lit suite.

lit's own limit (`--timeout`) ends a test that runs too long by killing its
processes through psutil, which the build machines may not have. Where it is
missing, `install` gives lit a killer that finds a process's descendants in
/proc instead, so that the limit works either way. The limit is the lit
parameter `velkir_test_timeout` in seconds (0: none), unless `--timeout`
set one; a test that reaches it fails as TIMEOUT.
"""

import os
import signal

import lit.util

DEFAULT_SECONDS = 1800


def _descendants(pid):
    """The process ids of every descendant of `pid`, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat_file:
                stat = stat_file.read()
        except OSError:
            continue
        # The parent id is the second field after the command name, which
        # is in parentheses and may hold anything.
        fields = stat[stat.rfind(")") + 2:].split()
        if len(fields) > 1:
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, pending = [], [pid]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def _kill_process_and_children(pid):
    # The tree is read before anything is killed: a killed parent's children
    # would be adopted by init and no longer be found.
    for process in [pid] + _descendants(pid):
        try:
            os.kill(process, signal.SIGKILL)
        except OSError:
            pass


def install(lit_config):
    if not lit.util.killProcessAndChildrenIsSupported()[0]:
        lit.util.killProcessAndChildren = _kill_process_and_children
        lit.util.killProcessAndChildrenIsSupported = lambda: (True, "")
    if lit_config.maxIndividualTestTime == 0:
        seconds = int(lit_config.params.get("velkir_test_timeout",
                                            DEFAULT_SECONDS))
        if seconds > 0:
            lit_config.maxIndividualTestTime = seconds
