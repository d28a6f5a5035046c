#!/bin/bash
# Follows a Korvel Stamp array and writes the files it left to its log, one path a line:
#
#   sbatch --dependency=afterany:JOBID slurm-status.sbatch /shared/footage/plan.json
#
# The job ends as COMPLETED when nothing is left and as FAILED when files are left.
#SBATCH --job-name=korvel-status
#SBATCH --cpus-per-task=1
#SBATCH --output=korvel-status-%j.log

exec korvel-stamp-cli plan-status "${1:?用法：sbatch slurm-status.sbatch PLAN}"
