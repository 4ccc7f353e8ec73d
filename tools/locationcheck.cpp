// Development tool: the location check an author runs on a location's files before opening it in
// the game. Runs the location lint (tools/location_lint.lua, through the engine's script engine)
// over each location script named and checks that every picture, sound, label and file its tables
// name is in the assets folder; prints one line a fault and ends with 1 when there is any.
#include "location_lint.h"
#include "location_play.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <exception>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace
{

// A line's fields between tabs.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', at))
    {
        fields.push_back(line.substr(at, tab - at));
        at = tab + 1;
    }
    fields.push_back(line.substr(at));
    return fields;
}

std::vector<locationplay::Way> WaysOf(const locationlint::LintResult& result)
{
    std::vector<locationplay::Way> ways;
    for (const auto& [lines, plain] :
         {std::pair{&result.ways, true}, std::pair{&result.leads, false}})
        for (const std::string& line : *lines)
        {
            const std::vector<std::string> fields = Fields(line);
            if (fields.size() == 3)
                ways.push_back({fields[0], fields[1], fields[2], plain});
        }
    return ways;
}

// The most moments of the game's play the search for an order tells apart.
constexpr size_t kMostStates = 400;

std::map<std::string, std::string> SolvesOf(const locationlint::LintResult& result)
{
    std::map<std::string, std::string> solves;
    for (const std::string& line : result.solves)
    {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            solves[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return solves;
}

// The check's verdict is the game's: its own moves are searched for an order that ends the
// location. Where every order was searched and none ends it, the lint reads what that play came to
// and says why, each cause naming its entity; where the search stopped at its bound, the check
// does not judge, and names what the tables and the play explored make suspect, each as a suspect.
// On the way to an end the search found, each turn that may lose it is searched from in turn, and
// stands only where no order from there ends the location; the orders the tables make suspect
// are said as suspects.
void JudgeByTheGame(const std::string& assets, const std::string& lint, const std::string& location,
                    const locationlint::LintResult& result, std::vector<std::string>& lines)
{
    // A location that does not open to play (no first event, no scene) says so by its faults.
    if (!result.playable)
        return;
    const std::vector<locationplay::Way> ways = WaysOf(result);
    const std::map<std::string, std::string> solves = SolvesOf(result);
    const locationplay::Played searched =
        locationplay::SearchPlay(assets, location, ways, solves, kMostStates);
    const std::string moments = std::to_string(searched.states) + " moments";
    const auto suspect = [&](const std::vector<std::string>& suspects)
    {
        for (const std::string& line : suspects)
            lines.push_back("suspect, not judged: " + line);
    };
    if (!searched.opened)
    {
        lines.push_back(searched.stopped.empty()
                            ? "the game's play could not open the location, so its play is not "
                              "judged: open it in the game to see why"
                            : "the game's play could not open the location, so its play is not "
                              "judged: the game said \"" +
                                  searched.stopped + "\"");
        suspect(result.suspects);
        return;
    }
    if (searched.bounded)
    {
        lines.push_back("the game's own play explored " + moments +
                        " and found no order that ends the location, but did not explore "
                        "every order, so the check does not judge it: play it to its end");
        // What the tables and the play explored make suspect is still said, as suspects.
        std::set<std::string> facts = searched.facts;
        facts.insert("bounded " + moments);
        suspect(locationlint::LintLocation(assets, lint, location, nullptr, facts).suspects);
        return;
    }
    if (!searched.finished)
    {
        const locationlint::LintResult why =
            locationlint::LintLocation(assets, lint, location, nullptr, searched.facts);
        lines.insert(lines.end(), why.never.begin(), why.never.end());
        // Where the tables show no cause, the game's own play says where it stopped.
        if (why.never.size() <= 1)
            for (const std::string& fact : searched.facts)
                if (fact.rfind("departed ", 0) == 0)
                    lines.push_back("the location can never be finished, in any order of the "
                                    "game's own play: " +
                                    fact.substr(9));
        if (why.never.empty())
            lines.push_back("the location can never be finished, in any order of the game's own "
                            "play: no order of the " +
                            moments + " of play explored ends it");
        return;
    }
    // One order ends it; what the tables make suspect of the others is said as such.
    suspect(result.suspects);
    std::set<std::string> said;
    for (const locationplay::Played::Turn& turn : searched.turns)
    {
        // A turn is said once, where it is first met: a walk into a scene ("turn walk\t<scene>"),
        // a miss that lets go of an object ("turn letgo\t<object>").
        const std::vector<std::string> fields = Fields(turn.fact);
        if (fields.size() < 2)
            continue;
        const std::string which = fields[0] + "\t" + fields[1];
        if (said.count(which) != 0)
            continue;
        const locationplay::Played from =
            locationplay::SearchPlay(assets, location, ways, solves, kMostStates, turn.steps);
        if (!from.opened || from.finished || !from.departure.empty())
            continue;
        said.insert(which);
        if (from.bounded)
        {
            lines.push_back(std::string("whether ") +
                            (fields[0] == "turn walk" ? "going into scene "
                                                      : "a miss that lets go of inventory ") +
                            fields[1] +
                            " on the way to the end loses the location is not judged: the game's "
                            "own play from there explored " +
                            std::to_string(from.states) +
                            " moments and found no order that ends it, but did not explore every "
                            "order, so the check does not judge it");
            continue;
        }
        // What all the play came to, for the ways into the scenes left behind.
        std::set<std::string> facts = searched.facts;
        facts.insert(from.facts.begin(), from.facts.end());
        facts.insert(turn.fact);
        const locationlint::LintResult words =
            locationlint::LintLocation(assets, lint, location, nullptr, facts);
        lines.insert(lines.end(), words.turns.begin(), words.turns.end());
    }
}

void PrintUsage(std::FILE* out)
{
    std::fputs("usage: locationcheck [--assets <folder>] <location script> ...\n"
               "  Checks each location script (a path below the assets folder, for example\n"
               "  scripts/locations/mill.lua) and the names its tables use; the assets folder is\n"
               "  ./assets unless given. Prints each fault; ends with 1 when there is one.\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    std::string assets = "assets";
    std::vector<std::string> locations;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc)
            assets = argv[++i];
        else
            locations.push_back(argv[i]);
    }
    if (locations.empty())
    {
        PrintUsage(stderr);
        return 2;
    }
    const std::string lint = MURKWELL_LOCATION_LINT;
    if (locationlint::ReadBytes(lint).empty())
    {
        std::fprintf(stderr, "locationcheck: cannot read the lint script %s\n", lint.c_str());
        return 2;
    }
    int faults = 0;
    for (std::string location : locations)
    {
        // A path from where the check runs (as a shell completes it) names the same script as one
        // below the assets folder.
        if (!std::filesystem::is_regular_file(assets + "/" + location) &&
            std::filesystem::is_regular_file(location))
        {
            std::error_code error;
            const std::filesystem::path below = std::filesystem::relative(
                std::filesystem::absolute(location), std::filesystem::absolute(assets), error);
            if (!error && !below.empty() && *below.begin() != "..")
                location = below.generic_string();
        }
        if (!std::filesystem::is_regular_file(assets + "/" + location))
        {
            std::fprintf(stderr, "locationcheck: %s/%s: no such file\n", assets.c_str(),
                         location.c_str());
            return 2;
        }
        std::vector<std::string> lines;
        // The check never ends on its own error: what it could not read is its fault.
        try
        {
            const locationlint::LintResult result =
                locationlint::LintLocation(assets, lint, location);
            lines = result.faults;
            JudgeByTheGame(assets, lint, location, result, lines);
            std::set<std::string> said;
            for (const std::string& missing : locationlint::MissingNames(assets, result.needs))
            {
                if (!said.insert(missing).second)
                    continue;
                const auto where = result.where.find(missing);
                const std::string who =
                    where != result.where.end() ? " (" + where->second + ")" : "";
                if (missing.rfind("description ", 0) == 0)
                {
                    const std::string picture = missing.substr(12);
                    lines.push_back("image " + picture + who +
                                    " is a plain picture without its "
                                    "description " +
                                    picture + ".xml in " + assets +
                                    ": the game draws it from its frames, and says \"Cannot find "
                                    "picture\"");
                }
                else
                    lines.push_back("no " + missing + " in " + assets + who);
            }
        }
        catch (const std::exception& error)
        {
            lines.push_back(std::string("the check could not read what this location names, and "
                                        "checked no further: ") +
                            error.what());
        }
        for (const std::string& line : lines)
            std::printf("%s: %s\n", location.c_str(), line.c_str());
        if (lines.empty())
            std::printf("%s: no faults\n", location.c_str());
        faults += static_cast<int>(lines.size());
    }
    return faults == 0 ? 0 : 1;
}
