#!/usr/bin/env bash
# A map spread over tiles the ways the README shows, merged, must be the whole
# map made in one run, byte for byte.
#
#   map_spread.sh parallel DESCENT_MAP SOURCE_DIR
#     runs the README's GNU parallel example as written, a map of
#     himmelblau, with this machine (`:`) as its only host and a small size;
#   map_spread.sh slurm DESCENT_MAP SOURCE_DIR
#     starts a one-node Slurm cluster of its own on localhost (its own
#     slurm.conf, MUNGE key and sockets in a temporary directory), submits
#     docs/map-slurm.sh as an array of 4 tiles of a typed function with its
#     gradient, whose texts hold blanks and ";", merges them in a job that
#     depends on the array, and stops the cluster again, also on failure;
#   map_spread.sh outside DESCENT_MAP SOURCE_DIR
#     runs docs/map-slurm.sh by hand, outside Slurm: it must say so in one
#     line on standard error, fail and write nothing.
#
# Exit status 0 when the merged map is the whole map, 1 when it is not or a
# step failed, 77 (a skip) when the cluster cannot start here; under CI=true
# a cluster that cannot start is a failure.
set -euo pipefail

way=${1:?usage: map_spread.sh parallel|slurm|outside DESCENT_MAP SOURCE_DIR}
map=$(realpath "${2:?the descent-map to run}")
source_dir=$(realpath "${3:?the source directory}")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/map_spread.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
work=$tmp/work
mkdir "$work"
# The tiles' jobs call descent-map by name, as on a machine where it is installed.
PATH=$(dirname "$map"):$PATH

fail() {
    echo "map_spread: $*" >&2
    exit 1
}

# The whole map in one run, of the size $1 and the options after it, against
# which the merged one is compared.
whole() {
    "$map" --quiet --size "$1" "${@:2}" --png "$tmp/whole.png" --csv "$tmp/whole.csv"
}

same() {
    cmp "$tmp/whole.$1" "$work/map.$1" || fail "the merged $1 differs from the whole map's"
}

spread_with_parallel() {
    local size=48,40 block
    # The example is the lines from `parallel --sshlogin` to the merge.
    block=$(sed -n '/^parallel --sshlogin /,/^descent-map --merge /p' "$source_dir/README.md")
    [[ $block == *"--sshlogin 1/:,1/host1,1/host2 "* && $block == *"--function himmelblau --size 4096,4096 "* ]] ||
        fail "README.md has no GNU parallel example with --sshlogin 1/:,1/host1,1/host2 and --function himmelblau --size 4096,4096"
    block=${block/--sshlogin 1\/:,1\/host1,1\/host2 /--sshlogin 1\/: }
    block=${block/--size 4096,4096 /--size $size }
    # parallel keeps its own files under $HOME; these stay in the test's directory.
    mkdir "$tmp/home"
    (cd "$work" && HOME=$tmp/home sh -e -c "$block") || fail "the README's example failed: $block"
    whole "$size" --function himmelblau
    same png
}

# The cluster cannot start here: a skip, but a failure where CI must run it.
cannot_start() {
    echo "map_spread: the one-node Slurm cluster cannot start: $*" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
}

# A TCP port that nothing on this machine listens on.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        # /proc/net/tcp* list the local address as ADDR:PORT in hexadecimal.
        grep -qi ":$(printf '%04X' "$port") " /proc/net/tcp /proc/net/tcp6 2>/dev/null || break
    done
    echo "$port"
}

# Waits up to $1 seconds for the command after $2 to succeed, as long as the
# command $2 does.
await() {
    local end=$((SECONDS + $1)) still=$2
    shift 2
    while "$still"; do
        "$@" && return 0
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
    return 1
}

# The cluster's daemons, in the order of their start. Each gets SIGTERM
# when this script ends, even by SIGKILL (setpriv --pdeathsig), so that none
# outlives the test.
daemons=()
# The node's resources, as slurmd finds them on this machine.
hardware=

