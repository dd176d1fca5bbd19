// The address of a node of the edited effect: 1-based child indices from the root (the effect's
// own node); the empty path is the root. Views and actions hold paths by value; a path names the
// same node only while the tree keeps its shape.
#pragma once
#include <cstdint>
#include <vector>

typedef std::vector<int32_t> NodePath;
