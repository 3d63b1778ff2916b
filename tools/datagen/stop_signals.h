// How the generator meets the signals that end a run. A write past the
// file-size limit fails with "File too large" (SIGXFSZ is ignored) and is
// reported like any failed write. SIGINT, SIGTERM and SIGHUP remove every
// temporary file in flight, then end the process by that same signal, so
// its parent sees it killed by the signal (a shell's status 128 + number:
// 130, 143, 129). A signal that was ignored when the program started stays
// ignored, as nohup means it.
#ifndef DATAGEN_STOP_SIGNALS_H
#define DATAGEN_STOP_SIGNALS_H

// Call first in main, before any other thread starts: the three signals are
// blocked in every thread and taken by a thread of their own, which may then
// take the lock of the temporaries' list (a handler could not). False with
// a message when that thread cannot start.
bool stop_signals_remove_temporaries();

#endif
