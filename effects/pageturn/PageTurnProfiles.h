// The page turn's two shading profiles across the curl, 1025 entries each, indexed by
// k = 1024 d / r for a point at distance d past the fold on a cylinder of radius r. Whole numbers
// 0..100 held as floats; built once, on first use, then only read.
#pragma once

constexpr int kPageTurnProfileEntries = 1025;

// The highlight on the turned-over part: none before k = 243, highest (100) at k = 699, 36 at the
// top of the curl.
const float* PageTurnLightProfile();
// The shading of the bending front: the angle round the cylinder as a share of a quarter turn.
const float* PageTurnShadeProfile();
