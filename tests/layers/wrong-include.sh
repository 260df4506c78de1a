#!/usr/bin/env bash
# Proves that the build refuses an include against the layer order: a scratch copy of the build
# files with one small source per layer is configured without the engine, and each case builds one
# layer's own target. An include of a layer the target does not link must fail that target; an
# include along the allowed direction must build.
set -uo pipefail
source_dir="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

copy_build_files() {
  mkdir -p "$scratch/tree"
  cp "$source_dir/CMakeLists.txt" "$scratch/tree/"
  cp -r "$source_dir/cmake" "$scratch/tree/"
  local l
  for l in base core profile; do
    mkdir -p "$scratch/tree/src/$l"
    cp "$source_dir/src/$l/CMakeLists.txt" "$scratch/tree/src/$l/"
  done
  mkdir -p "$scratch/tree/tests"
  : >"$scratch/tree/tests/CMakeLists.txt"
}

# case: layer, header it includes, expected outcome (builds | fails)
cases=(
  "base profile/TikoProfile.h fails"
  "base core/Core.h fails"
  "core profile/Profile.h fails"
  "core base/Base.h builds"
  "profile core/Core.h builds"
  "profile base/Base.h builds"
)

run_case() {
  local layer="$1" header="$2" expected="$3"
  rm -rf "$scratch/tree" "$scratch/build"
  copy_build_files
  local l
  for l in base core profile; do
    local name="${l^}"
    printf '#pragma once\ninline int %sValue() { return 1; }\n' "$name" >"$scratch/tree/src/$l/$name.h"
    printf '#include "%s/%s.h"\nint %sUse() { return %sValue(); }\n' "$l" "$name" "$name" "$name" \
      >"$scratch/tree/src/$l/$name.cpp"
  done
  cp "$scratch/tree/src/profile/Profile.h" "$scratch/tree/src/profile/TikoProfile.h"
  printf '#include "%s"\nint Reach() { return 0; }\n' "$header" >"$scratch/tree/src/$layer/Reach.cpp"
  cmake -S "$scratch/tree" -B "$scratch/build" -DTIKO_WITH_ENGINE=OFF -DTIKO_WITH_BENCH=OFF \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; return 1; }
  local outcome=builds
  cmake --build "$scratch/build" --target "tiko_$layer" >"$scratch/build.log" 2>&1 || outcome=fails
  if [ "$outcome" != "$expected" ]; then
    echo "FAIL: tiko_$layer including \"$header\" $outcome, expected it $expected"
    tail -20 "$scratch/build.log"
    return 1
  fi
  if [ "$outcome" = fails ] && ! grep -q "$header" "$scratch/build.log"; then
    echo "FAIL: tiko_$layer failed, but not on \"$header\""
    tail -20 "$scratch/build.log"
    return 1
  fi
  echo "ok: tiko_$layer including \"$header\" $outcome"
}

status=0
for c in "${cases[@]}"; do
  # shellcheck disable=SC2086
  run_case $c || status=1
done
exit $status
