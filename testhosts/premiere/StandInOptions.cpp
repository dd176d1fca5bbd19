/*
 * Turns the command line into option fields in one pass from left to right. Parse takes a word as
 * an option, fetches the word after it through needValue where one is wanted, and checks numbers
 * with ParseInt and ParseTimes. Fields keep their defaults unless an option sets them; a later
 * option overwrites an earlier one, except that hosted plug-ins add up. The first error ends the
 * pass with a message, and fields set before it keep their new values.
 */
#include "testhosts/premiere/StandInOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts the text only when all of it is one decimal number within the range, so "40x" fails on
// the x. On failure out is left as it was.
bool ParseInt(const char* text, int32_t low, int32_t high, int32_t& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number fail.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    out = int32_t(value);
    return true;
}

// Reads a list such as "0,0.5,1" into three values. The list is cleared first, so the given times
// replace the defaults instead of joining them.
bool ParseTimes(const char* text, std::vector<double>& out)
{
    out.clear();
    const char* p = text;
    while (*p != '\0') {
        char* end = nullptr;
        const double t = std::strtod(p, &end);
        // The range test is negated so that a NaN, for which both comparisons are false, is
        // refused too.
        if (end == p || !(t >= 0.0 && t <= 1.0))
            return false;
        out.push_back(t);
        if (*end == ',')
            ++end;
        else if (*end != '\0')
            return false;
        p = end;
    }
    return !out.empty() && out.size() <= 1000;
}

}  // namespace

const char* StandInOptions::Usage()
{
    return "usage: StandInPremiere [--prm PATH] [--engine PATH] [--size WxH] [--frames N]\n"
           "       [--times T,T,...] [--out DIR] [--name TEXT] [--setup quit|pictures|user|session|hosted-session|monitor|none]\n"
           "       [--no-setup] [--fields 0|1|2] [--draft] [--m100 none|plain|signed] [--answer-boxes] [--report FILE]\n"
           "       [--hosted-plugin ID,MATCH,PATH] [--setdown-thread] [--end keep|free|shutdown]\n"
           "       [settings.zfx]\n";
}

bool StandInOptions::Parse(int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Only looked at here: needValue moves i past it, so that the loop does not take the value
        // for an option. Whatever word follows is used, even one that starts with a dash.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() {
            if (value == nullptr) {
                error = option + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        if (option == "--hosted-plugin") {
            if (!needValue())
                return false;
            // Kept as one text; RegisterHostedPlugins splits it at its commas.
            hostedPlugins.push_back(value);
        } else if (option == "--prm") {
            if (!needValue())
                return false;
            prmPath = value;
        } else if (option == "--engine") {
            if (!needValue())
                return false;
            enginePath = value;
        } else if (option == "--size") {
            if (!needValue())
                return false;
            // In "720x486" the text before the x is the width and the text after it the height.
            // ParseInt allows no leftovers, so "720x486x2" fails at the second x.
            const char* x = std::strchr(value, 'x');
            const std::string w(value, x != nullptr ? size_t(x - value) : std::strlen(value));
            // The engine's sizes are 16-bit; 4096 keeps every buffer small enough.
            if (x == nullptr || !ParseInt(w.c_str(), 1, 4096, width) || !ParseInt(x + 1, 1, 4096, height)) {
                error = "--size wants WxH, each from 1 to 4096";
                return false;
            }
        } else if (option == "--frames") {
            if (!needValue())
                return false;
            if (!ParseInt(value, 1, 32767, frames)) {
                error = "--frames wants 1 to 32767";
                return false;
            }
        } else if (option == "--times") {
            if (!needValue())
                return false;
            if (!ParseTimes(value, times)) {
                error = "--times wants numbers from 0 to 1 separated by commas";
                return false;
            }
        } else if (option == "--out") {
            if (!needValue())
                return false;
            outFolder = value;
        } else if (option == "--name") {
            if (!needValue())
                return false;
            name = value;
        } else if (option == "--no-setup") {
            // Shares its field with --setup, so whichever of the two comes last decides.
            setup = kNoSetup;
        } else if (option == "--setup") {
            if (!needValue())
                return false;
            const std::string kind = value;
            if (kind == "quit")
                setup = kQuitSetup;
            else if (kind == "pictures")
                setup = kPictureSetup;
            else if (kind == "user")
                setup = kUserSetup;
            else if (kind == "session")
                setup = kSessionSetup;
            else if (kind == "monitor")
                setup = kMonitorSetup;
            else if (kind == "hosted-session")
                setup = kHostedSessionSetup;
            else if (kind == "none")
                setup = kNoSetup;
            else {
                error = "--setup wants quit, pictures, user, session, hosted-session, monitor or none";
                return false;
            }
        } else if (option == "--fields") {
            if (!needValue())
                return false;
            int32_t field = 0;
            if (!ParseInt(value, 0, 2, field)) {
                error = "--fields wants 0, 1 or 2";
                return false;
            }
            fieldFlags = int16_t(field == 1 ? 0x0100 : field == 2 ? 0x0200 : 0);
        } else if (option == "--draft") {
            draft = true;
        } else if (option == "--m100") {
            if (!needValue())
                return false;
            const std::string kind = value;
            if (kind == "none")
                m100 = kNoBlock;
            else if (kind == "plain")
                m100 = kPlainBlock;
            else if (kind == "signed")
                m100 = kSignedBlock;
            else {
                error = "--m100 wants none, plain or signed";
                return false;
            }
        } else if (option == "--setdown-thread") {
            setdownThread = true;
        } else if (option == "--end") {
            if (!needValue())
                return false;
            const std::string kind = value;
            if (kind == "keep")
                engineEnd = kKeepEngine;
            else if (kind == "free")
                engineEnd = kFreeEngine;
            else if (kind == "shutdown")
                engineEnd = kShutDownEngine;
            else {
                error = "--end wants keep, free or shutdown";
                return false;
            }
        } else if (option == "--answer-boxes") {
            answerBoxes = true;
        } else if (option == "--report") {
            if (!needValue())
                return false;
            reportPath = value;
        } else if (!option.empty() && option[0] != '-' && settingsPath.empty()) {
            // The first bare word is the settings file. A second one finds the path taken and is
            // refused as an unknown option.
            settingsPath = option;
        } else {
            error = "unknown option " + option;
            return false;
        }
    }
    return true;
}
