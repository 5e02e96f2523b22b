#!/usr/bin/env bash
# clang-format and clang-tidy over src/, with the project's .clang-format and
# .clang-tidy, and shellcheck (warnings and errors) over every shell script;
# any finding fails. scripts/lint.sh [build dir with compile_commands.json]
set -euo pipefail
# shellcheck source=scripts/lib/prologue.sh
. "$(dirname "$0")/lib/prologue.sh"
. scripts/lib/apt.sh
need_commands clang-format=clang-format clang-tidy=clang-tidy shellcheck=shellcheck cmake=cmake git=git
build=${1:-build-lint}
if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF >/dev/null
fi
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.h')
clang-format --dry-run --Werror "${sources[@]}"
# The Windows start-up file is compiled only by the Windows build.
mapfile -t units < <(git ls-files 'src/*.cpp' | grep -v '^src/platform/win32/')
clang-tidy -p "$build" --quiet "${units[@]}" 2>/dev/null
echo "lint: clang-format and clang-tidy clean over ${#sources[@]} files"
scripts/check-copies.sh "$build" # the facts said again elsewhere, against where they are written
mapfile -t scripts < <(git ls-files '*.sh' .ci/run debian/tests/report)
shellcheck -x -S warning "${scripts[@]}"
echo "lint: shellcheck clean over ${#scripts[@]} scripts"
