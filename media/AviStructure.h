// A check of an AVI file's RIFF structure before the system's AVIFile layer is given it: every
// chunk lies inside its parent and the file, the header holds as many stream lists as it
// announces, each stream's header and format are complete, and every index entry points inside
// the file. The system's parser trusts these and fails badly on a file that lies.
#pragma once
#include <string>

bool IsWellFormedAviFile(const std::string& path);
