#!/usr/bin/env bash
# The main job. Until the host adapters render, it lists what the build produced.
set -euo pipefail
build=$(realpath "$1")
echo "Built libraries:"
find "$build" -name 'libzfx_*.a' -not -path '*/third_party/*' | sort | sed "s|$build/|  |"
echo "Built programs and plug-ins:"
find "$build" \( -name '*.exe' -o -name '*.dll' -o -name '*.prm' \) -not -path '*/wineprefix/*' | sort | sed "s|$build/|  |"
