#!/bin/sh
# Stands in for a velkir-opt that prints a diagnostic and then crashes.
echo "error: refused" >&2
kill -SEGV $$
