// Map: reading the style, the overlay over the gameplay screen, the full map's timeline (large map,
// zoom, vignette and route reveal, done), the lightning, the three script functions and drawing
// by state.
#include "framework/adventure/map/map.h"

#include "framework/adventure/dialog_window.h"
#include "framework/adventure/player_data.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/core/window_manager.h"
#include "framework/sound/audio_manager.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/framework_button.h"
#include "framework/widgets/text_object.h"
#include "particles/lua_particle_system.h"
#include "platform/log.h"
#include "platform/strings/number_pattern.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_bind.h"
#include "script/script.h"
#include "script/window_script_seam.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{

// Runs the map screen between locations. PostInit reads the style's tables for the player's next
// stop and builds the large map, with a dot for each earlier stop, plus a MapTravel vignette and a
// route picture; it then binds three script functions to this window. Opened over the gameplay
// screen, the window only fades in an overlay and then swaps itself for a full map dialog.
// Otherwise Update drives mMapState from the large map through a zoom, the vignette's scene fade
// and crossing, and the route reveal to kTravelDone, whose end presses the map button. Transform
// callbacks carry each step on, and PauseMap and ResumeMap halt and restart all of it together.
const char kMapSource[] = "map";
// Bound to this window by BindScriptFunctions and unbound in the destructor, so both walk this
// same list.
const char* const kScriptFunctions[] = {"MapButtonPress", "PauseMap", "ResumeMap"};
// Message types OnMessage answers: losing focus fires the menu button, and getting focus back
// while paused pauses again.
constexpr int32_t kFocusLost = kUserMessageBase + 1;
constexpr int32_t kFocusBack = kUserMessageBase + 2;

// A time of the style in whole milliseconds: missing, negative or NaN 0, huge values capped.
uint32_t StyleMs(const TWindowStyle& style, const char* key)
{
    // Example: 1500.7 gives 1500 and -3 gives 0; NaN also gives 0, because every comparison with
    // NaN is false.
    double value = style.GetNumber(key, 0);
    return value > 0 ? static_cast<uint32_t>(std::fmin(value, 4294967295.0)) : 0u;
}

// Reads a table number as a float, passing def as GetNumber's fallback.
float MapReadFloat(const TLuaTable& table, const char* key, float def = 0)
{
    return static_cast<float>(table.GetNumber(key, def));
}

} // namespace

Map::Map()
    : mLargeMap(TSprite::Create(0)), mRoute(TSprite::Create(0)), mOverlayTransform(&mOverlaySpec),
      mMarkerTransform(&mMarkerSpec), mLargeMapTransform(&mLargeMap->GetSpec()),
      mLocus(std::make_shared<ParticleVector>()), mLightning(TSprite::Create(0))
{
    // Width 2 gives the registered dLocus two values; PostInit writes both once from the particle
    // table's offsets.
    mLocus->mWidth = 2;
    // Made focusable before the window manager is asked to focus it.
    AddFlagBits(kWindowFocusable);
    if (TWindowManager* manager = GetWindowManager())
        manager->SetFocus(this);
}

Map::~Map()
{
    // Each script name is unbound only where it is bound with this window as its object.
    if (lua_State* L = GetWindowScriptState())
        for (const char* name : kScriptFunctions)
            LuaUnbindMemberIfBound(L, name, this);
    if (TransformManager* transforms = TransformManager::Instance())
        for (TM_Transform* target : Transforms())
            transforms->RemoveTransforms(target);
    // The travel is released before the texts; its destructor stops the travel sound and removes
    // its own transforms.
    mTravel.reset();
    mTexts.clear();
}

TWindow* Map::Create()
{
    return new Map();
}

TClassId Map::GetClassId()
{
    // The address of the static Create function serves as this class's id.
    return reinterpret_cast<TClassId>(&Map::Create);
}

