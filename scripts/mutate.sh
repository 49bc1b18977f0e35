#!/usr/bin/env bash
# Mutation pass over the rules and the environment: makes one small fault at a
# time in a copy of the sources (a comparison flipped, a number off by one, a
# sign or a logical operator swapped, a statement or a branch taken out, a
# constant changed), rebuilds, and runs the fast suites. A mutant the tests
# let through (a survivor) is a fault they would miss, unless it cannot
# change behaviour at all. Slow: one rebuild and one test run per mutant.
#
# Usage: scripts/mutate.sh [--sample N] [--seed S] [--jobs J] [FILE...]
#   FILE       sources to mutate, relative to the repository
#              (default: every .cpp and .h under engine/ and environment/,
#              and the whole-file reader of base/)
#   --sample N at most N mutants per file, drawn with --seed (default: all)
# Works in build/mutate (a copy of the sources and its own build); the report
# is build/mutate/report.txt, survivors last. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
sample=0
seed=1
jobs=2
files=()
while (($#)); do
  case "$1" in
    --sample) sample="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) files+=("$1"); shift ;;
  esac
done
if ((${#files[@]} == 0)); then
  # The sound output and its ports to the sound server are left out: they
  # are built with the window and have tests of their own there. So is the
  # level packer, a build step whose faults stop the build or show in the
  # packed levels, not a part these suites test.
  mapfile -t files < <(git ls-files 'engine/*.cpp' 'engine/*.h' 'environment/*.cpp' \
    'environment/*.h' 'base/whole_file.*' | grep -v -e '^environment/sound\.' \
    -e '^environment/pulse_api\.h$' -e '^engine/ports\.h$' -e '^engine/pack_levels\.cpp$')
fi

work="$repo/build/mutate"
src="$work/src"
bin="$work/build"
mkdir -p "$work"
rm -rf "$src"
mkdir -p "$src"
# The sources as they are now, committed or not, stamped now: with their own
# times they could be older than objects an interrupted run built from a
# mutant, and the build would keep the mutant.
git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xmf - -C "$src"

# The standard library checks its bounds here, as the sanitizer build in CI
# would: a mutant that reads outside an array is caught, not left to chance.
cmake -S "$src" -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRATORY_UI=OFF \
  -DCRATORY_BENCH=OFF -DCRATORY_TESTS=ON -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS \
  >"$work/configure.log"
targets=(engine_tests environment_tests)
# Where each is built: the tests mirror the source folders.
declare -A folder=([engine_tests]=tests/engine [environment_tests]=tests/environment)
build() { nice -n 15 cmake --build "$bin" -j "$jobs" --target "${targets[@]}" >"$work/build.log" 2>&1; }
# Runs the suites the last build linked afresh (all of them with "all"); fails
# when one of them fails.
suites() {
  local t
  for t in "${targets[@]}"; do
    [[ "${1:-}" == all ]] || grep -q "Linking CXX executable ${folder[$t]}/$t\$" "$work/build.log" || continue
    # A mutant that loops for ever is stopped by the CPU time it has used
    # (the suites need about a second of it), which a busy machine does not
    # stretch; the clock is a last resort for one that sleeps or waits.
    (cd "$bin/${folder[$t]}" && ulimit -t 10 && nice -n 15 timeout 300 "./$t" --gtest_brief=1) \
      >>"$work/test.log" 2>&1 ||
      return 1
  done
}
echo "building the unmutated copy"
build || { echo "the unmutated sources do not build: see $work/build.log"; exit 1; }
: >"$work/test.log"
suites all || { echo "the unmutated sources fail their tests: see $work/test.log"; exit 1; }

# Lists the mutants of one file, one a line: LINE<TAB>START<TAB>END<TAB>REPLACEMENT<TAB>KIND.
mutants() {
  python3 - "$1" "$sample" "$seed" <<'PY'
import random, re, sys

path, sample, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = open(path, encoding="utf-8").read().split("\n")

def code_spans(line, in_block):
    """The parts of a line that are code: not comments, strings or characters."""
    spans, i, start, n = [], 0, 0, len(line)
    if in_block:
        end = line.find("*/")
        if end < 0:
            return [], True
        i = start = end + 2
    while i < n:
        two = line[i:i + 2]
        if two == "//":
            break
        if two == "/*":
            spans.append((start, i))
            end = line.find("*/", i + 2)
            if end < 0:
                return spans, True
            i = start = end + 2
            continue
        if line[i] in "\"'":
            spans.append((start, i))
            quote, i = line[i], i + 1
            while i < n and line[i] != quote:
                i += 2 if line[i] == "\\" else 1
            i += 1
            start = i
            continue
        i += 1
    spans.append((start, min(i, n)))
    return spans, False

# Operators swapped, each written as clang-format spaces it (binary ones
# between blanks, so templates and pointers are left alone).
swaps = [
    (r" == ", [" != "], "comparison"), (r" != ", [" == "], "comparison"),
    (r" < ", [" <= ", " >= "], "comparison"), (r" > ", [" >= ", " <= "], "comparison"),
    (r" <= ", [" < ", " > "], "comparison"), (r" >= ", [" > ", " < "], "comparison"),
    (r" && ", [" || "], "logic"), (r" \|\| ", [" && "], "logic"),
    (r" \+ ", [" - "], "arithmetic"), (r" - ", [" + "], "arithmetic"),
    (r" \* ", [" / "], "arithmetic"),
    (r"\+\+", ["--"], "step"), (r"(?<![-])--(?!>)", ["++"], "step"),
    (r" \+= ", [" -= "], "arithmetic"), (r" -= ", [" += "], "arithmetic"),
    (r"\btrue\b", ["false"], "constant"), (r"\bfalse\b", ["true"], "constant"),
    (r"!(?!=)", ["@"], "negation"),  # @: nothing in its place
]
number = re.compile(r"(?<![\w.])(\d+)(?![\w.])")
out, in_block = [], False
for no, line in enumerate(lines, 1):
    stripped = line.strip()
    spans, in_block_next = code_spans(line, in_block)
    in_block = in_block_next
    if stripped.startswith("#") or not stripped:
        continue
    for a, b in spans:
        part = line[a:b]
        for pattern, reps, kind in swaps:
            for m in re.finditer(pattern, part):
                for rep in reps:
                    out.append((no, a + m.start(), a + m.end(), rep, kind))
        for m in number.finditer(part):
            value = int(m.group(1))
            for rep in {value + 1, max(value - 1, 0)} - {value}:
                out.append((no, a + m.start(), a + m.end(), str(rep), "number"))
    # A statement taken out, a branch never or always taken.
    code = "".join(line[a:b] for a, b in spans).strip()
    if not code:
        continue
    m = re.match(r"(\s*)(if|else if) \(", line)
    if m and code.endswith(("{", ")", ";")):
        open_at = line.index("(", m.end(1))
        depth, j = 0, open_at
        while j < len(line):
            depth += {"(": 1, ")": -1}.get(line[j], 0)
            if depth == 0:
                break
            j += 1
        if depth == 0:
            out.append((no, open_at, j + 1, "(false)", "branch"))
            out.append((no, open_at, j + 1, "(true)", "branch"))
    elif (code.endswith(";") and not code.startswith(("return", "case", "default", "using",
                                                      "namespace", "}", "struct", "class",
                                                      "enum", "template", "friend"))
          and "(" in code and "=" not in code.split("(")[0]
          and not re.match(r"^[\w:<>,\s&*]+\s+[\w]+\s*[({=]", code)):
        # A call or an expression standing alone.
        start = len(line) - len(line.lstrip())
        out.append((no, start, len(line), "/* removed */", "statement"))
    elif code.endswith(";") and re.match(r"^(\+\+|--)?[\w.\[\]>-]+(\s*[-+*/|&]?=|\+\+|--)", code):
        start = len(line) - len(line.lstrip())
        out.append((no, start, len(line), "/* removed */", "statement"))
if sample and len(out) > sample:
    random.Random(seed).shuffle(out)
    out = sorted(out[:sample])
for no, a, b, rep, kind in out:
    print(f"{no}\t{a}\t{b}\t{rep}\t{kind}")
PY
}

report="$work/report.txt"
: >"$report"
total=0; killed=0; stillborn=0; survived=0
for f in "${files[@]}"; do
  [[ -f "$src/$f" ]] || { echo "no such source: $f"; continue; }
  cp "$src/$f" "$work/original"
  while IFS=$'\t' read -r no a b rep kind; do
    python3 - "$work/original" "$src/$f" "$no" "$a" "$b" "$rep" <<'PY'
import sys
orig, dest, no, a, b, rep = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
lines = open(orig, encoding="utf-8").read().split("\n")
line = lines[no - 1]
lines[no - 1] = line[:a] + ("" if rep == "@" else rep) + line[b:]
open(dest, "w", encoding="utf-8").write("\n".join(lines))
PY
    total=$((total + 1))
    was="$(sed -n "${no}p" "$work/original" | sed 's/^[[:space:]]*//')"
    now="$(sed -n "${no}p" "$src/$f" | sed 's/^[[:space:]]*//')"
    if ! build; then
      stillborn=$((stillborn + 1))
      status="does not build"
    elif ! grep -q 'Linking CXX executable tests/' "$work/build.log"; then
      # Nothing the fast suites run was built from this file.
      stillborn=$((stillborn + 1))
      status="not in the fast suites"
    else
      : >"$work/test.log"
      if suites; then
        survived=$((survived + 1))
        status="SURVIVED"
      else
        killed=$((killed + 1))
        status="killed"
      fi
    fi
    printf '%s:%s [%s] %s\n    was: %s\n    now: %s\n' "$f" "$no" "$kind" "$status" "$was" "$now" >>"$report"
    printf '%-16s %s:%s [%s] %s\n' "$status" "$f" "$no" "$kind" "$now"
  done < <(mutants "$work/original")
  cp "$work/original" "$src/$f"
done
build || true
{
  echo
  echo "mutants: $total, killed: $killed, not building or not tested here: $stillborn," \
    "survived: $survived"
  echo "survivors:"
  grep -A2 'SURVIVED' "$report" | grep -v '^--$' || echo "    none"
} | tee -a "$report"
