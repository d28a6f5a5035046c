#!/bin/bash
# Tries the scale-out recipes beside this script against a real korvel-stamp-cli: makes small
# clips of mixed sizes with ffmpeg, plans them, runs each recipe that this machine offers, and
# checks with plan-status that nothing is left. It then removes two outputs and checks that
# plan-status names exactly their sources and that a second run of the recipe redoes only them.
#
#   check-recipes.sh [-n CLIPS] [-s SHARDS] [-k] [RECIPE...]
#
# RECIPE is parallel, slurm or k8s (the Indexed Job, simulated: its command runs once for every
# index with JOB_COMPLETION_INDEX set). Without one, every recipe whose tools are here runs:
# parallel when GNU parallel is installed, slurm when sinfo reports a node that is up, k8s when
# python3 can read YAML. -k keeps the work folder (a failed check always keeps it).
#
# Environment:
#   KORVEL_CLI          the program to try (default: korvel-stamp-cli on PATH)
#   KORVEL_CHECK_DIR    the folder in which the work folder is made (default: TMPDIR, and the
#                       work folder private); the ssh logins and Slurm nodes must reach it at
#                       the same path and may write where it lets them
#   KORVEL_SSHLOGINS    more GNU parallel logins, e.g. "2/user@host" (default: only "2/:")
#   KORVEL_SLURM_CPUS   --cpus-per-task for the array (default 1)
# Exit code: 0 when every recipe that ran passed, 1 otherwise.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
clips=12
shards=3
keep=0
while getopts n:s:k opt; do
    case $opt in
    n) clips=$OPTARG ;;
    s) shards=$OPTARG ;;
    k) keep=1 ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
# The re-run check removes the outputs of the 2nd and the 5th clip.
if ! [[ $clips =~ ^[0-9]+$ && $clips -ge 5 && $shards =~ ^[0-9]+$ && $shards -ge 1 ]]; then
    echo "片段数应为不小于 5 的整数，分片数应为正整数：-n $clips -s $shards" >&2
    exit 2
fi

cli=${KORVEL_CLI:-$(command -v korvel-stamp-cli || true)}
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
    echo "找不到 korvel-stamp-cli：请把它放到 PATH 上，或用 KORVEL_CLI 指定" >&2
    exit 2
fi
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
# The recipes call the program by name, as they do on a cluster.
PATH="$(dirname "$cli"):$PATH"
export PATH
[ "$(command -v korvel-stamp-cli)" = "$cli" ] || { echo "PATH 上的 korvel-stamp-cli 不是 $cli" >&2; exit 2; }

work=$(mktemp -d "${KORVEL_CHECK_DIR:-${TMPDIR:-/tmp}}/korvel-recipes.XXXXXX") || exit 2
# A folder given for other logins to share gives them the access it gives them itself.
[ -z "${KORVEL_CHECK_DIR:-}" ] || chmod "$(stat -c %a "$KORVEL_CHECK_DIR")" "$work"
echo "工作目录：$work"