void Map::PostInit(TWindowStyle& style)
{
    GameWindow::PostInit(style);
    PlayerData* record = PlayerData::Instance();
    // With no player record the location byte is 0, so stop 1 is shown.
    const uint8_t location = record != nullptr ? record->GetLocation() : 0;
    // Stops are numbered from 1 in the style. Location byte 2 gives n = 3, reads the table
    // location03, and marks location01 and location02 as visited.
    const int n = location + 1;

    std::shared_ptr<TTexture> dot = TTexture::Get(style.GetString("dot", ""), 0);
    std::unique_ptr<TLuaTable> dots = style.GetTableOnly("dots");
    // Any missing required table ends PostInit with a fatal report before a sprite or the travel
    // is built.
    if (dots == nullptr)
        return ReportError("ERROR: No dots table for Map!", kMapSource, 60, true);
    std::unique_ptr<TLuaTable> locations = style.GetTableOnly("locations");
    if (locations == nullptr)
        return ReportError("ERROR: No locations table for Map!", kMapSource, 66, true);
    std::unique_ptr<TLuaTable> travels = style.GetTableOnly("travel");
    if (travels == nullptr)
        return ReportError("ERROR: No travel table for Map!", kMapSource, 72, true);
    std::unique_ptr<TLuaTable> modifiers = style.GetTableOnly("modifiers");
    if (modifiers == nullptr)
        return ReportError("ERROR: No modifiers table for Map!", kMapSource, 78, true);
    std::unique_ptr<TLuaTable> here(
        locations->GetTable(TString::Format("location%02d", n).c_str()));
    if (here == nullptr)
        return ReportError(
            TString::Format("ERROR: No location data for location %02d! The map's \"locations\" "
                            "(scripts/map.lua) have no \"location%02d\", the stop of the "
                            "player's location byte %d",
                            n, n, n - 1)
                .c_str(),
            kMapSource, 85, true);
    // The stop names its travel entry by key: a stop with travel = 'boat' reads the travel table's
    // boat entry.
    TString travelName = here->GetString("travel", "");
    std::unique_ptr<TLuaTable> entry(travels->GetTable(travelName.c_str()));
    if (entry == nullptr)
        return ReportError(
            TString::Format("ERROR: No travel '%s' for location %02d! The map's \"travel\" "
                            "(scripts/map.lua) has no entry of the name its stop \"location%02d\" "
                            "gives",
                            travelName.c_str(), n, n)
                .c_str(),
            kMapSource, 90, true);

    // The large map scales about the location's centre.
    const TVec2 centre(MapReadFloat(*here, "largecenterx"), MapReadFloat(*here, "largecentery"));
    mLargeMap->SetTexture(TTexture::Get(style.GetString("largemap", ""), 0));
    mLargeMap->GetSpec().mOrigin = centre;
    mLargeMap->GetSpec().mFlags |= kDrawOrigin;
    mLargeMapTransform.SetPosition(centre.x, centre.y, 0);
    // The locations already visited.
    for (int i = 1; i < n; ++i)
    {
        std::unique_ptr<TLuaTable> visited(
            locations->GetTable(TString::Format("location%02d", i).c_str()));
        if (visited == nullptr)
            continue;
        std::shared_ptr<TSprite> mark = TSprite::Create(1, dot);
        // Each dot is placed relative to the centre, matching the large map's origin; an earlier
        // stop without a table simply gets no dot.
        mark->GetSpec().mMatrix.m[2][0] = MapReadFloat(*visited, "x") - centre.x;
        mark->GetSpec().mMatrix.m[2][1] = MapReadFloat(*visited, "y") - centre.y;
        mLargeMap->AddChild(mark);
    }

    // Built with the location byte, not n, since the travel formats its own map pattern with it.
    mTravel = std::make_shared<MapTravel>(*entry, location);
    // Its fatal report ran a script statement, which may have released the style's table.
    if (!mTravel->IsComplete())
        return;

    const TString path = style.GetString("path", "");
    TString route;
    // The route picture's name is the path pattern filled with the location byte, so byte 2 picks
    // the picture numbered 2.
    if (path.Length() != 0 && !FormatNumberPattern(path, n - 1, route))
        Log("Map: the \"path\" pattern '%s' does not name one number; no route picture",
            path.c_str());
    if (route.Length() != 0)
        mRoute->SetTexture(TTexture::Get(route, 0));
    mRoute->GetSpec().mOrigin = TVec2(0, 0);
    mRoute->GetSpec().mMatrix.m[2][0] = MapReadFloat(*here, "pathx");
    mRoute->GetSpec().mMatrix.m[2][1] = MapReadFloat(*here, "pathy");
    // An empty source rectangle hides the route until RevealRoute widens it as the marker travels.
    mRoute->GetSpec().mSourceRect = TRect(0, 0, 0, 0);
    mRoute->GetSpec().mFlags |= kDrawSourceRect | kDrawOrigin;
    // direction picks the case RevealRoute uses to grow the visible part of the route.
    mDirection = ScriptNumberToInt(here->GetNumber("direction", 0));
    // Text entries are read as an array from index 1 up to the first gap; entries after a gap are
    // never read.
    if (std::unique_ptr<TLuaTable> texts{here->GetTable("text")})
        for (int i = 1;; ++i)
        {
            std::unique_ptr<TLuaTable> text(texts->GetTableAt(i));
            if (text == nullptr)
                break;
            mTexts.push_back(TextObject::Create(*text));
        }

    // The timings come from the modifiers table; the zoom scale comes from the stop and defaults
    // to 1.
    mTimeShowLargeMap = MapTravel::ReadMs(*modifiers, "timeshowlargemap");
    mTimeMapCrossfade = MapTravel::ReadMs(*modifiers, "timemapcrossfade");
    mTimeScreenFade = MapTravel::ReadMs(*modifiers, "timescreenfade");
    mScaleMapLarge = MapReadFloat(*here, "scalemaplarge", 1.0f);

    // Loading is no frame step.
    if (DeltaTime* clock = DeltaTime::Instance())
    {
        // With the step at 0, anything that reads the step before the next frame advances nothing.
        clock->SetStep(0);
        clock->SkipNext();
        clock->SetFrameTime(DeltaTime::Now());
    }
    if (record != nullptr)
    {
        record->SetGameState(PlayerData::kOnMap);
        record->SaveProfile();
    }

    // Only when the modal under the map's own modal parent is named gameplay does the map run as
    // an overlay.
    TModalWindow* own = FindModalParent();
    TModalWindow* below = own != nullptr ? own->FindModalParent() : nullptr;
    if (below != nullptr && below->GetName() == "gameplay")
    {
        mMapState = kOverlay;
        mOverlayTransform.SetAlpha(0);
        // Buttons start invisible and disabled, and Draw then matches their alpha to the overlay's
        // on every frame.
        for (TVButton* button : Buttons())
        {
            button->SetAlpha(0);
            button->SetEnabled(false, true);
        }
        if (TransformManager* transforms = TransformManager::Instance())
        {
            auto* list = new TM_InstructionList;
            // Fades the overlay spec from 0 to 1 over timescreenfade; OnOverlayDone only flags the
            // swap.
            list->push_back(new TM_Alpha(mTimeScreenFade, 1.0f, kFromCurrent, 0, kEaseSmoothing));
            transforms->AddTransform(&mOverlayTransform, list, nullptr,
                                     new Callback(this, &Map::OnOverlayDone));
        }
        else
        {
            // Without a transform manager, the swap to the full map happens at the next Animate.
            mOpenFullMapDue = true;
        }
    }
    else
    {
        mOwnsScriptFunctions = true;
    }

    if (std::unique_ptr<TLuaTable> particles = style.GetTableOnly("particles"))
    {
        mParticles = std::make_shared<TLuaParticleSystem>();
        // This particle locus stays at the fixed offsets; only the travel's own particles follow
        // the object.
        mLocus->mValue[0] = MapReadFloat(*particles, "xoffset");
        mLocus->mValue[1] = MapReadFloat(*particles, "yoffset");
        mParticles->RegisterFunction("dLocus", mLocus.get());
        mParticles->Load(particles->GetString("script", ""));
    }

    TString scrim = style.GetString("lightningscrim", "");
    if (scrim.Length() != 0)
    {
        mLightning->SetTexture(TTexture::Get(scrim, 0));
        mLightning->GetSpec().mFlags ^= kDrawOrigin;
        mTimeStayFlashed = StyleMs(style, "timestayflashed");
        mMaxLightningAlpha = static_cast<float>(style.GetNumber("maxlightningalpha", 0));
        mMinBetweenStrikes = StyleMs(style, "mintimebetweenstrikes");
        mMaxBetweenStrikes = StyleMs(style, "maxtimebetweenstrikes");
        if (std::unique_ptr<TLuaTable> colour = style.GetTableOnly("scrimcolor"))
        {
            TVec4& c = mLightning->GetSpec().mColor;
            // Colour parts are given from 0 to 255 and stored from 0 to 1, so 255, 128, 0 becomes
            // 1.0, about 0.502 and 0.
            c.x = static_cast<float>(colour->GetNumberAt(1, 0) / 255.0);
            c.y = static_cast<float>(colour->GetNumberAt(2, 0) / 255.0);
            c.z = static_cast<float>(colour->GetNumberAt(3, 0) / 255.0);
        }
        if (AudioManager* audio = AudioManager::Instance())
            mLightningSound = audio->Play(style.GetString("lightningsound", ""), false);
        // A map without its flash image has no strikes at all.
        mHasLightning = mLightning->GetTexture() != nullptr;
        // Seeding with the time makes the strike intervals differ from run to run.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        mUntilStrike = NextStrikeInterval();
    }

    BindScriptFunctions();
    // Calls the base FadeOut directly, skipping this class's override, which pauses the map or
    // defers the fade.
    TString fadeOut = style.GetString("fadeout", "");
    if (fadeOut.Length() != 0)
        GameWindow::FadeOut(fadeOut);
}

