// A header with no includes.
