// A header outside the subsystem folders.
