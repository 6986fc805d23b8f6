#!/usr/bin/env bash
# Seeds a corpus from tests/fixtures and runs one harness.
# Usage: tools/fuzz/run.sh TARGET SECONDS [JOBS]   (TARGET: simplexml, defaults,
# project, protectedfile, cipher, zip, text, proxyparams). Corpora and findings go under
# $FUZZ_WORK (default build-fuzz/fuzz-work), never into the source tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
target=$1 seconds=$2 jobs=${3:-1}
build=$(cd "${TESSALY_FUZZ_BUILD_DIR:-build-fuzz}" && pwd)
work=${FUZZ_WORK:-$build/fuzz-work}
mkdir -p "$work" && work=$(cd "$work" && pwd)
fixtures=tests/fixtures
seeds=$work/seeds/$target corpus=$work/corpus/$target findings=$work/findings/$target
mkdir -p "$seeds" "$corpus" "$findings"

small_xml() { find "$fixtures" -name '*.xml' -size -8k; }
protected_seed() {
  "$build/tools/fuzz/fuzz_make_protected_seed" "$fixtures/fuelchains/project.ruq" "$seeds/protected.ruq"
}
case $target in
  simplexml) small_xml | xargs -I{} cp {} "$seeds/" ; cp "$fixtures/fuelchains/project.ruq" "$seeds/" ;;
  defaults) cp "$fixtures"/defaults/*.xml "$fixtures"/lifecycle/*.xml "$seeds/"
            cp "$fixtures/elements/defaults.xml" "$seeds/elements.xml" ;;
  project) cp "$fixtures/fuelchains/project.ruq" "$fixtures/datamodule/project.xml" "$seeds/"; protected_seed ;;
  protectedfile) protected_seed ;;
  cipher) protected_seed; printf 'AAAAAA==' > "$seeds/base64.txt" ;;
  zip) (cd "$fixtures" && python3 -m zipfile -c "$seeds/two.zip" defaults/uk.xml datamodule/project.xml)
       (cd "$fixtures" && python3 -c 'import zipfile,sys
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z: z.write("datamodule/irish.xml")' "$seeds/stored.zip") ;;
  text) printf ',2.5E-3' > "$seeds/number"; printf '?1.2:kg?/ha?\n3.5|Tonnes/ha' > "$seeds/unit"
        printf ';a\\x41\\u00e9\\101\\n|b|3|x' > "$seeds/escapes"; printf '|mass,ratio|1,2;3,4' > "$seeds/table" ;;
  proxyparams) printf '%s\n%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
                 '<ProxyParams server="proxy.lan" port="3128" BasicAuthentication="-1" username="ann" password=""/>' \
                 > "$seeds/proxy.dat" ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tools/sanitizers/ubsan.supp}
export QT_QPA_PLATFORM=offscreen
# Several jobs log to fuzz-<n>.log in the current folder; one job logs here.
parallel=
dict=
[ -f "$PWD/tools/fuzz/$target.dict" ] && dict="-dict=$PWD/tools/fuzz/$target.dict"
if [ "$jobs" -gt 1 ]; then parallel="-jobs=$jobs -workers=$jobs"; cd "$findings"; fi
"$build/tools/fuzz/fuzz_$target" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 ${FUZZ_FLAGS:-} $dict $parallel -artifact_prefix="$findings/" -print_final_stats=1
