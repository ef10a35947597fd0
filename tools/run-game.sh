#!/usr/bin/env bash
# Sets up, builds and runs the game on the bundled demo data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCBOLT_TESTS=OFF -DARCBOLT_BENCH=OFF
cmake --build "$root/build" --target arcbolt
cd "$root/data"
exec "$root/build/arcbolt" "$@"
