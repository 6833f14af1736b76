#!/bin/sh
# Prints the path of a C++ compiler on this machine that builds libFuzzer
# targets under AddressSanitizer and UndefinedBehaviorSanitizer: the newest
# clang++-NN that does, else clang++. Exits 1 when none does (Debian: the
# packages clang and libclang-rt-dev give one; tools/install-deps.sh fuzz
# installs them).
set -eu
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe_dir/probe.cpp"

candidates=$(
  {
    # shellcheck disable=SC2086
    for dir in $(echo "$PATH" | tr ':' ' ') /usr/lib/llvm-*/bin; do
      [ -d "$dir" ] || continue
      for compiler in "$dir"/clang++-[0-9]*; do
        [ -x "$compiler" ] || continue
        version=${compiler##*clang++-}
        case "$version" in *[!0-9]*) continue ;; esac
        echo "$version $compiler"
      done
      [ -x "$dir/clang++" ] && echo "0 $dir/clang++"
    done
  } | sort -k1,1nr -s | cut -d' ' -f2-
)
for compiler in $candidates; do
  if "$compiler" -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" \
      >/dev/null 2>&1; then
    echo "$compiler"
    exit 0
  fi
done
exit 1
