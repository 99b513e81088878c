#!/bin/sh
# Runs the application and writes its exit code where the test can read it.
"$KORVENAST_REAL_BINARY" "$@"
code=$?
echo "$code" > "$KORVENAST_EXIT_FILE"
exit "$code"
