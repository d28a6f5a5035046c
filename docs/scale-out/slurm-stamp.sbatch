#!/bin/bash
# One task of a Slurm job array runs one shard of a Korvel Stamp plan:
#
#   sbatch --array=0-7 slurm-stamp.sbatch /shared/footage/plan.json
#
# The program reads its shard from SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN and
# SLURM_ARRAY_TASK_COUNT, so give the array as one unbroken range ("0-7", or "0-7%4" to run at
# most four at once), never a list or a step ("1,3", "0-14:2"). A task that is run again skips the
# files its plan's reports list as done. A task encodes up to "parallel" videos at once (four
# unless set); ask for the cores they keep busy.
#SBATCH --job-name=korvel-stamp
#SBATCH --array=0-3
#SBATCH --cpus-per-task=4
#SBATCH --output=korvel-stamp-%A_%a.log

exec korvel-stamp-cli run --plan "${1:?用法：sbatch --array=0-N slurm-stamp.sbatch PLAN}"
