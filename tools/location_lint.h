#pragma once

// The locations' lint (location_lint.lua) run by the engine over a location script and the scripts
// its builder reads, and the check that every name the tables use exists in the assets folder: the
// content tests and the author's `locationcheck` share it.
#include "script/script.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace locationlint
{

// A file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct LintResult
{
    std::vector<std::string> faults;
    // Whether the location opens to play (a first scene and a first event), for the game to
    // search; the ways ("<area>\t<from>\t<to>") its play walks, and the other areas whose click
    // leads to another scene (the same fields), doing more.
    bool playable = false;
    std::vector<std::string> ways;
    std::vector<std::string> leads;
    // Each puzzle scene and the event its solving runs ("<scene>\t<event>"), and the area whose
    // completion starts it where there is one ("<scene>\t<event>\t<area>").
    std::vector<std::string> solves;
    // Read with the facts of the game's play: why it never ends the location, the first line
    // saying so and each cause after it; and each turn of the facts that loses it, said.
    std::vector<std::string> never;
    std::vector<std::string> turns;
    // What the reading of the tables finds suspect where the check does not judge (the facts of
    // a search stopped at its bound), each a suspect, not a verdict.
    std::vector<std::string> suspects;
    // "kind name" of each name the tables use.
    std::vector<std::string> needs;
    // "label sound" of each conversation line.
    std::vector<std::string> voices;
    // Which entity and key use a name ("kind name" -> "layer gatehouse_door's image"), where
    // the tables say it.
    std::map<std::string, std::string> where;
};

// A picture drawn at a point: its name, the point, and what it is.
struct Placed
{
    std::string picture;
    int x = 0;
    int y = 0;
    std::string name;
};

// A whole number as a description writes it; false for none, or one past an int's range.
inline bool ReadInt(const std::string& text, int& value)
{
    const char* const end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

// The attributes of the first frame of a picture's description ("w" -> "40"); empty when it has
// none.
inline std::map<std::string, std::string> FirstFrame(const std::string& assets,
                                                     const std::string& picture)
{
    const std::string description = ReadBytes(assets + "/" + picture + ".xml");
    static const std::regex kFrame("<frame [^>]*>");
    static const std::regex kAttribute("\\s(\\w+)=\"([^\"]*)\"");
    std::smatch tag;
    std::map<std::string, std::string> attributes;
    if (!std::regex_search(description, tag, kFrame))
        return attributes;
    const std::string text = tag[0];
    for (std::sregex_iterator it(text.begin(), text.end(), kAttribute), end; it != end; ++it)
        attributes.emplace((*it)[1].str(), (*it)[2].str());
    return attributes;
}

// The first frame's numbers `keys` of a picture's description; false when one is missing or no
// whole number an int holds.
inline bool FrameNumbers(const std::map<std::string, std::string>& frame,
                         const std::vector<std::string>& keys, std::vector<int>& values)
{
    values.assign(keys.size(), 0);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const auto found = frame.find(keys[i]);
        if (found == frame.end() || !ReadInt(found->second, values[i]))
            return false;
    }
    return true;
}

// A PNG's size, which stands big-endian in its header chunk; false for bytes too short to hold it
// (or, with `needSignature`, without the PNG signature).
inline bool PngSize(const std::string& png, long& width, long& height, bool needSignature = false)
{
    if (png.size() < 24 || (needSignature && png.compare(1, 3, "PNG") != 0))
        return false;
    const auto word = [&](size_t at)
    {
        long value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(png[i]);
        return value;
    };
    width = word(16);
    height = word(20);
    return true;
}

// The drawn box of a picture left, top, right, bottom: a description's first frame with its
// registration point, or a plain picture about its middle. Empty when there is neither.
inline std::array<int, 4> Box(const std::string& assets, const Placed& placed)
{
    std::vector<int> frame;
    if (FrameNumbers(FirstFrame(assets, placed.picture), {"w", "h", "regx", "regy"}, frame))
    {
        const int left = placed.x - frame[2];
        const int top = placed.y - frame[3];
        return {left, top, left + frame[0], top + frame[1]};
    }
    long width = 0;
    long height = 0;
    if (!PngSize(ReadBytes(assets + "/" + placed.picture + ".png"), width, height))
        return {0, 0, 0, 0};
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    return {placed.x - w / 2, placed.y - h / 2, placed.x - w / 2 + w, placed.y - h / 2 + h};
}

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The HUD's bar lies across the screen's bottom from here.
constexpr int kHudTop = 500;

// A picture's width and height: a description's first frame, a PNG's header or a JPEG's frame
// header; 0, 0 when there is none of them.
inline std::pair<int, int> Size(const std::string& assets, const std::string& picture)
{
    const auto word = [](const std::string& bytes, size_t at, size_t count)
    {
        int value = 0;
        for (size_t i = at; i < at + count; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    std::vector<int> frame;
    if (FrameNumbers(FirstFrame(assets, picture), {"w", "h"}, frame))
        return {frame[0], frame[1]};
    const std::string png = ReadBytes(assets + "/" + picture + ".png");
    if (png.size() >= 24)
        return {word(png, 16, 4), word(png, 20, 4)};
    // A JPEG's segments follow one another, each with its length, up to the frame's header.
    const std::string jpg = ReadBytes(assets + "/" + picture + ".jpg");
    for (size_t at = 2; at + 9 < jpg.size();)
    {
        if (static_cast<unsigned char>(jpg[at]) != 0xFF)
            break;
        const int marker = static_cast<unsigned char>(jpg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC3)
            return {word(jpg, at + 7, 2), word(jpg, at + 5, 2)};
        at += 2 + static_cast<size_t>(word(jpg, at + 2, 2));
    }
    return {0, 0};
}

// The file a description's frames are cut from: its "img" name beside the description, or from the
// assets folder, as the engine looks for it. `described` says whether the picture has a
// description; the result is empty when it has none or its sheet is in neither place.
inline std::string SheetOf(const std::string& assets, const std::string& picture, bool& described,
                           std::string& named)
{
    const std::string description = ReadBytes(assets + "/" + picture + ".xml");
    described = !description.empty();
    std::smatch img;
    static const std::regex kImg("<img [^>]*name=\"([^\"]*)\"");
    if (!described || !std::regex_search(description, img, kImg))
        return std::string();
    named = img[1];
    const std::string folder = std::filesystem::path(assets + "/" + picture).parent_path().string();
    for (const std::string& candidate : {folder + "/" + named, assets + "/" + named})
        if (std::filesystem::is_regular_file(candidate))
            return candidate;
    return std::string();
}

// The frames of a picture's description that reach past its sheet, each said as "frame <n> at
// (x, y), w x h, past its sheet <file> of W x H"; none when the sheet is no PNG that can be read.
inline std::vector<std::string>
FramesPastTheSheet(const std::string& assets, const std::string& picture, const std::string& sheet)
{
    std::vector<std::string> past;
    long width = 0;
    long height = 0;
    if (!PngSize(ReadBytes(sheet), width, height, true))
        return past;
    const std::string description = ReadBytes(assets + "/" + picture + ".xml");
    static const std::regex kFrame("<frame [^>]*>");
    static const std::regex kAttribute("\\s(\\w+)=\"([^\"]*)\"");
    int n = 0;
    for (std::sregex_iterator tag(description.begin(), description.end(), kFrame), end; tag != end;
         ++tag, ++n)
    {
        const std::string text = (*tag)[0];
        std::map<std::string, std::string> attributes;
        for (std::sregex_iterator it(text.begin(), text.end(), kAttribute); it != end; ++it)
            attributes.emplace((*it)[1].str(), (*it)[2].str());
        std::vector<int> box;
        if (!FrameNumbers(attributes, {"x", "y", "w", "h"}, box))
            continue;
        if (static_cast<long>(box[0]) + box[2] > width ||
            static_cast<long>(box[1]) + box[3] > height)
            past.push_back(
                "frame " + std::to_string(n) + " at (" + std::to_string(box[0]) + ", " +
                std::to_string(box[1]) + "), " + std::to_string(box[2]) + " x " +
                std::to_string(box[3]) + ", past its sheet " +
                std::filesystem::path(sheet).lexically_relative(assets).generic_string() + " of " +
                std::to_string(width) + " x " + std::to_string(height) +
                ": the frame is drawn cut or empty");
    }
    return past;
}

// Whether a PNG file has a pixel that is not wholly transparent within `frame` (left, top, width,
// height; a width or height below 0 takes the whole picture); true when it is no PNG that can be
// read.
inline bool PngShowsAnything(const std::string& file, const std::array<int, 4>& frame)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return true;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return true;
    }
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    const int left = std::clamp(frame[0], 0, width);
    const int top = std::clamp(frame[1], 0, height);
    const int right = frame[2] < 0 ? width : std::clamp(left + frame[2], left, width);
    const int bottom = frame[3] < 0 ? height : std::clamp(top + frame[3], top, height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                        static_cast<size_t>(x)) *
                           4 +
                       3] != 0)
                return true;
    return false;
}

