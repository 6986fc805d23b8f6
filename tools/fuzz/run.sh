#!/usr/bin/env bash
# Seeds a corpus and runs harnesses of the fuzz build.
#   tools/fuzz/run.sh TARGET SECONDS [JOBS]      one harness for a time
#   tools/fuzz/run.sh all [RUNS [SECONDS [JOBS]]]
#       every harness in turn, each until RUNS executions (default 1000000,
#       shared by its JOBS workers, default 4) or SECONDS (default 7200), then
#       one line each: executions, rate, coverage, findings.
#       FUZZ_TARGETS="project defaults" limits it to those harnesses.
# Corpora and findings go under $FUZZ_WORK (default build-fuzz/fuzz-work),
# never into the source tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
targets=(simplexml defaults project protectedfile cipher zip text proxyparams downloaded memtable report exports
         upgrades settings csvimport paste formula)
build=$(cd "${TESSALY_FUZZ_BUILD_DIR:-build-fuzz}" && pwd)
work=${FUZZ_WORK:-$build/fuzz-work}
mkdir -p "$work" && work=$(cd "$work" && pwd)
# Without the seed maker the richer harnesses would start from the fixtures
# alone, and `all` hides the error: refuse at once.
if [ ! -f "$work/seeds/made/clip-edges.xml" ] && [ ! -x "$build/tools/fuzz/fuzz_make_seeds" ]; then
  echo "no $build/tools/fuzz/fuzz_make_seeds: build the fuzzers target first" >&2
  exit 2
fi
fixtures=tests/fixtures

