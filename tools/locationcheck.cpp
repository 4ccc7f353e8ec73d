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

std::map<std::string, std::string> SolvesOf(const locationlint::LintResult& result)
{
    std::map<std::string, std::string> solves;
    for (const std::string& line : result.solves)
    {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() == 2)
            solves[fields[0]] = fields[1];
    }
    return solves;
}

// The game's play opens the location without the first location's tutorial prompts (as the
// development entries do): a prompt that takes every click is the tables' to say.
bool IsPromptLine(const std::string& text)
{
    return text.rfind("tutorial prompt ", 0) == 0;
}

// The check's verdict given by the game: its own moves are searched for an order that ends the
// location, so no reading of the tables decides a pass. Where the search finds none, the order the
// check's reading found is played by the game's runner: it passes only when that play ends the
// location (a search cut short at its bound), else the entity where the game's play departed from
// it names the cause. A "never" stands only where the game's play of every order fails; the
// reading's lines are taken back when one ends it.
void JudgeByTheGame(const std::string& assets, const std::string& location,
                    const locationlint::LintResult& result, std::vector<std::string>& lines)
{
    const std::vector<locationplay::Way> ways = WaysOf(result);
    const std::map<std::string, std::string> solves = SolvesOf(result);
    // A location the reading could not play (no first event, no scene) says so by its faults.
    if (result.order.empty() && result.never.empty())
        return;
    const locationplay::Played searched =
        locationplay::SearchPlay(assets, location, ways, solves, kMostStates);
    const auto drop = [&](const std::string& text)
    { lines.erase(std::remove(lines.begin(), lines.end(), text), lines.end()); };
    const auto finished = [&]
    {
        if (std::none_of(result.never.begin(), result.never.end(), IsPromptLine))
            for (const std::string& text : result.never)
                drop(text);
    };
    if (searched.finished)
        return finished();
    if (!searched.opened)
    {
        lines.push_back("the game's play could not open the location, so its play is not "
                        "judged: open it in the game to see why");
        return;
    }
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
            return finished();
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
    const std::string moments = std::to_string(searched.states) + " moments";
    if (searched.bounded)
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

// A turn the check's reading says loses a finishable location is the game's to confirm: its play
// takes the way to the turn and the turn, then searches every order from there. The fault stands
// where none ends the location and goes where one does; where the game's play could not come to
// the turn, or judge what follows it, the fault says so.
void JudgeTheTurns(const std::string& assets, const std::string& location,
                   const locationlint::LintResult& result, std::vector<std::string>& lines)
{
    const std::vector<locationplay::Way> ways = WaysOf(result);
    const std::map<std::string, std::string> solves = SolvesOf(result);
    for (const std::string& trap : result.traps)
    {
        const std::vector<std::string> fields = Fields(trap);
        int count = 0;
        if (!locationlint::ReadInt(fields[0], count) || count < 0 ||
            fields.size() != 4 * static_cast<size_t>(count) + 2)
            continue;
        const std::string& text = fields.back();
        const auto at = std::find(lines.begin(), lines.end(), text);
        if (at == lines.end() || IsPromptLine(text))
            continue;
        std::vector<locationplay::Step> steps;
        for (size_t field = 1; field + 1 < fields.size(); field += 4)
            steps.push_back(
                {fields[field], fields[field + 1], fields[field + 2], fields[field + 3]});
        const locationplay::Played played =
            locationplay::SearchPlay(assets, location, ways, solves, kMostStates, steps);
        if (played.finished)
            lines.erase(at);
        else if (!played.departure.empty())
            *at += " (the game's own play did not come to that turn: " + played.departure +
                   ", at step " + std::to_string(played.taken + 1) + " of " +
                   std::to_string(steps.size()) + ", " + Said(steps[played.taken]) + ")";
        else if (played.bounded || !played.opened)
            *at += " (the game's own play from that turn explored " +
                   std::to_string(played.states) +
                   " moments and did not explore every order, so the check does not judge it: "
                   "play it to its end)";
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
            JudgeTheTurns(assets, location, result, lines);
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