void Map::BindScriptFunctions()
{
    // Without a script state nothing is bound, and scripts cannot reach the three functions.
    lua_State* L = GetWindowScriptState();
    if (L == nullptr)
        return;
    LuaBindMember(L, "MapButtonPress", this, &Map::MapButtonPress);
    LuaBindMember(L, "PauseMap", this, &Map::PauseMap);
    LuaBindMember(L, "ResumeMap", this, &Map::ResumeMap);
}

int32_t Map::NextStrikeInterval() const
{
    // An interval of max − min would divide by zero when the two are equal.
    if (mMaxBetweenStrikes <= mMinBetweenStrikes)
        return static_cast<int32_t>(mMinBetweenStrikes);
    const uint32_t spread = mMaxBetweenStrikes - mMinBetweenStrikes;
    // Example: min 2000 and max 5000 give a spread of 3000 and an interval from 2000 to 4999.
    return static_cast<int32_t>(mMinBetweenStrikes + static_cast<uint32_t>(std::rand()) % spread);
}

std::vector<TVButton*> Map::Buttons() const
{
    std::vector<TVButton*> buttons;
    // Only direct children that cast to TVButton are collected, and the list is rebuilt on each
    // call.
    for (TWindow* child : GetChildren())
        if (TVButton* button = TVButton::Cast(child))
            buttons.push_back(button);
    return buttons;
}

