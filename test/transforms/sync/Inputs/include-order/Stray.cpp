// A source file at the top level.
