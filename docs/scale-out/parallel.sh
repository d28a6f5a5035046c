#!/bin/bash
# Runs a Korvel Stamp plan in shards with GNU parallel, on this machine and on others over ssh,
# then prints what is left. Running it again does only what is left.
#
#   parallel.sh PLAN SHARDS [SSHLOGIN...]
#
# PLAN is the plan's path, the same on every machine (a relative one is taken from here).
# SSHLOGIN is as GNU parallel reads it: "2/:" two slots on this machine (the default),
# "4/user@host" four slots on host. More shards than slots evens out the machines: a slot that
# finishes early takes the next shard. Exit code: 0 nothing left, 1 files left, 2+ an error.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "用法：parallel.sh PLAN SHARDS [SSHLOGIN...]" >&2
    exit 2
fi
plan=$1
shards=$2
shift 2
case $shards in
'' | *[!0-9]* | 0) echo "分片数应为正整数：$shards" >&2; exit 2 ;;
esac
case $plan in
/*) ;;
*) plan=$PWD/$plan ;;
esac
if [ ! -f "$plan" ]; then
    echo "找不到计划文件：$plan" >&2
    exit 2
fi
[ $# -gt 0 ] || set -- 2/:

logins=()
for login in "$@"; do logins+=(--sshlogin "$login"); done

# -q quotes the command as given, so a plan path with spaces or quotes reaches every machine
# unchanged and is never read by a shell as code. A shard's failure does not stop the others.
seq 0 $((shards - 1)) |
    parallel -q "${logins[@]}" --line-buffer --tagstring 'shard {}' \
        --joblog "${KORVEL_JOBLOG:-/dev/null}" \
        korvel-stamp-cli run --plan "$plan" --shard "{}/$shards" || true

exec korvel-stamp-cli plan-status "$plan"