# Cancels what is still running on the cluster, then stops its daemons in the
# reverse order of their start, each by its own process id.
stop_cluster() {
    if ((${#daemons[@]} == 3)) && kill -0 "${daemons[1]}" 2>/dev/null; then
        timeout 20 scancel --full --quiet --user="$(id -un)" 2>/dev/null || true
        await 20 true no_jobs_left || true
    fi
    local i
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        stop "${daemons[i]}"
    done
    rm -rf "$tmp"
}

# Stops the daemon $1: SIGTERM, and SIGKILL if it has not ended 3 s later.
stop() {
    kill "$1" 2>/dev/null || return 0
    await 3 true ended_process "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Whether the process $1, a child of this script, has ended: it is gone or
# waits to be reaped (state Z).
ended_process() {
    local stat
    stat=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "${stat%% *}" = Z ]
}

no_jobs_left() {
    [ -z "$(squeue --noheader --format=%i 2>/dev/null)" ]
}

# The last errors a daemon wrote, on one line, to say why it did not come up.
last_word() {
    { grep -iE 'error|fatal' "$1" || tail -n 1 "$1"; } 2>/dev/null | tail -n 3 | paste -sd ';' | sed 's/;/; /g'
}

start_cluster() {
    local need
    PATH=$PATH:/usr/sbin
    for need in setpriv munged mungekey slurmctld slurmd sbatch squeue sinfo scontrol scancel; do
        command -v "$need" >/dev/null || cannot_start "$need is not installed (bash scripts/setup.sh slurm-wlm munge)"
    done
    local user host
    user=$(id -un)
    host=$(hostname -s 2>/dev/null || hostname)
    mkdir -m 700 "$tmp/munge" "$tmp/state" "$tmp/spool"

    # MUNGE signs the messages between the daemons and the clients: a key and
    # a socket of this cluster's own, not the machine's.
    mungekey --create --keyfile="$tmp/munge/key" 2>"$tmp/munge/mungekey.err" ||
        cannot_start "mungekey: $(last_word "$tmp/munge/mungekey.err")"
    # --force: munged would refuse a socket that not every user can reach,
    # and this one lies in the test's private directory.
    setpriv --pdeathsig TERM munged --foreground --force --key-file="$tmp/munge/key" --socket="$tmp/munge/socket" \
        --pid-file="$tmp/munge/pid" --log-file="$tmp/munge/log" --seed-file="$tmp/munge/seed" \
        >"$tmp/munged.out" 2>&1 &
    daemons+=($!)
    await 10 up test -S "$tmp/munge/socket" || cannot_start "munged does not answer after 10 s"

    # The node is this machine as slurmd finds it.
    hardware=$(slurmd -C 2>/dev/null | sed -n 's/^NodeName=[^ ]* //p')
    [ -n "$hardware" ] || cannot_start "slurmd -C does not describe this machine"
    local ctld_port slurmd_port
    ctld_port=$(free_port)
    slurmd_port=$(free_port)
    while ((slurmd_port == ctld_port)); do slurmd_port=$(free_port); done
    export SLURM_CONF=$tmp/slurm.conf
    # One node of this machine's cores, on ports that are free; the scheduler
    # looks at its queue every second, a merge that waits on tiles that
    # failed is cancelled, and a job's processes are killed 5 s after SIGTERM.
    cat >"$SLURM_CONF" <<CONF
ClusterName=descent
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=5
DependencyParameters=kill_invalid_depend
SchedulerParameters=sched_interval=1
NodeName=$host NodeAddr=127.0.0.1 $hardware State=UNKNOWN
PartitionName=map Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
    # The cluster uses no cgroup, but slurmd loads a cgroup plugin all the
    # same; naming one spares the detection, which fails where /sys/fs/cgroup
    # is not mounted (a chroot, some containers).
    echo "CgroupPlugin=cgroup/v1" >"$tmp/cgroup.conf"
    setpriv --pdeathsig TERM slurmctld -D -i >"$tmp/slurmctld.out" 2>&1 &
    daemons+=($!)
    setpriv --pdeathsig TERM slurmd -D -N "$host" >"$tmp/slurmd.out" 2>&1 &
    daemons+=($!)
    await 30 up node_idle "$host" ||
        cannot_start "node $host is not idle after 30 s: $(sinfo --noheader --format='%T %E' 2>&1 | head -n 1)"
}

# Whether every daemon started so far still runs; the first that has ended
# ends the test, with the last line it wrote.
up() {
    local i names=(munged slurmctld slurmd)
    for i in "${!daemons[@]}"; do
        kill -0 "${daemons[i]}" 2>/dev/null || cannot_start "${names[i]} ended: $(last_word "$tmp/${names[i]}.out")"
    done
}

node_idle() {
    # sinfo retries for a while where the controller does not answer.
    [ "$(timeout 5 sinfo --noheader --nodes="$1" --format=%T 2>/dev/null)" = idle ]
}

# Whether the jobs named have all left the queue.
ended() {
    [ -z "$(squeue --noheader --format=%i --jobs="$1" 2>/dev/null)" ]
}

# Whether the job $1 ended with $2 tasks, all completed with exit status 0.
completed() {
    local states
    states=$(scontrol --oneliner show job "$1" | grep -o 'JobState=[A-Z_]* .* ExitCode=[0-9:]*' |
        sed 's/ .* / /' | sort | uniq -c | sed 's/^ *//')
    [ "$states" = "$2 JobState=COMPLETED ExitCode=0:0" ]
}

# What became of the jobs named, and what they and the daemons wrote.
tell_jobs() {
    {
        local job log
        for job in "$@"; do
            scontrol --oneliner show job "$job" 2>&1 | grep -o 'JobId=[0-9]* .*JobState=[A-Z_]* [^ ]* [^ ]*'
        done
        for log in "$work"/*.log "$work"/*.out "$tmp/slurmd.log" "$tmp/slurmctld.log"; do
            [ -e "$log" ] || continue
            echo "--- ${log##*/}"
            tail -n 20 "$log"
        done
    } >&2
}

spread_with_slurm() {
    trap stop_cluster EXIT
    trap 'exit 1' INT TERM HUP
    start_cluster
    local size=48,40 cpus tiles merge
    # Two cores a task where the node has them: descent-map's threads come from Slurm too.
    cpus=$(sed -n 's/.*CPUs=\([0-9]*\).*/\1/p' <<<"$hardware")
    cpus=$((cpus >= 2 ? 2 : 1))
    cd "$work"
    tiles=$(DESCENT_MAP_TILES=4 DESCENT_MAP_SIZE=$size DESCENT_MAP_FUNCTION='x^2 + y^2*(x - 1)^2' \
        DESCENT_MAP_GRADIENT='2*x + 2*y^2*(x - 1); 2*y*(x - 1)^2' \
        sbatch --parsable --array=0-3 --cpus-per-task="$cpus" "$source_dir/docs/map-slurm.sh") ||
        fail "sbatch refused the job array"
    merge=$(sbatch --parsable --dependency=afterok:"$tiles" \
        --wrap 'descent-map --merge tile*.csv --png map.png --csv map.csv') ||
        fail "sbatch refused the merge"
    await 120 true ended "$tiles,$merge" || {
        tell_jobs "$tiles" "$merge"
        fail "the jobs have not ended after 120 s"
    }
    { completed "$tiles" 4 && completed "$merge" 1; } || {
        tell_jobs "$tiles" "$merge"
        fail "a job did not complete"
    }
    whole "$size" --function 'x^2 + y^2*(x - 1)^2' --gradient '2*x + 2*y^2*(x - 1); 2*y*(x - 1)^2'
    same png
    same csv
}

# By hand, without the variables of a task, the script names what is missing.
outside_slurm() {
    local status=0
    (cd "$work" && env -u SLURM_ARRAY_TASK_ID -u SLURM_CPUS_PER_TASK bash "$source_dir/docs/map-slurm.sh") \
        >"$tmp/out" 2>"$tmp/err" || status=$?
    ((status != 0)) || fail "map-slurm.sh outside Slurm exits 0"
    [ ! -s "$tmp/out" ] || fail "map-slurm.sh outside Slurm writes on standard output: $(cat "$tmp/out")"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q '^map-slurm.sh: not a task of a Slurm job array' "$tmp/err" ||
        fail "map-slurm.sh outside Slurm says: $(cat "$tmp/err")"
    [ -z "$(ls -A "$work")" ] || fail "map-slurm.sh outside Slurm writes $(ls -A "$work")"
}

case $way in
parallel) spread_with_parallel ;;
slurm) spread_with_slurm ;;
outside) outside_slurm ;;
*) fail "unknown way '$way': parallel, slurm or outside" ;;
esac
