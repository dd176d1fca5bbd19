// The fills: every cell of the planar map takes the colour of the nearest surface under its centre
// (this is where hidden surfaces are removed), neighbours of equal colour merge, cells that show
// nothing are dropped, and the rest are drawn as flat polygons.
#pragma once
#include "vector3d/PassCrew.h"
#include "vector3d/PlanarMap.h"
#include "vector3d/ProgressState.h"
#include "vector3d/SpaceTree.h"
#include "vector3d/VectorDevice.h"

// Progress slot 8; false when aborted. With a crew the cells are coloured in blocks across its
// shares: each cell's colour depends on that cell alone.
bool ColourCells(PlanarMap& map, const SpaceTree* tree, ProgressState& progress, PassCrew* crew = nullptr);
// Progress slot 9; false when aborted. With a crew the cells may be merged in groups across its
// shares: cells of one colour that share no node, directly or through others, never meet.
bool MergeCells(PlanarMap& map, ProgressState& progress, PassCrew* crew = nullptr);
// Empties every cell that no surface owns.
void DropUncoloured(PlanarMap& map);
// Walks the tree from node 0 and fills each leaf's cell; cells without an owner are not drawn.
void DrawCells(const PlanarMap& map, bool outsideFirst, VectorDevice& device);

// Two cells whose edges from positions pa and pb lie on node e's line, run opposite ways and
// overlap: the joined loop, else false.
bool JoinCells(const PlanarMap& map, int32_t a, int32_t b, int32_t e, int32_t pa, int32_t pb,
               CellVertexList& joined);
// Removes straight-line points (edges on one inserted segment) and near-duplicate points; a loop
// of fewer than 3 points becomes empty.
void CleanLoop(const PlanarMap& map, CellVertexList& loop);
