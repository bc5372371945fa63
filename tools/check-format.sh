#!/usr/bin/env bash
# Lists every C++ file of the tree whose formatting differs from .clang-format, with the
# lines that clang-format would change, and fails when there is one. Changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
differing=0
while IFS= read -r -d '' file; do
  if ! changes=$("$FORMAT" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -); then
    echo "$changes"
    differing=$((differing + 1))
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
if [ "$differing" -ne 0 ]; then
  echo "check-format: $differing file(s) differ from .clang-format; run $FORMAT -i on them" >&2
  exit 1
fi
echo "check-format: every file is formatted"