// Whether a picture shows anything: its first frame's part of its sheet (or the whole picture
// without a description) has a pixel that is not wholly transparent. True when the picture is no
// PNG that can be read (a missing file is said apart; a JPEG has no transparency).
inline bool ShowsAnything(const std::string& assets, const std::string& picture)
{
    bool described = false;
    std::string named;
    std::string file = SheetOf(assets, picture, described, named);
    std::array<int, 4> frame = {0, 0, -1, -1};
    if (described)
    {
        const std::map<std::string, std::string> attributes = FirstFrame(assets, picture);
        if (file.empty() || attributes.empty())
            return true;
        const char* const keys[] = {"x", "y", "w", "h"};
        for (size_t i = 0; i < 4; ++i)
        {
            const auto found = attributes.find(keys[i]);
            if (found != attributes.end() && !ReadInt(found->second, frame[i]))
                return true;
        }
    }
    else
        file = assets + "/" + picture + ".png";
    return PngShowsAnything(file, frame);
}

inline bool Overlap(const std::array<int, 4>& a, const std::array<int, 4>& b)
{
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Runs the lint script `lint` over `location` (a script's path below `assets`); `edit`, when given,
// changes each script's text (path, text).
inline LintResult
LintLocation(const std::string& assets, const std::string& lint, const std::string& location,
             const std::function<std::string(const std::string&, std::string)>& edit = nullptr,
             const std::set<std::string>& facts = {})
{
    TScript script;
    script.Init();
    script.DoLuaString("_sources = {}");
    // What the game's play came to, a fact a line: the lint says from them why it ends nowhere.
    if (!facts.empty())
    {
        std::string said;
        for (const std::string& fact : facts)
            said += fact + "\n";
        script.SetGlobalString("_facts", said.c_str());
    }
    for (const std::string& path :
         {std::string("scripts/styles.lua"), std::string("scripts/tutorials.lua"),
          std::string("scripts/journal.lua"), std::string("scripts/hud.lua"),
          std::string("scripts/hintboard.lua"), std::string("scripts/hintlirae.lua"),
          std::string("scripts/hintthessalor.lua"), std::string("scripts/locations/common.lua"),
          std::string("scripts/game.lua"), std::string("scripts/map.lua"),
          std::string("scripts/minigames/ritualpuzzle.lua"),
          std::string("scripts/minigames/searchingtheheavens.lua"),
          std::string("scripts/minigames/threelocks.lua"), location})
    {
        std::string text = ReadBytes(assets + "/" + path);
        if (edit)
            text = edit(path, text);
        script.SetGlobalString("_text", text.c_str());
        script.DoLuaString(("_sources['" + path + "'] = _text").c_str());
    }
    // The frames of every picture's description, which set the parts an object's picture shows.
    script.DoLuaString("_frames = {}");
    std::error_code error;
    // An assets folder may be made of links to the game's folders.
    const auto options = std::filesystem::directory_options::follow_directory_symlink |
                         std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator it(assets, options, error), end;
         !error && it != end; it.increment(error))
    {
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".xml" || !it->is_regular_file(error))
            continue;
        const std::string description = ReadBytes(path.string());
        size_t frames = 0;
        for (size_t at = description.find("<frame "); at != std::string::npos;
             at = description.find("<frame ", at + 1))
            ++frames;
        std::filesystem::path name = path.lexically_relative(assets);
        name.replace_extension();
        script.SetGlobalString("_text", name.generic_string().c_str());
        script.DoLuaString(("_frames[_text] = " + std::to_string(frames)).c_str());
    }
    script.SetGlobalString("_location", location.c_str());
    // A lint that stops half-way (a location shaped as it never expected) says so as a fault, so
    // the check never reads as clean.
    script.SetGlobalString("_lint", ReadBytes(lint).c_str());
    script.DoLuaString(
        "local run, why = loadstring(_lint, 'location_lint.lua')\n"
        "local ran, fault = pcall(run or error, why)\n"
        "if type(fault) == 'table' then _result = 'fault ' .. tostring(fault.fault)\n"
        "elseif not ran then table.insert(_lines, 'fault the lint stopped, and checked no "
        "further: ' .. tostring(fault)) _result = table.concat(_lines, '\\n') end");
    LintResult result;
    std::vector<Placed> prompts;
    std::vector<Placed> items;
    std::vector<std::pair<std::string, std::string>> pieces;
    std::vector<std::string> backdrops;
    std::vector<std::string> masks;
    std::vector<std::pair<std::string, std::string>> paths;
    // Items whose point lies off the picture or under the HUD's bar, each with its fault.
    std::vector<Placed> edges;
    std::istringstream lines(script.GetGlobalString("_result").c_str());
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("fault ", 0) == 0)
            result.faults.push_back(line.substr(6));
        else if (line == "playable")
            result.playable = true;
        else if (line.rfind("way ", 0) == 0)
            result.ways.push_back(line.substr(4));
        else if (line.rfind("leads ", 0) == 0)
            result.leads.push_back(line.substr(6));
        else if (line.rfind("never ", 0) == 0)
            result.never.push_back(line.substr(6));
        else if (line.rfind("solve ", 0) == 0)
            result.solves.push_back(line.substr(6));
        else if (line.rfind("turn ", 0) == 0)
            result.turns.push_back(line.substr(5));
        else if (line.rfind("suspect ", 0) == 0)
            result.suspects.push_back(line.substr(8));
        else if (line.rfind("need ", 0) == 0)
            result.needs.push_back(line.substr(5));
        else if (line.rfind("voice ", 0) == 0)
            result.voices.push_back(line.substr(6));
        else if (line.rfind("where ", 0) == 0 && line.find('\t') != std::string::npos)
            result.where.emplace(line.substr(6, line.find('\t') - 6),
                                 line.substr(line.find('\t') + 1));
        else if (line.rfind("backdrop ", 0) == 0)
            backdrops.push_back(line.substr(9));
        else if (line.rfind("mask ", 0) == 0)
            masks.push_back(line.substr(5));
        else if (line.rfind("edge ", 0) == 0 && line.find('\t') != std::string::npos)
        {
            std::istringstream fields(line.substr(5, line.find('\t') - 5));
            Placed placed;
            fields >> placed.picture >> placed.x >> placed.y;
            placed.name = line.substr(line.find('\t') + 1);
            edges.push_back(placed);
        }
        else if (line.rfind("path ", 0) == 0 && line.find('\t') != std::string::npos)
            paths.emplace_back(line.substr(5, line.find('\t') - 5),
                               line.substr(line.find('\t') + 1));
        else if (line.rfind("piece ", 0) == 0)
        {
            std::istringstream fields(line.substr(6));
            std::string picture;
            std::string item;
            fields >> picture >> item;
            pieces.emplace_back(picture, item);
        }
        else if (line.rfind("place ", 0) == 0)
        {
            std::istringstream fields(line.substr(6));
            Placed placed;
            std::string kind;
            fields >> placed.picture >> placed.x >> placed.y >> kind >> placed.name;
            (kind == "prompt" ? prompts : items).push_back(placed);
        }
    }
    // A prompt holds the clicks it does not ask for: over an object to find it hides the object
    // and takes its click.
    for (const Placed& prompt : prompts)
        for (const Placed& item : items)
            if (Overlap(Box(assets, prompt), Box(assets, item)))
                result.faults.push_back("prompt " + prompt.name + " covers item " + item.name);
    // A backdrop that does not cover the screen leaves black bands beside it: smaller than the
    // screen, or drawn off it from where its registration point stands.
    for (const std::string& line : backdrops)
    {
        std::istringstream fields(line);
        std::string picture, x, y, flags, cx, cy, name;
        double scale = 1;
        fields >> picture >> x >> y >> flags >> cx >> cy >> scale >> name;
        const auto [w, h] = Size(assets, picture);
        const size_t colon = name.find(':');
        const std::string which = "scene " + name.substr(0, colon) + " has a backdrop, layer " +
                                  name.substr(colon + 1) + "'s image " + picture + ", of " +
                                  std::to_string(w) + " x " + std::to_string(h);
        const std::string screen =
            std::to_string(kScreenWidth) + " x " + std::to_string(kScreenHeight);
        if (w <= 0 || h <= 0)
            continue;
        if (scale == 1 && (w < kScreenWidth || h < kScreenHeight))
        {
            result.faults.push_back(which + ", smaller than the screen's " + screen);
            continue;
        }
        int left = 0, top = 0, code = 0, ox = 0, oy = 0;
        ReadInt(x, left);
        ReadInt(y, top);
        ReadInt(flags, code);
        const bool centred = cx != "-" && ReadInt(cx, ox) && ReadInt(cy, oy);
        if (!centred && code >= 0 && code <= 10 && (code & 3) != 3 && (code & 12) != 12)
        {
            ox = (code & 1) != 0 ? w / 2 : (code & 2) != 0 ? w : 0;
            oy = (code & 4) != 0 ? h / 2 : (code & 8) != 0 ? h : 0;
        }
        // The picture is scaled about its registration point, which stands at (x, y); a scale
        // below 0 turns it half round there.
        const auto at = [scale](int point, int offset)
        { return static_cast<int>(std::lround(point + offset * scale)); };
        const int x0 = at(left, -ox), x1 = at(left, w - ox);
        const int y0 = at(top, -oy), y1 = at(top, h - oy);
        const int l = std::min(x0, x1), r = std::max(x0, x1);
        const int t = std::min(y0, y1), b = std::max(y0, y1);
        if (l > 0 || t > 0 || r < kScreenWidth || b < kScreenHeight)
        {
            std::ostringstream scaled;
            if (scale != 1)
                scaled << ", drawn at initialscale " << scale;
            result.faults.push_back(which + scaled.str() + ", drawn from (" + std::to_string(l) +
                                    ", " + std::to_string(t) + ") to (" + std::to_string(r) + ", " +
                                    std::to_string(b) + "), short of the " + screen + " screen");
        }
    }
    // An area, an item or an object is hit, and touches, through its mask: a plain picture of its
    // image's name with the info's suffix. Without it the area is never used, the item never
    // found by a click.
    for (const std::string& line : masks)
    {
        std::istringstream fields(line);
        std::string image, suffix, who;
        fields >> image >> suffix;
        std::getline(fields >> std::ws, who);
        const std::string mask = image + (suffix == "-" ? "" : suffix);
        const auto exists =
            [&](const std::string& name, std::initializer_list<const char*> extensions)
        {
            for (const char* extension : extensions)
                if (std::filesystem::exists(assets + "/" + name + extension))
                    return true;
            return false;
        };
        if (exists(image, {".png", ".jpg", ".jp2", ".xml", ".anm"}) &&
            !exists(mask, {".png", ".jpg", ".jp2"}))
            result.faults.push_back(who + " " + image + " has no mask: no picture " + mask +
                                    " (.png or .jpg) in the assets folder, so it is never hit "
                                    "and nothing held touches it");
        else if (exists(mask, {".png"}) &&
                 !PngShowsAnything(assets + "/" + mask + ".png", {0, 0, -1, -1}))
            result.faults.push_back(who + " " + image + " has a wholly transparent mask " + mask +
                                    ".png: it is never hit and nothing held touches it");
    }
    // An item is found by a click on its picture: one of which no pixel's box shows on the
    // picture above the HUD's bar is never found; one reaching onto it is.
    for (const Placed& edge : edges)
    {
        const std::array<int, 4> box = Box(assets, edge);
        const bool measured = box[2] > box[0] && box[3] > box[1];
        if (!measured || !Overlap(box, {0, 0, kScreenWidth, kHudTop}))
            result.faults.push_back(edge.name);
    }
    // A path file: a count, then x, y pairs, split at commas (a run of them counts as one); a
    // lone last value is left out. A missing file is said with the other names.
    for (const auto& [file, who] : paths)
    {
        const std::string text = ReadBytes(assets + "/" + file);
        if (text.empty())
            continue;
        size_t tokens = 0;
        for (size_t at = 0; at < text.size();)
        {
            const size_t end = std::min(text.find(',', at), text.size());
            tokens += end > at ? 1 : 0;
            at = end + 1;
        }
        const size_t points = tokens > 0 ? (tokens - 1) / 2 : 0;
        if (points < 2)
            result.faults.push_back(who + "'s filename " + file + " holds " +
                                    std::to_string(points) + (points == 1 ? " point" : " points") +
                                    ": it needs two or more, so nothing moves along it");
    }
    // A piece whose picture is wholly transparent has nothing to see or to click.
    for (const auto& [picture, item] : pieces)
        if (!ShowsAnything(assets, picture))
            result.faults.push_back("item " + item + "'s picture " + picture +
                                    " is wholly transparent: nothing to see or click");
    // A description is read without its sheet; the picture then shows nothing, said only when it
    // is first drawn.
    std::set<std::string> looked;
    for (const std::string& need : result.needs)
    {
        if (need.rfind("image ", 0) != 0 || !looked.insert(need).second)
            continue;
        const std::string picture = need.substr(6);
        bool described = false;
        std::string named;
        // A frame whose numbers no int holds is no size the game can draw.
        for (const auto& [key, value] : FirstFrame(assets, picture))
        {
            int number = 0;
            if ((key == "x" || key == "y" || key == "w" || key == "h" || key == "regx" ||
                 key == "regy") &&
                !ReadInt(value, number))
                result.faults.push_back("image " + picture + ": its description " + picture +
                                        ".xml has " + key + "=\"" + value +
                                        "\" in its first frame, no whole number a picture's "
                                        "frame can have");
        }
        const std::string sheet = SheetOf(assets, picture, described, named);
        if (!sheet.empty())
            for (const std::string& short_of : FramesPastTheSheet(assets, picture, sheet))
                result.faults.push_back("image " + picture + ": its description " + picture +
                                        ".xml has " + short_of);
        if (sheet.empty() && described && !named.empty())
            result.faults.push_back("image " + picture + ": its description " + picture +
                                    ".xml names the sheet " + named + ", which is in neither " +
                                    std::filesystem::path(assets + "/" + picture)
                                        .parent_path()
                                        .lexically_relative(assets)
                                        .generic_string() +
                                    " nor the assets folder");
    }
    return result;
}

