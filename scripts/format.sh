#!/usr/bin/env bash
# Formats every C++ file of the repository with the repository's .clang-format.
#   scripts/format.sh          formats the files in place
#   scripts/format.sh --check  changes nothing; lists each difference and
#                              fails when there is one
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case "${1:-}" in
  "") clang-format -i "${files[@]}" ;;
  --check)
    if ! clang-format --dry-run --Werror "${files[@]}"; then
      echo "format.sh: the files above differ from .clang-format; run scripts/format.sh" >&2
      exit 1
    fi
    ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