failures=0
# A failed check keeps the folder, for its logs.
cleanup() {
    if [ "$keep" = 1 ] || [ $failures -gt 0 ]; then
        echo "工作目录已保留：$work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
fail() {
    echo "失败：$*" >&2
    failures=$((failures + 1))
}

make_clips() {
    local dir=$1 sizes=(320x240 640x360 160x120 360x640) i size dur ext
    mkdir -p "$dir"
    for ((i = 1; i <= clips; i++)); do
        size=${sizes[$(((i - 1) % ${#sizes[@]}))]}
        dur=$((1 + i % 2))
        ext=mp4
        [ $((i % 5)) -eq 0 ] && ext=mov
        ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$size:rate=25:duration=$dur" \
            -f lavfi -i "sine=frequency=$((300 + 40 * i)):duration=$dur" \
            -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest \
            "$dir/$(printf 'clip %02d' "$i").$ext" || return 1
    done
}

# plan RECIPE: writes $work/RECIPE/plan.json for the clips, outputs into $work/RECIPE/out.
plan() {
    local dir=$work/$1
    mkdir -p "$dir"
    # shellcheck disable=SC2086 # KORVEL_CHECK_SETTINGS is a list of options
    korvel-stamp-cli plan --set "start=2024-05-13 08:30:00" --set parallel=1 \
        ${KORVEL_CHECK_SETTINGS:-} -o "$dir/out" "$work/clips" >"$dir/plan.json" ||
        { fail "$1: plan 失败"; return 1; }
}

# Prints "index<TAB>source<TAB>output" of every file of a plan, from plan-status --json.
plan_files() {
    korvel-stamp-cli plan-status "$1" --json |
        python3 -c 'import json,sys
for line in sys.stdin:
    r = json.loads(line)
    print(r["index"], r["source"], r["output"], sep="\t")'
}

# check_done RECIPE: nothing left, every output there, a report for every shard.
check_done() {
    local dir=$work/$1 left k
    left=$(korvel-stamp-cli plan-status "$dir/plan.json")
    local rc=$?
    if [ $rc -ne 0 ] || [ -n "$left" ]; then
        fail "$1: plan-status 退出码 $rc，剩余：$left"
        return 1
    fi
    for ((k = 0; k < shards; k++)); do
        compgen -G "$dir/out/.korvel-plan-*.shard-$k-of-$shards.json" >/dev/null ||
            { fail "$1: 没有分片 $k/$shards 的报告"; return 1; }
    done
    echo "通过：$1，$clips 个文件，$shards 个分片，无剩余"
}

# check_rerun RECIPE COMMAND...: removes two outputs, checks that plan-status lists exactly
# their sources, runs COMMAND again and checks that only those two were written anew.
check_rerun() {
    local name=$1 dir=$work/$1
    shift
    local files removed expected before after left
    files=$(plan_files "$dir/plan.json") || { fail "$name: plan-status --json 失败"; return 1; }
    removed=$(printf '%s\n' "$files" | awk -F'\t' 'NR == 2 || NR == 5')
    expected=$(printf '%s\n' "$removed" | cut -f2)
    printf '%s\n' "$removed" | cut -f3 | while IFS= read -r out; do rm -f -- "$out"; done
    left=$(korvel-stamp-cli plan-status "$dir/plan.json")
    local rc=$?
    if [ $rc -ne 1 ] || [ "$left" != "$expected" ]; then
        fail "$name: 删除两个输出后 plan-status 应以 1 退出并列出：$expected；实际（$rc）：$left"
        return 1
    fi
    before=$(printf '%s\n' "$files" | cut -f3 | while IFS= read -r out; do stat -c '%i %.9Y %n' -- "$out" 2>/dev/null; done)
    "$@" >"$dir/rerun.log" 2>&1
    check_done "$name" >/dev/null || return 1
    after=$(printf '%s\n' "$files" | cut -f3 | while IFS= read -r out; do stat -c '%i %.9Y %n' -- "$out"; done)
    local rewritten
    rewritten=$(comm -13 <(printf '%s\n' "$before" | sort) <(printf '%s\n' "$after" | sort) | cut -d' ' -f3- | sort)
    [ "$rewritten" = "$(printf '%s\n' "$removed" | cut -f3 | sort)" ] ||
        { fail "$name: 重跑应只写两个被删的输出；实际写了：$rewritten"; return 1; }
    echo "通过：$name 重跑，只补做了 2 个文件"
}

run_parallel() {
    plan parallel || return
    local logins=(2/:)
    # shellcheck disable=SC2206 # logins are words
    [ -n "${KORVEL_SSHLOGINS:-}" ] && logins+=($KORVEL_SSHLOGINS)
    local cmd=("$here/parallel.sh" "$work/parallel/plan.json" "$shards" "${logins[@]}")
    "${cmd[@]}" >"$work/parallel/run.log" 2>&1
    local rc=$?
    [ $rc -eq 0 ] || { fail "parallel: parallel.sh 退出码 $rc（见 $work/parallel/run.log）"; return; }
    check_done parallel && check_rerun parallel "${cmd[@]}"
}

# Submits the array and its status job and waits until both have left the queue.
slurm_submit() {
    local dir=$work/slurm job status waited=0
    job=$(sbatch --parsable --chdir "$dir" --array="0-$((shards - 1))" \
        --cpus-per-task="${KORVEL_SLURM_CPUS:-1}" "$here/slurm-stamp.sbatch" "$dir/plan.json") || return 1
    job=${job%%;*}
    status=$(sbatch --parsable --chdir "$dir" --dependency="afterany:$job" \
        "$here/slurm-status.sbatch" "$dir/plan.json") || return 1
    status=${status%%;*}
    while [ -n "$(squeue -h -j "$job,$status" 2>/dev/null)" ]; do
        sleep 2
        waited=$((waited + 2))
        [ $waited -lt 900 ] || { scancel "$job" "$status"; echo "Slurm 作业超时" >&2; return 1; }
    done
    echo "$status" >"$dir/status-job"
}

run_slurm() {
    plan slurm || return
    local dir=$work/slurm
    slurm_submit >"$dir/run.log" 2>&1 || { fail "slurm: 提交或等待失败（见 $dir/run.log）"; return; }
    local log
    log=$dir/korvel-status-$(cat "$dir/status-job").log
    [ -f "$log" ] || { fail "slurm: 跟随作业没有运行（缺少 $log）"; return; }
    [ ! -s "$log" ] || { fail "slurm: 跟随作业列出了剩余文件：$(cat "$log")"; return; }
    check_done slurm && check_rerun slurm slurm_submit
}

# Reads the Indexed Job's manifest and prints N and the command, one word a line, after checking
# what the recipe relies on.
k8s_command() {
    python3 - "$here/stamp-job.yaml" "$here/footage-volume.yaml" <<'PY'
import sys, yaml
job = yaml.safe_load(open(sys.argv[1]))
claim = yaml.safe_load(open(sys.argv[2]))
spec = job["spec"]
known = {"activeDeadlineSeconds", "backoffLimit", "backoffLimitPerIndex", "completionMode",
         "completions", "managedBy", "manualSelector", "maxFailedIndexes", "parallelism",
         "podFailurePolicy", "podReplacementPolicy", "selector", "successPolicy", "suspend",
         "template", "ttlSecondsAfterFinished"}
pod = spec["template"]["spec"]
rules = spec.get("podFailurePolicy", {}).get("rules", [])
(box,) = pod["containers"]
cmd = box["command"]
n = spec["completions"]
mounts = {m["name"]: m["mountPath"] for m in box["volumeMounts"]}
claims = {v["name"]: v["persistentVolumeClaim"]["claimName"] for v in pod["volumes"]}
checks = [
    (job["apiVersion"] == "batch/v1" and job["kind"] == "Job", "batch/v1 Job"),
    (set(spec) <= known, "unknown JobSpec fields: %s" % sorted(set(spec) - known)),
    (spec["completionMode"] == "Indexed", "completionMode Indexed"),
    (1 <= spec.get("parallelism", 1) <= n, "parallelism at most completions"),
    (pod["restartPolicy"] == "Never", "restartPolicy Never (backoffLimitPerIndex needs it)"),
    (cmd[:3] == ["korvel-stamp-cli", "run", "--plan"], "command runs the plan"),
    ("--shard" not in cmd and cmd[cmd.index("--shards") + 1] == str(n), "--shards equals completions"),
    (all(set(r) <= {"action", "onExitCodes", "onPodConditions"}
         and r["action"] in ("FailJob", "FailIndex", "Ignore", "Count")
         and r.get("onExitCodes", {}).get("containerName", box["name"]) == box["name"]
         and 0 not in r.get("onExitCodes", {}).get("values", [])
         for r in rules), "podFailurePolicy rules"),
    (not any(r["action"] == "FailIndex" for r in rules) or "backoffLimitPerIndex" in spec,
     "FailIndex needs backoffLimitPerIndex"),
    (claim["kind"] == "PersistentVolumeClaim" and "ReadWriteMany" in claim["spec"]["accessModes"], "claim ReadWriteMany"),
    (claim["metadata"]["name"] in claims.values(), "job mounts the claim"),
    (cmd[3].startswith(mounts[next(iter(claims))] + "/"), "plan on the shared volume"),
]
bad = [what for ok, what in checks if not ok]
if bad:
    sys.exit("manifest: " + "; ".join(bad))
print(n)
print(mounts[next(iter(claims))])
print("\n".join(cmd))
PY
}

k8s_simulate() {
    local dir=$work/k8s n mount cmd=() i pids=() rc=0
    mapfile -t cmd < <(k8s_command) || return 1
    [ ${#cmd[@]} -gt 3 ] || return 1
    n=${cmd[0]}
    mount=${cmd[1]}
    cmd=("${cmd[@]:2}")
    # The volume is mounted at $mount in every pod; here the work folder stands in for it.
    cmd=("${cmd[@]//"$mount"/$dir}")
    for ((i = 0; i < n; i++)); do
        JOB_COMPLETION_INDEX=$i "${cmd[@]}" >"$dir/pod-$i.log" 2>&1 &
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i" || rc=1; done
    echo "$n" >"$dir/shards"
    return $rc
}

run_k8s() {
    plan k8s || return
    local dir=$work/k8s saved=$shards
    # The plan sits where the manifest expects it, relative to the volume.
    k8s_simulate >"$dir/run.log" 2>&1 || { fail "k8s: 模拟失败（见 $dir/run.log 与 $dir/pod-*.log）"; return; }
    shards=$(cat "$dir/shards")
    check_done k8s && check_rerun k8s k8s_simulate
    shards=$saved
}

recipes=("$@")
if [ ${#recipes[@]} -eq 0 ]; then
    command -v parallel >/dev/null && recipes+=(parallel)
    sinfo -h -o '%a %T' 2>/dev/null | grep -Eq '^up (idle|mixed|allocated)' && recipes+=(slurm)
    python3 -c 'import yaml' 2>/dev/null && recipes+=(k8s)
fi
[ ${#recipes[@]} -gt 0 ] || { echo "这台机器上没有可试的方案" >&2; exit 1; }

make_clips "$work/clips" || { echo "ffmpeg 无法生成测试片段" >&2; exit 1; }
for recipe in "${recipes[@]}"; do
    case $recipe in
    parallel) run_parallel ;;
    slurm) run_slurm ;;
    k8s) run_k8s ;;
    *) fail "未知方案：$recipe" ;;
    esac
done
[ $failures -eq 0 ] && echo "全部方案通过：${recipes[*]}"
[ $failures -eq 0 ]
