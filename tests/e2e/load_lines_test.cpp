// What a content author gets wrong that only the game's load can see, planted one at a time in a
// copy of the Gatehouse (and of the files the game shares with it) and run from the location's
// own start: the log has one line for each, naming the location's script, the entity and the key
// at fault, said once however often the fault comes, and never again with a count. Play goes on.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "e2e/program_test_support.h"
#include "support/shell.h"

namespace
{
using namespace e2etest;

const std::string kGatehouseScript = "scripts/locations/gatehouse.lua";

class AuthoringLoadLinesTest : public ScreenProgramTest
{
};

TEST_F(AuthoringLoadLinesTest, EachMistakeIsOneLineWithTheFileTheEntityAndTheKey)
{
    const fs::path game = CopyGame("content");
    const fs::path script = game / "assets" / kGatehouseScript;
    const std::string text = ReadFile(script);
    const struct
    {
        // Run on the location's tables just before its window is made.
        const char* lua;
        // The line, from its start.
        const char* said;
        // A file below assets/: `from` replaced by `to` in its text; taken away when `from` is
        // null; written with `to` when `from` is empty.
        const char* file = nullptr;
        const char* from = nullptr;
        const char* to = nullptr;
        // A text no other log line holds, when given: the fault said in no other words.
        const char* alone = nullptr;
        // The run that plants it: mistakes of one run touch different entities and files, so
        // that each is said as it would be alone (a run under the sanitizers takes seconds).
        int run = 0;
    } mistakes[] = {
        {"",
         "The gameplay window's \"tutorials\" table is empty (no \"info\" and no prompt): the "
         "location shows no tutorial prompt",
         kGatehouseScript.c_str(), "tutorials = TutorialTable(true)", "tutorials = { }", nullptr,
         0},
        {"",
         "Cannot find picture 'items/key_half1' of 'item_key_1': its \"image\" names the plain "
         "picture items/key_half1.png without its description items/key_half1.xml",
         "items/key_half1.xml", nullptr, nullptr, nullptr, 0},
        {"g.gatehouse.layers[2].path = { filename = 'scenes/gatehouse/flight.txt', loop = true, "
         "duration = 20 }",
         "Picture 'gatehouse_door' has a \"path\" motion whose \"filename\" "
         "'scenes/gatehouse/flight.txt' cannot be read",
         nullptr, nullptr, nullptr, nullptr, 0},
        {"g.gatehouse.layers[2].path = { filenme = 'scenes/gatehouse/flight.txt', loop = true, "
         "duration = 20 }",
         "Picture 'gatehouse_door' has a \"path\" motion whose \"filename\" is missing", nullptr,
         nullptr, nullptr, nullptr, 1},
        {"g.gatehouse.layers[2].path = { filename = 'scenes/gatehouse/flight.txt', loop = true, "
         "duration = 20 }",
         "Picture 'gatehouse_door' has a \"path\" motion whose \"filename\" "
         "'scenes/gatehouse/flight.txt' holds 1 point: it needs two or more",
         "scenes/gatehouse/flight.txt", "", "1,300,200", nullptr, 2},
        {"g.gatehouse.particles[1].script = 'fx/mst.lua'",
         "Particle 'lamp_glow' has the \"script\" 'fx/mst.lua', which cannot be read", nullptr,
         nullptr, nullptr, nullptr, 0},
        {"g.gatehouse.particles[1].script = 'fx/embers.lua' "
         "g.gatehouse.particles[1].data = { dLocus = { 0, 0 }, dCentre = { 330, 240 } }",
         "Particle 'lamp_glow' has no 'dCenter' in its \"data\", which its \"script\" "
         "fx/embers.lua reads: it is taken as nothing (its \"data\" has 'dCentre', which it never "
         "reads)",
         nullptr, nullptr, nullptr, nullptr, 1},
        {"", "Conversation 'odo_intro' has the \"sound\" 'voice_odo_1', which audio/snd.txt lacks",
         "audio/snd.txt", ",voice_odo_1,", ",voice_odo_x,", nullptr, 0},
        {"",
         "Scene 'lockpanel' has the music 'music_puzle' in the gameplay window's \"playlist\" (its "
         "\"location01\"), which audio/snd.txt lacks",
         kGatehouseScript.c_str(), "{ \"music_puzzle\" }", "{ \"music_puzle\" }", nullptr, 1},
        {"g.initial_evnt, g.initial_event = g.initial_event, nil",
         "The location has no \"initial_event\" in gameplayinstructions (it has the key "
         "'initial_evnt', which nothing reads)",
         nullptr, nullptr, nullptr, nullptr, 2},
        {"g.gatehouse.areas[4].image = 'items/oilcan'",
         "Area 'area_lamp_oil' has \"hascompletedframe\", but its picture 'items/oilcan' has 1 "
         "frame of the 2 that needs",
         nullptr, nullptr, nullptr, nullptr, 0},
        {"",
         "Character 'odo' of the gameplay window's \"characterinfo\" has no \"image\", its "
         "portrait",
         "scripts/locations/common.lua",
         "name = \"odo\", image =", "name = \"odo\", imgae =", nullptr, 1},
        {"g.gatehouse.layers[2].children = { action = 'show_all', "
         "list = { { image = 'scenes/gatehouse/door' } } }",
         "Picture 'gatehouse_door' has the \"children\" \"action\" 'show_all', which is none of",
         nullptr, nullptr, nullptr, nullptr, 2},
        // An animation's path, run from the first event and looping: named with the animation
        // and its file once, however often it runs.
        {"g.animations[1].path = { filename = 'scenes/gatehouse/flight.txt', loop = true, "
         "duration = 20 } g.events[1].animations = { 'door_swing' }",
         "Animation 'door_swing' (of layer 'gatehouse_door') has a \"path\" motion whose "
         "\"filename\" 'scenes/gatehouse/flight.txt' cannot be read: it does not move along it",
         nullptr, nullptr, nullptr, "flight.txt", 3},
        {"g.gatehouse.layers[2].x = 0/0",
         "Picture 'gatehouse_door' has \"x\" = 0/0, no finite number: it is taken as 0", nullptr,
         nullptr, nullptr, nullptr, 3},
        {"g.gatehouse.layers[3].y = 1/0",
         "Picture 'gatehouse_lit' has \"y\" = 1/0, no finite number: it is taken as 0", nullptr,
         nullptr, nullptr, nullptr, 0},
    };
    for (int run = 0; run < 4; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string planted = text;
        std::string lua = "local g = gameplayinstructions\n";
        for (const auto& mistake : mistakes)
            if (mistake.run == run)
                lua += std::string(mistake.lua) + "\n";
        planted.insert(planted.find("local Location = ReadFile"), lua);
        WriteFile(script, planted);
        // Each file as it was before the run's mistakes (none: made by one of them).
        std::map<fs::path, std::optional<std::string>> before;
        for (const auto& mistake : mistakes)
        {
            if (mistake.run != run || mistake.file == nullptr)
                continue;
            const fs::path shared = game / "assets" / mistake.file;
            const bool made = mistake.from && *mistake.from == '\0';
            if (!before.contains(shared))
                before[shared] = made ? std::nullopt : std::optional(ReadFile(shared));
            if (made)
                WriteFile(shared, mistake.to);
            else if (mistake.from == nullptr)
                fs::remove(shared);
            else
            {
                std::string spoilt = ReadFile(shared);
                ASSERT_NE(spoilt.find(mistake.from), std::string::npos) << mistake.from;
                WriteFile(shared, spoilt.replace(spoilt.find(mistake.from),
                                                 std::string(mistake.from).size(), mistake.to));
            }
        }

        int code = -1;
        RunTraced(game, "focus gained\nwait 120\nclose\n", "start=scripts/dev/gatehouse.lua", code);
        EXPECT_EQ(code, 0);
        const std::string log = ReadFile(LogFile());
        for (const auto& mistake : mistakes)
        {
            if (mistake.run != run)
                continue;
            SCOPED_TRACE(mistake.lua + std::string(" ") + (mistake.file ? mistake.file : ""));
            const std::string line = std::string("ERROR:") + mistake.said;
            EXPECT_EQ(LoggedLines(line), 1u) << log;
            const size_t said = log.find(line);
            if (said != std::string::npos)
            {
                EXPECT_NE(log.substr(said, log.find('\n', said) - said)
                              .find("(in " + kGatehouseScript + ")"),
                          std::string::npos)
                    << log;
            }
            // Said once: never again with its count as the location is left.
            EXPECT_EQ(log.find(std::string("was played: ") + mistake.said), std::string::npos)
                << log;
            if (mistake.alone != nullptr)
            {
                std::istringstream lines(log);
                size_t holding = 0;
                for (std::string logged; std::getline(lines, logged);)
                    holding += logged.find(mistake.alone) != std::string::npos;
                EXPECT_EQ(holding, 1u) << log;
            }
        }

        for (const auto& [shared, was] : before)
        {
            if (was)
                WriteFile(shared, *was);
            else
                fs::remove(shared);
        }
    }
    WriteFile(script, text);
}

// An item is found by a click on its picture: one whose point lies just off the picture, or
// under the HUD's bar, while part of its picture shows above the bar is findable, and neither the
// load nor the check says it can never be found.
TEST_F(AuthoringLoadLinesTest, AnItemWhosePictureShowsOnThePictureIsNotCalledNeverFound)
{
    const fs::path game = CopyGame("edge");
    const fs::path script = game / "assets" / kGatehouseScript;
    const std::string text = ReadFile(script);
    for (const char* place : {"x = 815", "y = 515"})
    {
        SCOPED_TRACE(place);
        std::string planted = text;
        planted.insert(planted.find("local Location = ReadFile"),
                       "gameplayinstructions.gatehouse.items[1]." + std::string(place) + "\n");
        WriteFile(script, planted);
        int code = -1;
        RunTraced(game, "focus gained\nwait 120\nclose\n", "start=scripts/dev/gatehouse.lua", code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(LoggedLines("ERROR:Item 'item_key_1' lies at"), 0u) << ReadFile(LogFile());
        int status = -1;
        const std::string output = testsupport::ShellOutput(
            "cd '" + game.string() + "' && '" MURKWELL_LOCATION_CHECK "' assets/" +
                kGatehouseScript + " 2>&1",
            status);
        EXPECT_EQ(output.find("item item_key_1 lies at"), std::string::npos) << output;
    }
    // Wholly off the picture it is said, by both.
    std::string planted = text;
    planted.insert(planted.find("local Location = ReadFile"),
                   "gameplayinstructions.gatehouse.items[1].x = 830\n");
    WriteFile(script, planted);
    int code = -1;
    RunTraced(game, "focus gained\nwait 120\nclose\n", "start=scripts/dev/gatehouse.lua", code);
    EXPECT_EQ(LoggedLines("ERROR:Item 'item_key_1' lies at (830, 410), off the picture"), 1u)
        << ReadFile(LogFile());
    int status = -1;
    const std::string output = testsupport::ShellOutput(
        "cd '" + game.string() + "' && '" MURKWELL_LOCATION_CHECK "' assets/" + kGatehouseScript +
            " 2>&1",
        status);
    EXPECT_NE(output.find("item item_key_1 lies at x 830, y 410, off the picture"),
              std::string::npos)
        << output;
    WriteFile(script, text);
}

} // namespace
