// The stand-in Premiere host program; see StandInOptions.h for its command line.
#include "testhosts/premiere/StandInOptions.h"
#include "testhosts/premiere/StandInPremiere.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // An exception leaving main would end the program in std::terminate, so anything thrown below
    // becomes a message and exit code 1.
    try {
        StandInOptions options;
        std::string error;
        if (!options.Parse(argc, argv, error)) {
            std::fprintf(stderr, "StandInPremiere: %s\n%s", error.c_str(), StandInOptions::Usage());
            return StandInPremiere::kBadArguments;
        }
        // The host holds options by reference, so options has to outlive it.
        StandInPremiere host(options);
        return host.Run();
    } catch (...) {
        std::fprintf(stderr, "StandInPremiere: out of memory\n");
        return StandInPremiere::kCallFailed;
    }
}