void Map::DisableButtons()
{
    for (TVButton* button : Buttons())
        button->SetEnabled(false, true);
}

bool Map::Animate()
{
    // A swap flagged by OnOverlayDone takes the whole frame, running before Update and the base
    // Animate, because the pop schedules this window's deletion.
    if (mOpenFullMapDue)
    {
        mOpenFullMapDue = false;
        OpenFullMap();
        return true;
    }
    Update();
    return GameWindow::Animate();
}

void Map::Update()
{
    // A window state other than kIdle, or a pause, freezes the travel, particles, lightning and
    // the large-map timer together.
    if (mState != kIdle || mPaused)
        return;
    DeltaTime* clock = DeltaTime::Instance();
    const uint32_t step = clock != nullptr ? clock->GetStep() : 0;
    if (mTravel != nullptr)
        mTravel->Update();
    if (mParticles != nullptr)
        mParticles->Update(static_cast<int32_t>(step));
    StepLightning(step);

    if (mMapState == kLargeMap)
    {
        // Example: with timeshowlargemap 2000 and a step of 16, the zoom starts on the 125th idle
        // step.
        mTimer += step;
        if (mTimer >= mTimeShowLargeMap)
        {
            mTimer = 0;
            mMapState = kZooming;
            StartZoom();
        }
    }
    if (mMapState == kTravelling)
        RevealRoute();
}

