# Shared by the benchmark scripts (sourced, with $bench_name and $bench_usage
# set, and $bench_runs and $sizes where a script has defaults of its own):
# options --quick, --runs N, --sizes "N ..." and --keep; /usr/bin/time; a scratch folder
# removed at the end unless --keep; timed runs and their medians; and the run
# files a synthetic network needs.
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-run}
scratch_root=${SCRATCH:-/tmp}
runs=${bench_runs:-5}
quick=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; runs=3 ;;
    --runs) runs=$2; shift ;;
    --sizes) [ -n "${sizes:-}" ] || { echo "usage: $bench_usage" >&2; exit 2; }; sizes=$2; shift ;;
    --keep) keep=1 ;;
    *) echo "usage: $bench_usage" >&2; exit 2 ;;
  esac
  shift
done

if [ ! -x /usr/bin/time ]; then
  echo "$bench_name: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
fi

scratch=$(mktemp -d "$scratch_root/norax-$bench_name.XXXXXX")
cleanup() { [ "$keep" = 1 ] || rm -rf "$scratch"; }
trap cleanup EXIT INT TERM

now_ns() { date +%s%N; }

# measure NAME DIR COMMAND...: one timed run in DIR; appends
# "NAME microseconds peak_kb cpu_seconds" to the samples (processor time,
# user and system, is steadier than wall time on a shared machine).
measure() {
  name=$1 dir=$2
  shift 2
  start=$(now_ns)
  (cd "$dir" && /usr/bin/time -f "%M %U %S" -o "$scratch/mem" "$@" >/dev/null 2>"$scratch/err") || {
    echo "$bench_name: $name failed in $dir" >&2
    cat "$scratch/err" >&2
    exit 1
  }
  stop=$(now_ns)
  set -- $(tail -n 1 "$scratch/mem")
  echo "$name $(( (stop - start) / 1000 )) $1 $(awk -v u="$2" -v s="$3" 'BEGIN { print u + s }')" >>"$scratch/samples"
}

# median NAME FIELD: the median of a field (2 = microseconds, 3 = peak KB,
# 4 = processor seconds).
median() {
  awk -v name="$1" -v field="$2" '$1 == name { print $field }' "$scratch/samples" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# synth_run_files DIR PROFILE: the rates, labels and profile of a run over a
# synthetic network (PROFILE as printf %b text).
synth_run_files() {
  mkdir -p "$1"
  # A rates file of blank records: every rate is zero, the work is the same.
  awk 'BEGIN { for (i = 0; i < 75; ++i) print "" }' >"$1/NXRATES.SYN"
  # Labels for the facility and area types of the synthetic networks, so that
  # every link is classified (none goes to the skip list).
  cp "$root/bench/synth-labels.SYN" "$1/NXLABELS.SYN"
  printf "%b" "$2" >"$1/PROFILE.MAS"
}

# setup_run DIR PROFILE: the run files, and the network of this size
# ($scratch/net) linked in.
setup_run() {
  synth_run_files "$1" "$2"
  ln -sf "$scratch/net" "$1/VAVUZI.XXX"
}
