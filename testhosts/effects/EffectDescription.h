// Saved effects written from a readable description, so that demo effects are kept as text.
//
// One statement a line; '#' starts a comment. Tracks are listed from the top of the timeline: a
// filter listed above a shape works on the picture the shape rendered.
//   name TEXT                  the effect's name
//   shape [KIND]               a new shape track (kind 0, flat, by default) showing host input 1
//   filter NUMBER              a new filter track with that catalogue number
//   keys T0 T1                 the current track's two keyframes at these times (0..1)
//   param ID V                 a parameter of the current track at V on both keyframes
//   param ID V0 V1             ... V0 on the first keyframe, V1 on the second
//   colour ID AARRGGBB         a colour parameter on both keyframes
//   setting ID V               a setting of the current track's filter or shape
//   input N                    the current shape track shows host input N (1 or 2)
//   solid AARRGGBB             the current shape track shows a solid colour
//   still FILE                 the current shape track shows a picture file
//   movie FILE                 ... a movie or numbered image sequence, its frame n at effect frame n
// A FILE without a drive or a leading '\' is named in the media folder given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class EditorHost;

// The settings blob a host would keep for the described effect. False, with a message naming the
// line, when a statement cannot be understood.
bool WriteDescribedEffect(const std::string& text, EditorHost& host, std::vector<uint8_t>& blob, std::string& error,
                          const std::string& mediaFolder = std::string());