void Map::StepLightning(uint32_t step)
{
    if (!mHasLightning)
        return;
    // mUntilStrike is signed, so a large step can take it below zero; any value under 1 strikes.
    mUntilStrike -= static_cast<int32_t>(step);
    mSinceStrike += step;
    if (mUntilStrike < 1)
    {
        mLightningAlpha = mMaxLightningAlpha;
        mUntilStrike = NextStrikeInterval();
        if (AudioManager* audio = AudioManager::Instance())
            audio->PlayIndex(mLightningSound);
        mSinceStrike = 0;
    }
    else if (mLightningAlpha != 0 && mSinceStrike > mTimeStayFlashed)
    {
        mLightningAlpha = 0;
        mSinceStrike = 0;
    }
}

void Map::StartZoom()
{
    // The travel's map layer fades in over the same crossfade time as the large map's zoom, so the
    // two overlap.
    if (mTravel != nullptr)
        mTravel->FadeInLayer(mTimeMapCrossfade);
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    // Scales from the current scale to scalemaplarge about the centre set in PostInit; OnZoomDone
    // follows.
    list->push_back(
        new TM_Scale(mTimeMapCrossfade, mScaleMapLarge, kFromCurrent, 0, kEaseSmoothing));
    transforms->AddTransform(&mLargeMapTransform, list, nullptr,
                             new Callback(this, &Map::OnZoomDone));
}

void Map::OnZoomDone(void* object, TM_Transform*, uint32_t)
{
    // object is the Map given to Callback; the scene fade it starts later calls OnLayersShown.
    auto* map = static_cast<Map*>(object);
    if (map->mTravel != nullptr)
        map->mTravel->ShowLayers(Callback(map, &Map::OnLayersShown));
}

void Map::OnLayersShown(void* object, TM_Transform*, uint32_t)
{
    static_cast<Map*>(object)->StartRouteTravel();
}

void Map::StartRouteTravel()
{
    if (mTravel == nullptr)
        return;
    // StartTravel returns the delay plus the travel time, so the marker's move lasts as long as
    // the whole crossing.
    const uint32_t length = mTravel->StartTravel(Callback(this, &Map::OnCrossingDone));
    const TVec2 from(mRoute->GetSpec().mMatrix.m[2][0], mRoute->GetSpec().mMatrix.m[2][1]);
    // Without a route picture, to equals from and the marker stays put.
    TVec2 to = from;
    if (std::shared_ptr<TTexture> texture = mRoute->GetTexture())
        to = TVec2(from.x + static_cast<float>(texture->GetWidth()),
                   from.y + static_cast<float>(texture->GetHeight()));
    mMarkerTransform.SetPosition(from.x, from.y, 0);
    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        // The marker moves linearly from the route's top-left corner to that corner plus the
        // picture's size, which RevealRoute measures against.
        list->push_back(new TM_Move(length, true, to, from, 0, kLinearSmoothing));
        transforms->AddTransform(&mMarkerTransform, list);
    }
    // Set last, so RevealRoute starts on the next Update with the marker already at its start.
    mMapState = kTravelling;
}

