// The size of the image being rendered against the host's full frame, for parameters that are
// sizes at full frame width (Clean Up Alpha's Blend and Choke, the noise pattern).
#pragma once

class Host;

// The width of the host's frame image over its full frame width: 1 at full size, less in a
// reduced preview. A host that reports no usable full width (0 would divide by zero) counts as
// full size.
float FrameScale(Host* host);