inline bool HasLabel(const std::string& strings, const std::string& label)
{
    return strings.find("<Data ss:Type=\"String\">" + label + "</Data>") != std::string::npos;
}

// The names among `needs` that name nothing in `assets`.
inline std::vector<std::string> MissingNames(const std::string& assets,
                                             const std::vector<std::string>& needs)
{
    const std::string strings = ReadBytes(assets + "/strings.xml");
    const std::string sounds = "," + ReadBytes(assets + "/audio/snd.txt");
    std::vector<std::string> missing;
    for (const std::string& need : needs)
    {
        const std::string kind = need.substr(0, need.find(' '));
        const std::string name = need.substr(need.find(' ') + 1);
        bool found = false;
        if (kind == "image")
            for (const char* extension : {".png", ".jpg", ".xml", ".anm"})
                found = found || std::filesystem::exists(assets + "/" + name + extension);
        else if (kind == "file")
            found = std::filesystem::exists(assets + "/" + name);
        else if (kind == "description")
        {
            // Said only of a plain picture: one missing altogether is said as an image.
            found = std::filesystem::exists(assets + "/" + name) ||
                    std::filesystem::exists(assets + "/" + name + ".xml") ||
                    std::filesystem::exists(assets + "/" + name + ".anm");
            found = found || (!std::filesystem::exists(assets + "/" + name + ".png") &&
                              !std::filesystem::exists(assets + "/" + name + ".jpg"));
        }
        else if (kind == "sound")
            found = sounds.find("," + name.substr(0, name.find('?')) + ",") != std::string::npos;
        else if (kind == "label")
            found = HasLabel(strings, name);
        if (!found)
            missing.push_back(need);
    }
    return missing;
}
} // namespace locationlint
