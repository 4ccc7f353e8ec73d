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
    for (const std::string& line : result.ways)
    {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == 3)
            ways.push_back({fields[0], fields[1], fields[2]});
    }
    return ways;
}

std::string Said(const locationplay::Step& step)
{
    if (step.kind == "item")
        return "finding item " + step.name;
    if (step.kind == "area")
        return "clicking area " + step.name;
    if (step.kind == "use")
        return "using inventory " + step.object + " on area " + step.name;
    if (step.kind == "puzzle")
        return "solving puzzle scene " + step.name;
    if (step.kind == "armed")
        return "a click for the armed event " + step.name;
    return "letting go of inventory " + step.name;
}

// The most moments of the game's play the search for an order tells apart.
constexpr size_t kMostStates = 400;

// The check's verdict given by the game: the order the check found is played by the game's own
// runner, and passes only when that play ends the location; where the check found none, or the
// game's play departed from its order, the game's own moves are searched. A "never" stands only
// where the game's play of every order fails; its lines are taken back when one ends it.
void JudgeByTheGame(const std::string& assets, const std::string& location,
                    const locationlint::LintResult& result, std::vector<std::string>& lines)
{
    const std::vector<locationplay::Way> ways = WaysOf(result);
    std::string departed;
    if (!result.order.empty())
    {
        std::vector<locationplay::Step> steps;
        for (const std::string& line : result.order)
        {
            const std::vector<std::string> fields = Fields(line);
            if (fields.size() == 4)
                steps.push_back({fields[0], fields[1], fields[2], fields[3]});
        }
        const locationplay::Played played = locationplay::PlayOrder(assets, location, steps, ways);
        if (played.finished)
            return;
        if (!played.opened)
        {
            lines.push_back("the game's play could not open the location, so its play is not "
                            "judged: open it in the game to see why");
            return;
        }
        // The entity where the game's play left the order comes first: it is what to look at.
        departed =
            played.taken < steps.size()
                ? played.departure + " (the game's play of the check's order of " +
                      std::to_string(steps.size()) + " steps departed there, at step " +
                      std::to_string(played.taken + 1) + ", " + Said(steps[played.taken]) + ")"
                : (played.departure.empty() ? "" : played.departure + " (") +
                      "the game's play of the check's order of " + std::to_string(steps.size()) +
                      " steps took every step and did not end the location" +
                      (played.departure.empty() ? "" : ")");
    }
    else if (result.never.empty())
    {
        return;
    }
    std::map<std::string, std::string> solves;
    for (const std::string& line : result.solves)
    {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == 2)
            solves[fields[0]] = fields[1];
    }
    const locationplay::Played searched =
        locationplay::SearchPlay(assets, location, ways, solves, kMostStates);
    const auto drop = [&](const std::string& text)
    { lines.erase(std::remove(lines.begin(), lines.end(), text), lines.end()); };
    if (searched.finished)
    {
        // The game's play opens the location without the first location's tutorial prompts (as
        // the development entries do): a prompt that takes every click is the tables' to say.
        const bool prompt = std::any_of(result.never.begin(), result.never.end(),
                                        [](const std::string& text)
                                        { return text.rfind("tutorial prompt ", 0) == 0; });
        if (!prompt)
            for (const std::string& text : result.never)
                drop(text);
        return;
    }
    const std::string moments = std::to_string(searched.states) + " moments";
    if (searched.bounded || !searched.opened)
    {
        if (!departed.empty())
            lines.push_back("the game's own play does not end the location in the check's order: " +
                            departed);
        lines.push_back("the game's own play explored " + moments +
                        " and found no order that ends the location, but did not explore "
                        "every order, so the check does not judge it: play it to its end");
        return;
    }
    if (!departed.empty())
        lines.push_back("the location can never be finished, in any order of the game's own "
                        "play: " +
                        departed + "; no order of the " + moments + " of play explored ends it");
    for (const std::string& text : result.never)
        if (text.rfind("the check's play stopped", 0) == 0)
        {
            drop(text);
            lines.push_back("the location can never be finished, in any order of the game's own "
                            "play: no order of the " +
                            moments + " of play explored ends it");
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
            JudgeByTheGame(assets, location, result, lines);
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
