#pragma once

// How a child process ended, as its parent saw it.
struct ProcessEnding
{
    enum class Way {
        Running,              // it has not ended
        Exited,               // of itself, with an exit status
        Signalled,            // by a signal
        KilledAfterTheWait,   // asked to close, it did not end in time and was killed
    };
    Way How = Way::Running;
    int Code = 0;   // the exit status, or the signal's number
};
