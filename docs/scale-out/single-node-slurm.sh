#!/bin/bash
# Brings up a Slurm cluster of one node on this machine, to try the job-array recipe:
# munged, slurmctld and slurmd started by hand (no systemd needed). Run as root after
#   apt-get install -y slurm-wlm munge
#
#   single-node-slurm.sh start | stop | status
#
# start writes /etc/slurm/slurm.conf for this host when there is none; an existing one is kept.
set -euo pipefail

conf=/etc/slurm/slurm.conf

write_conf() {
    local node
    # slurmd -C prints this host's NodeName, CPUs, sockets, cores and memory as slurm.conf
    # wants them; the uptime it adds is no configuration.
    node=$(slurmd -C | head -n 1 | sed 's/ UpTime=.*//')
    cat >"$conf" <<CONF
# One node that is its own controller, for trying job arrays. Jobs run as the user who submits
# them; processes are tracked without cgroups, so it runs inside containers too.
ClusterName=korvel-try
SlurmctldHost=$(hostname -s)
SlurmUser=slurm
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
StateSaveLocation=/var/spool/slurmctld
SlurmdSpoolDir=/var/spool/slurmd
SlurmctldPidFile=/run/slurmctld.pid
SlurmdPidFile=/run/slurmd.pid
SlurmctldLogFile=/var/log/slurm/slurmctld.log
SlurmdLogFile=/var/log/slurm/slurmd.log
ReturnToService=2
MpiDefault=none
$node State=UNKNOWN
PartitionName=try Nodes=$(hostname -s) Default=YES MaxTime=INFINITE State=UP
CONF
}

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

start() {
    [ -f "$conf" ] || write_conf
    install -d -o munge -g munge -m 755 /run/munge
    install -d -o slurm -g slurm /var/spool/slurmctld /var/log/slurm
    install -d /var/spool/slurmd
    # The package makes the key at install time; munged refuses to start without it.
    [ -s /etc/munge/munge.key ] || { echo "缺少 /etc/munge/munge.key：请重新安装 munge" >&2; exit 1; }
    pgrep -u munge -x munged >/dev/null || runuser -u munge -- /usr/sbin/munged
    running /run/slurmctld.pid || slurmctld
    running /run/slurmd.pid || slurmd
    for _ in $(seq 20); do
        sinfo -h -o '%T' 2>/dev/null | grep -Eq '^(idle|mixed|allocated)' && { sinfo; return; }
        sleep 1
    done
    echo "节点未就绪，见 /var/log/slurm/" >&2
    exit 1
}

stop() {
    local pid
    for pid in /run/slurmd.pid /run/slurmctld.pid; do
        running "$pid" && kill "$(cat "$pid")"
    done
    if [ -f /run/munge/munged.pid ] && kill -0 "$(cat /run/munge/munged.pid)" 2>/dev/null; then
        kill "$(cat /run/munge/munged.pid)"
    fi
    return 0
}

case ${1:-} in
start) start ;;
stop) stop ;;
status) sinfo && squeue ;;
*) echo "用法：single-node-slurm.sh start | stop | status" >&2; exit 2 ;;
esac