# Copies or makes the seeds of a harness into $1.
seed() {
  local target=$1 seeds=$2
  local made=$work/seeds/made
  mkdir -p "$seeds"
  [ -f "$made/clip-edges.xml" ] || "$build/tools/fuzz/fuzz_make_seeds" "$made"
  case $target in
    simplexml) find "$fixtures" -name '*.xml' -size -8k -exec cp {} "$seeds/" \;
               cp "$fixtures/fuelchains/project.ruq" "$seeds/" ;;
    defaults) cp "$fixtures"/defaults/*.xml "$fixtures"/lifecycle/*.xml "$seeds/"
              cp "$fixtures/elements/defaults.xml" "$seeds/elements.xml" ;;
    # The first line stands for the signature file: "signed" is the publisher's.
    downloaded) for f in "$fixtures"/defaults/*.xml "$fixtures"/lifecycle/*.xml "$fixtures"/datamodule/uk-202*.xml; do
                  { printf 'signed\n'; cat "$f"; } > "$seeds/signed-$(basename "$f")"
                done
                { printf 'AAAA\n'; cat "$fixtures/defaults/uk.xml"; } > "$seeds/wrong-signature.xml" ;;
    # Small seeds only: a run on a rich project costs ten times one on a chain.
    project) cp "$fixtures/fuelchains/project.ruq" "$fixtures/datamodule/project.xml" "$made"/chain*.ruq \
                "$made/two-years.ruq" "$made/links-out.ruq" "$seeds/"
             printf '%s' '<vyk appversion="1" xmlversion="4" date="x"><Project UID="P" scheme="0" CompanyType="1">' \
               '<Year UID="Y" Caption="2019"><Month UID="M" Caption="1"><Generic UID="C" linkedto="M"/>' \
               '<Generic UID="D" linkedto="Y,P,D,C"/></Month></Year></Project></vyk>' > "$seeds/link-to-month.ruq" ;;
    protectedfile) cp "$made/rich-protected.ruq" "$seeds/" ;;
    cipher) cp "$made/rich-protected.ruq" "$seeds/"; printf 'AAAAAA==' > "$seeds/base64.txt" ;;
    zip) (cd "$fixtures" && python3 -m zipfile -c "$seeds/two.zip" defaults/uk.xml datamodule/project.xml)
         (cd "$fixtures" && python3 -c 'import zipfile,sys
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z: z.write("datamodule/irish.xml")' "$seeds/stored.zip") ;;
    text) printf ',2.5E-3' > "$seeds/number"; printf '?1.2:kg?/ha?\n3.5|Tonnes/ha' > "$seeds/unit"
          printf '=2.1:(dry)?(wet)?\n4|kg/Tonnes' > "$seeds/unit-text"
          printf ';a\\x41\\u00e9\\101\\n|b|3|x' > "$seeds/escapes"; printf '|mass,ratio|1,2;3,4' > "$seeds/table" ;;
    proxyparams) printf '%s\n%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
                   '<ProxyParams server="proxy.lan" port="3128" BasicAuthentication="-1" username="ann" password=""/>' \
                   > "$seeds/proxy.dat" ;;
    memtable) printf 'Name:C;Amount:D;When\nbeta\tnote\t3\t2.5\ttrue\t2024-01-02T03:04:05\nAlpha\t\t-1\t1e3\t0\t\n' \
                > "$seeds/table" ;;
    report) printf 'Title [Company] [Page] of [TotalPages]\nyyyy-MM-dd hh:mm\nRapeseed\t12.5\nUsed oil\t3\n' \
              > "$seeds/report" ;;
    exports) printf '\x05Sheet 1\nBold;HCenter\nplain\tcomma, "quoted"\tline\r\nbreak\n\xc3\xa9\t<&>\n' \
               > "$seeds/cells" ;;
    upgrades) printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<upgrades>' \
                '<upgrade name="a.zip" v1="12" v2="4" bld="160" minbld="0" lastWrite="20260102030405" beta="0" date="20260103040506" sig="AAAA"><info>new</info><info>neu</info></upgrade>' \
                '<upgrade name="b.zip" v1="12" v2="3" bld="151" minbld="155" lastWrite="20251231235959" beta="-1" date="20260101000000" size="14" sig=""/>' \
                '</upgrades>' > "$seeds/list.xml" ;;
    settings) printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<Configuration>' \
                '<scheme><type>1</type><ShowSelectSchemeAtStartup>FALSE</ShowSelectSchemeAtStartup></scheme>' \
                '<autourlChecks><defaults>45123.5</defaults></autourlChecks>' '</Configuration>' > "$seeds/Tessaly.conf" ;;
    csvimport) printf '\0%s\r\n' 'internal REFERENCE no,Fuel Type,Quantity of fuel (liquid=litres / gas=Nm\xb3),Biofuel feedstock,COUNTRY OF ORIGIN,Land-use on 1 Jan 2008,Carbon intensity g CO2e/MJ,Biofuel production process,Voluntary Scheme 1,Type of GHG data' \
                 > "$seeds/uk.csv"
               printf '%s\r\n' '"A,1",BD,1234.5,WH,ES,CL,23.25,NG,FS,ACT' 'Gas-1,bm,2048,uco,BR,,-0.5,XX,,DEF' >> "$seeds/uk.csv"
               printf '\0\r\n%s\r\n' '1000,BD,UCO,GB,FS,GL,31.5,2,x,x,E1' > "$seeds/plain.csv" ;;
    paste) cp "$made"/clip-chain*.xml "$made/clip-links-out.xml" "$made/clip-edges.xml" "$seeds/" ;;
    formula) printf '2*(3+4)^2' > "$seeds/power"; printf 'sqrt(abs(x))+ln(exp(y))-arctg(1,5)*sh(0.5)' > "$seeds/functions" ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
}

# Filling each new block and keeping 256 MB of freed blocks aside cost more
# than the readers themselves (new pages on every input): without the fill
# and with a smaller quarantine the harnesses run three to five times faster,
# and a use after free within an input is still caught.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0:max_malloc_fill_size=0:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tools/sanitizers/ubsan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitizers/lsan.supp}
export QT_QPA_PLATFORM=offscreen
# The harnesses' scratch folders in memory where there is such a place.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# Runs one harness; extra arguments go to libFuzzer. Several jobs log to
# fuzz-<n>.log in the findings folder; one job logs here.
fuzz() {
  local target=$1 seconds=$2 jobs=$3; shift 3
  local seeds=$work/seeds/$target corpus=$work/corpus/$target findings=$work/findings/$target
  mkdir -p "$corpus" "$findings"
  seed "$target" "$seeds"
  local dict=() parallel=() dicts=()
  case $target in
    downloaded) dicts=(defaults) ;;
    project) dicts=(project "$work/seeds/made/names") ;;
    paste) dicts=(paste project "$work/seeds/made/names") ;;
    *) dicts=("$target") ;;
  esac
  # The dictionaries of a harness in one file.
  local joined=$work/dicts/$target.dict part
  mkdir -p "$work/dicts" && : > "$joined"
  for part in "${dicts[@]}"; do
    [[ $part == /* ]] || part=$PWD/tools/fuzz/$part
    if [ -f "$part.dict" ]; then cat "$part.dict" >> "$joined"; fi
  done
  [ -s "$joined" ] && dict=(-dict="$joined")
  # Inputs kept to the size of their seeds: what a run costs grows with them.
  local max_len=65536
  case $target in
    project) max_len=16384 ;;
    paste) max_len=20480 ;;
    csvimport) max_len=4096 ;;
  esac
  if [ "$jobs" -gt 1 ] || [ $# -gt 0 ]; then parallel=(-jobs="$jobs" -workers="$jobs"); fi
  (cd "$findings" && rm -f fuzz-*.log &&
   "$build/tools/fuzz/fuzz_$target" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 \
     -rss_limit_mb=2048 -max_len="$max_len" ${FUZZ_FLAGS:-} "${dict[@]}" "${parallel[@]}" \
     -artifact_prefix="$findings/" -print_final_stats=1 "$@")
}

# One line of the figures the workers of a harness logged.
summary() {
  local target=$1 findings=$work/findings/$1
  local found
  found=$(find "$findings" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
          -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  cat "$findings"/fuzz-*.log | awk -v t="$target" -v found="$found" '
    /^stat::number_of_executed_units:/ { runs += $2 }
    /^stat::average_exec_per_sec:/ { rate += $2 }
    / cov: / { for (i = 1; i < NF; ++i) if ($i == "cov:" && $(i + 1) > cov) cov = $(i + 1) }
    END { printf "%-14s %10d executions %7d/s  coverage %6d  findings %d\n", t, runs, rate, cov, found }'
}

if [ "${1:-}" = all ]; then
  runs=${2:-1000000} seconds=${3:-7200} jobs=${4:-4}
  read -r -a chosen <<< "${FUZZ_TARGETS:-${targets[*]}}"
  for target in "${chosen[@]}"; do
    fuzz "$target" "$seconds" "$jobs" -runs=$(( (runs + jobs - 1) / jobs )) >/dev/null 2>&1 || true
    summary "$target"
  done
  exit 0
fi

[ $# -ge 2 ] || { echo "usage: $0 TARGET SECONDS [JOBS] | $0 all [RUNS [SECONDS [JOBS]]]" >&2; exit 2; }
fuzz "$1" "$2" "${3:-1}"
