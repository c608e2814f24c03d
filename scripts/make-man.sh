#!/bin/sh
# Makes a program's man page from its --help and --version (help2man).
#   make-man.sh PROGRAM OUTPUT
set -eu
name=$("$1" --help | sed -n '2s/\.$//p')
exec help2man --no-info --name="$name" --output="$2" "$1"
