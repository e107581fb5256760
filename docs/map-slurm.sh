#!/bin/bash
# A map of 4096 by 4096 starts as a Slurm job array: 16 tiles, one task each,
# every task on the cores Slurm gives it. Submit it from a directory that all
# the nodes see, with descent-map installed on each:
#
#   jobid=$(sbatch --parsable docs/map-slurm.sh)
#
# and merge the tiles once every task is done:
#
#   sbatch --dependency=afterok:"$jobid" --wrap 'descent-map --merge tile*.csv --png map.png'
#
# A task that failed can be run again alone (sbatch --array=5 docs/map-slurm.sh);
# the merge names any tile that is missing.
#
# Another count of tiles or size of map comes from the environment, which
# sbatch passes on to the tasks; the array must then match the count:
#
#   DESCENT_MAP_TILES=4 DESCENT_MAP_SIZE=512,512 sbatch --array=0-3 docs/map-slurm.sh
#
# and so does the function, with its gradient where it is given (the merge
# takes both from the tiles):
#
#   DESCENT_MAP_FUNCTION=himmelblau sbatch docs/map-slurm.sh
#   DESCENT_MAP_FUNCTION='x^2 + 3*y^2' DESCENT_MAP_GRADIENT='2*x; 6*y' sbatch docs/map-slurm.sh
#
# Each task runs on as many threads as it has cores (--cpus-per-task).
#SBATCH --job-name=descent-map
#SBATCH --array=0-15
#SBATCH --cpus-per-task=8
#SBATCH --time=00:30:00
#SBATCH --output=descent-map-%A_%a.log
set -euo pipefail

# Run by hand, outside a job array, it has no tile to compute.
if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
    echo "map-slurm.sh: not a task of a Slurm job array (no SLURM_ARRAY_TASK_ID): submit it with sbatch $0" >&2
    exit 2
fi
tiles=${DESCENT_MAP_TILES:-16}
size=${DESCENT_MAP_SIZE:-4096,4096}
k=$SLURM_ARRAY_TASK_ID
function=()
[ -z "${DESCENT_MAP_FUNCTION:-}" ] || function+=(--function "$DESCENT_MAP_FUNCTION")
[ -z "${DESCENT_MAP_GRADIENT:-}" ] || function+=(--gradient "$DESCENT_MAP_GRADIENT")
descent-map --quiet "${function[@]}" --size "$size" --threads "${SLURM_CPUS_PER_TASK:-1}" --tile "$k/$tiles" \
    --csv "tile$k.csv"
