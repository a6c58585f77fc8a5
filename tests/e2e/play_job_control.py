#!/usr/bin/env python3
"""A minimal job-control shell for play_terminal.py: runs PROGRAM ARGS... as the foreground job of
its terminal (standard input), as a shell does, so that Ctrl-Z stops it (a process group without
a parent in the session would not stop). When the job stops, the shell takes the terminal back
and waits for SIGUSR1, then gives the terminal to the job and continues it. Exits with the job's
status (128 + the signal when a signal ended it).

Usage: play_job_control.py PROGRAM ARGS...
"""
import os
import signal
import sys

signal.signal(signal.SIGTTOU, signal.SIG_IGN)
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
job = os.fork()
if job == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGUSR1])
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(job, job)
except OSError:
    pass
os.tcsetpgrp(0, job)
while True:
    _, status = os.waitpid(job, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(0, os.getpgrp())
        signal.sigwait([signal.SIGUSR1])
        os.tcsetpgrp(0, job)
        os.killpg(job, signal.SIGCONT)
        continue
    os.tcsetpgrp(0, os.getpgrp())
    sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