void Map::OnCrossingDone(void* object, TM_Transform*, uint32_t)
{
    auto* map = static_cast<Map*>(object);
    // The end of the crossing fades the scene out before the travel counts as done.
    map->mTravel->HideLayers(Callback(map, &Map::OnTravelDone));
}

void Map::OnTravelDone(void* object, TM_Transform*, uint32_t)
{
    auto* map = static_cast<Map*>(object);
    map->mMapState = kTravelDone;
    // Runs the same ContinueMap() statement a button press would, provided the window is still
    // idle.
    map->MapButtonPress();
}

void Map::RevealRoute()
{
    std::shared_ptr<TTexture> texture = mRoute->GetTexture();
    if (texture == nullptr)
        return;
    TDrawSpec& spec = mRoute->GetSpec();
    // The marker runs from the route's position to that position plus the picture size, so dx goes
    // from 0 to w and dy from 0 to h over the crossing.
    const int32_t mx = static_cast<int32_t>(mMarkerSpec.mMatrix.m[2][0]);
    const int32_t my = static_cast<int32_t>(mMarkerSpec.mMatrix.m[2][1]);
    const int32_t dx = std::abs(static_cast<int32_t>(spec.mMatrix.m[2][0]) - mx);
    const int32_t dy = std::abs(static_cast<int32_t>(spec.mMatrix.m[2][1]) - my);
    const int32_t w = static_cast<int32_t>(texture->GetWidth());
    const int32_t h = static_cast<int32_t>(texture->GetHeight());
    TRect& r = spec.mSourceRect;
    // Each direction crops a different part. With w 200 and dx 50, case 3 shows the left 50
    // columns and case 7 the right 50 (left edge 150); cases that crop from the left or top also
    // set the origin to minus that edge.
    switch (mDirection)
    {
    case 0:
        // Case 0 starts wholly past the picture, from (w, h) to (2w, 2h), and slides back to the
        // full picture as dx and dy reach w and h.
        r = TRect(w - dx, h - dy, 2 * w - dx, 2 * h - dy);
        spec.mOrigin = TVec2(static_cast<float>(-r.left), static_cast<float>(-r.top));
        break;
    case 1:
    case 4:
        // Cases 1 and 4 both start at row h - dy. Case 1 ends at 2h - dy, while case 4 ends at h
        // and so grows upward from the bottom.
        r = TRect(0, h - dy, w, mDirection == 1 ? 2 * h - dy : h);
        spec.mOrigin.y = static_cast<float>(-r.top);
        break;
    case 2:
        r = TRect(w - dx, 0, w, dy);
        spec.mOrigin.x = static_cast<float>(-r.left);
        break;
    case 3:
        r = TRect(0, 0, dx, dy);
        break;
    case 5:
        r = TRect(0, 0, w, dy);
        break;
    case 6:
        r = TRect(0, 0, dx, h);
        break;
    case 7:
        r = TRect(w - dx, 0, w, h);
        spec.mOrigin.x = static_cast<float>(-r.left);
        break;
    // Any other direction leaves the rectangle empty, as PostInit set it, so the route stays
    // hidden.
    default:
        break;
    }
}

void Map::MapButtonPress()
{
    // Ignored unless the window state is kIdle, so presses during a window fade do not reach the
    // script.
    if (mState != kIdle)
        return;
    if (TScript* script = GetWindowScript())
        script->DoLuaString("ContinueMap();");
    // Buttons are disabled after the script call, so only one press gets through.
    DisableButtons();
}

