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
# The oldest CMake the project takes is written once, in CMakeLists.txt's
# cmake_minimum_required; debian/control's Build-Depends and the documents
# say it again ("CMake 3.25 or later"), and each copy must say the same.
floor=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
[ -n "$floor" ] || error "CMakeLists.txt has no cmake_minimum_required(VERSION ...)"
mapfile -t copies < <(grep -Hno -E 'cmake \(>= [0-9.]+\)' debian/control
    git ls-files -z README.md 'doc/*.md' | xargs -0 grep -Hno -E 'CMake \(?[0-9][0-9.]* or (later|newer)')
differ=0
for copy in "${copies[@]}"; do
    version=$(grep -oE '[0-9][0-9.]*[0-9]' <<<"${copy#*:*:}")
    [ "$version" = "$floor" ] ||
        { echo "lint: ${copy%:*}: CMake $version, where CMakeLists.txt's floor is $floor" >&2; differ=1; }
done
for file in debian/control doc/packaging.md; do
    printf '%s\n' "${copies[@]}" | grep -q "^$file:" ||
        { echo "lint: $file does not say the oldest CMake ($floor)" >&2; differ=1; }
done
[ "$differ" -eq 0 ] || exit 1
echo "lint: the oldest CMake, $floor, the same in CMakeLists.txt and ${#copies[@]} copies"
mapfile -t scripts < <(git ls-files '*.sh' .ci/run debian/tests/report)
shellcheck -x -S warning "${scripts[@]}"
echo "lint: shellcheck clean over ${#scripts[@]} scripts"
