// A check of an AVI file's RIFF structure before the system's AVIFile layer is given it: every
// chunk lies inside its parent and the file, the header holds as many stream lists as it
// announces, each stream's header and format are complete, and every index entry points inside
// the file. The system's parser trusts these and fails badly on a file that lies.
#pragma once
#include <cstdint>
#include <string>

//
// videoSamples, when given, receives the samples the file holds for its first video stream: the
// fewer of its index entries and its chunks in the movie data (palette changes not counted). The
// system's parser trusts the stream header's length and stops the process when a read goes past
// the samples it found.
bool IsWellFormedAviFile(const std::string& path, uint32_t* videoSamples = nullptr);