void Map::PauseMap()
{
    // Set first so that Update stops at once; ResumeMap clears it last.
    mPaused = true;
    if (TransformManager* transforms = TransformManager::Instance())
        for (TM_Transform* target : Transforms())
            transforms->PauseTransforms(target);
    if (mTravel != nullptr)
        mTravel->Pause();
    if (mLightningSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Pause(mLightningSound);
}

void Map::ResumeMap()
{
    if (TransformManager* transforms = TransformManager::Instance())
        for (TM_Transform* target : Transforms())
            transforms->ResumeTransforms(target);
    if (mTravel != nullptr)
        mTravel->Resume();
    if (mLightningSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Resume(mLightningSound);
    mPaused = false;
}

void Map::OnOverlayDone(void* object, TM_Transform*, uint32_t)
{
    // Inside the transform manager's pass: the pops wait for the map's next frame.
    static_cast<Map*>(object)->mOpenFullMapDue = true;
}

// An empty fadeOut leaves out the fadeout field; otherwise the text goes through QuoteForScript
// before it is placed in the statement.
TString Map::FullMapStatement(const TString& fadeOut)
{
    if (fadeOut.Length() == 0)
        return "DisplayDialog{ 'scripts/map.lua', body = 'startfull' }";
    return TString::Format("DisplayDialog{ 'scripts/map.lua', body = 'startfull', fadeout = '%s' }",
                           DialogWindow::QuoteForScript(fadeOut).c_str());
}

void Map::OpenFullMap()
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr)
        return;
    // Copied: the pop schedules this window's deletion.
    const TString statement = FullMapStatement(mPendingFadeOut);
    // Popping the gameplay modal takes this overlay with it; the saved statement then runs in the
    // root window.
    manager->DoPopModal("gameplay");
    manager->RunScriptInWindow(manager->GetRoot(), statement);
}

void Map::FadeOut(const TString& script)
{
    // While the overlay runs, the fade is not played here. The script is kept for the full map's
    // statement, and the map is resumed so the overlay's fade can finish.
    if (mMapState == kOverlay)
    {
        mPendingFadeOut = script;
        ResumeMap();
        return;
    }
    // Otherwise the map halts before the base fade starts.
    PauseMap();
    GameWindow::FadeOut(script);
}

bool Map::OnMessage(TMessage* message)
{
    if (message->mType == kFocusLost && !mPaused)
    {
        TVButton* menu = TVButton::Cast(FindChild("menu", 1));
        if (menu == nullptr)
            return false;
        menu->Fire();
        return true;
    }
    if (message->mType == kFocusBack && mPaused)
    {
        // Getting focus back while paused pauses again, so the transforms and sounds stay halted.
        PauseMap();
        return true;
    }
    return TWindow::OnMessage(message);
}

void Map::Draw()
{
    GameWindow::Draw();
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // Opens a 2D pass only when none is open, and ends only a pass it opened.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    if (mMapState == kOverlay)
    {
        for (TVButton* button : Buttons())
            button->SetAlpha(mOverlaySpec.mAlpha);
        // In the overlay, the large map and the buttons share the overlay's fading alpha.
        mLargeMap->Draw(mOverlaySpec);
    }
    if (mMapState == kLargeMap || mMapState == kZooming)
        mLargeMap->Draw(TDrawSpec());
    // From the zoom onward, the travel's map image and the texts share the layer's fading spec.
    if (mMapState >= kZooming && mMapState <= kTravelDone && mTravel != nullptr)
    {
        const TDrawSpec& layer = mTravel->GetLayerSpec();
        mTravel->GetMapImage()->Draw(layer);
        for (const std::shared_ptr<TextObject>& text : mTexts)
        {
            text->SetAlpha(layer.mAlpha);
            text->Draw(TDrawSpec());
        }
        // The route appears once travelling starts, not during the zoom.
        if (mMapState != kZooming)
            mRoute->Draw(TDrawSpec());
        if (mLightning->GetTexture() != nullptr)
            mLightning->Draw(TDrawSpec(TVec2(), mLightningAlpha));
        if (mParticles != nullptr)
            mParticles->Draw(TVec3(0, 0, 0));
        // The vignette draws last, above the map, route, lightning and particles.
        mTravel->Draw();
    }
    if (entered)
        renderer->End2d();
}
