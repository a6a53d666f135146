#!/usr/bin/env bash
# Builds the runtime and runs its main job. Start-up is not built yet: this builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Built. The runtime cannot start a project yet."
