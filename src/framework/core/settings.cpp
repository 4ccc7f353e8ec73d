// Settings: profiles and preferences over the preference table, the high-score store told who
// plays, the cursor rule between the drawn cursor and the system arrow, the script functions.
#include "framework/core/settings.h"

#include "framework/core/delta_time.h"
#include "framework/core/script_arguments.h"
#include "framework/sound/audio_manager.h"
#include "platform/shell/application.h"
#include "platform/config/config.h"
#include "platform/files/file.h"
#include "platform/files/file_layer.h"
#include "platform/log.h"
#include "platform/seams/sound_manager_seam.h"
#include "render/textures/texture.h"
#include "script/lua_bind.h"
#include "script/script.h"
#include "script/window_script_seam.h"
#include "sys/process/quit_watch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>

namespace
{

const char kCurrentUserKey[] = "curuser";
// The names of the deleted players whose rows the score table is to drop, one a line, saved with
// the deletion itself: the players' file is the one owner of a deletion, and the table drops a
// name's rows only once the file holds it here (a deletion the file never kept drops nothing). It
// stays until a table without those rows has landed, so that each start drops them again and a
// player made later under a name folding to one of them is never credited with its row.
const char kDroppedScoresKey[] = "droppedscores";
const char kPlayerDataKey[] = "playerdata";

// In the order the globals are registered.
const char* const kScriptFunctions[] = {
    "CreateNewUser",  "GetCurrentUserName", "SetCurrentUser",  "GetNumUsers",
    "DeleteUser",     "IsUserNameInUse",    "IsBlankName",     "ToggleFullScreen",
    "IsFullScreen",   "DeletePlayerData",   "HasPlayerData",   "SetGameMode",
    "GetGameMode",    "IsWindows",          "IsUsingCursorOS", "SetCursorOSuse",
    "GetGameVersion", "HasEarnedMedal",     "GetCurrentScore", "SetLocationOpen"};

std::vector<TString> ListedNames(const TString& list)
{
    std::vector<TString> names;
    const std::string text = list.c_str();
    for (size_t from = 0; from <= text.size();)
    {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        if (end > from)
            names.emplace_back(text.c_str() + from, static_cast<unsigned>(end - from));
        from = end + 1;
    }
    return names;
}

TString PlayerDataKey(const TString& key)
{
    return key.Length() == 0 ? TString(kPlayerDataKey) : key;
}

// Decimal text with an optional minus sign and nothing else, within 32 bits.
bool ParseStoredInt(const TString& text, int32_t& value)
{
    const char* c = text.c_str();
    bool negative = *c == '-';
    if (negative)
        ++c;
    if (*c == '\0')
        return false;
    int64_t v = 0;
    for (; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        v = v * 10 + (*c - '0');
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Each Settings made has its own, so a hold function an earlier one handed out acts for none.
double gSettingsMade = 0;

const char kTakeLocationHold[] = "TakeLocationHold";

} // namespace

void LogWrongArgument(const char* function, int position, const char* expected)
{
    Log("ERROR: Script function %s: argument %d is not a %s; nothing done", function, position,
        expected);
}

void RequestQuit()
{
    TScript* script = GetWindowScript();
    if (script != nullptr)
        script->DoLuaString("PostMessage( CreateNamedMessage( kQuitNow, \"quit\" ) )");
    else
        Log("The game was asked to quit, but there is no window script to end it");
}

int32_t ScriptNumberToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

Settings::Settings() : mGeneration(++gSettingsMade)
{
    SetInstance(this);
    mPrefs = std::make_unique<TPrefs>(true);
    // Another copy of the game on the same data folder may save profiles too: a save tells them
    // apart by name and keeps this copy's current one.
    mPrefs->SetProfileKeys("name", kCurrentUserKey);
    KeepDamagedPrefs();
    mHiscores = CreateHiscoreStore(true);
    // No save waits on the frame loop for another copy's lock or the disk.
    SetBackgroundSaves(true);
    mArrowCursor = sys::LoadArrowCursor();
    RegisterScriptFunctions();
    mAssets.SetAutoLoad(true);
    CheckStoredCurrentUser();
    SetCurrentUser(CurrentUser());
    ApplyKeptDeletions(false);
}

bool Settings::ApplyKeptDeletions(bool forget)
{
    if (!mHiscores)
        return false;
    const std::vector<TString> kept =
        ListedNames(mPrefs->GetSavedString(kDroppedScoresKey, TString()));
    mHiscores->SetDroppedPlayers(kept);
    if (!forget || kept.empty() || !mHiscores->HoldsNoDroppedRows())
        return false;
    // A table without their rows has landed: their names are needed no more. A deletion made
    // since, which the file does not hold yet, keeps its own.
    std::vector<TString> waiting = ListedNames(mPrefs->GetString(kDroppedScoresKey, "", -1));
    const size_t listed = waiting.size();
    std::erase_if(waiting, [&](const TString& name)
                  { return std::find(kept.begin(), kept.end(), name) != kept.end(); });
    if (waiting.size() == listed)
        return false;
    TString list;
    for (const TString& name : waiting)
    {
        if (list.Length() > 0)
            list += "\n";
        list += name;
    }
    if (waiting.empty())
        mPrefs->DeleteData(kDroppedScoresKey, -1, true);
    else
        mPrefs->SetString(kDroppedScoresKey, list, -1, true);
    return true;
}

Settings::~Settings()
{
    // A script that calls one of these after the object is gone must meet nil, unless a newer
    // object has taken the name.
    if (lua_State* L = GetWindowScriptState())
    {
        for (const char* name : kScriptFunctions)
            LuaUnbindMemberIfBound(L, name, this);
        if (Instance() == this)
        {
            lua_pushstring(L, kTakeLocationHold);
            lua_pushnil(L);
            lua_settable(L, LUA_GLOBALSINDEX);
        }
    }
    // The closing save: waits for the saves on their way, then makes what a save of this run put
    // off (another copy held the file's lock) or failed to write. Both savers run side by side,
    // and every wait of both files ends by the close's one deadline: a hung disk or a stopped
    // copy costs the close that at most, not a bound for each file and each try.
    const auto deadline = sys::CloseDeadline();
    mPrefs->SavePending(deadline);
    FollowRenames();
    // A deletion the closing save kept drops its rows in the table's closing save; once a table
    // without them is in place, their names go in one more save of the players' file, within the
    // same deadline (a later run forgets them otherwise).
    ApplyKeptDeletions(false);
    EnterHeldScores(true);
    if (mHiscores)
        mHiscores->SavePending(deadline);
    if (ApplyKeptDeletions(true))
        mPrefs->SavePending(deadline);
    mPrefs.reset();
    mHiscores.reset();
    mCursorTexture.reset();
    mCursorSoftTexture.reset();
    mOverlays.clear();
}

void Settings::TellScoresPlayer(const TString& name)
{
    mHiscores->SetParameter(1, name);
    mScoresPlayer = name;
}

void Settings::PollSaves()
{
    mPrefs->PollSaves();
    FollowRenames();
    ApplyKeptDeletions(true);
    // The players a read that answered after the start's bound brought in: the table enters the
    // current one's scores under its name.
    if (mHiscores && GetUserName(CurrentUser()) != mScoresPlayer)
        TellScoresPlayer(GetUserName(CurrentUser()));
    EnterHeldScores(false);
    if (mHiscores)
        mHiscores->PollSaves();
    RetryFailedSaves();
}

void Settings::RetryFailedSaves()
{
    const bool prefs = mPrefs->HasUnsavedChanges() && !mPrefs->IsSaving();
    const bool scores = mHiscores && mHiscores->HasFailedSave();
    // The interval counts from the failure learnt: a disk that answers again is written within it.
    if (!prefs && !scores)
    {
        mSinceRetry = 0;
        return;
    }
    const DeltaTime* clock = DeltaTime::Instance();
    mSinceRetry =
        std::min(mSinceRetry + (clock != nullptr ? clock->GetStep() : 0u), kRetryIntervalMs);
    if (mSinceRetry < kRetryIntervalMs)
        return;
    mSinceRetry = 0;
    if (prefs)
        mPrefs->Save();
    if (scores)
        mHiscores->SaveAgain();
}

void Settings::HoldPlayerRecord(const void* holder)
{
    if (mRecordHolders.empty())
        mRefusalSaid = false;
    if (std::find(mRecordHolders.begin(), mRecordHolders.end(), holder) == mRecordHolders.end())
        mRecordHolders.push_back(holder);
}

void Settings::ReleasePlayerRecord(const void* holder)
{
    std::erase(mRecordHolders, holder);
}

bool Settings::RefusesScriptWrite(const char* function)
{
    if (mRecordHolders.empty())
        return false;
    if (!mRefusalSaid)
        Log("A script's %s is refused while a location is open: until the location and the journey "
            "its completion leads to end, the game alone writes the player's record and moves the "
            "location byte (any more such calls are refused unsaid)",
            function);
    mRefusalSaid = true;
    return true;
}

void Settings::WaitForSaves()
{
    mPrefs->WaitForSaves();
    FollowRenames();
    ApplyKeptDeletions(true);
    EnterHeldScores(false);
    if (!mHiscores)
        return;
    mHiscores->WaitForSaves();
    if (ApplyKeptDeletions(true))
        mPrefs->WaitForSaves();
}

void Settings::TakeInSavedPlayers()
{
    mPrefs->TakeInNow();
    FollowRenames();
    ApplyKeptDeletions(true);
    EnterHeldScores(false);
}

void Settings::FollowRenames()
{
    // The current player's scores go under the name it has now, and the table lists it as it
    // lists a player just made.
    for (const TPrefs::TRename& rename : mPrefs->TakeRenames())
    {
        if (mProfileHooks.mRenamed)
            mProfileHooks.mRenamed(rename.mFrom, rename.mTo);
        if (rename.mUser != CurrentUser() || !mHiscores)
            continue;
        TellScoresPlayer(GetUserName(rename.mUser));
        ListWhenSaved(rename.mUser);
    }
}

void Settings::EnterHeldScores(bool closing)
{
    std::vector<THeldScore> waiting;
    for (const THeldScore& held : mHeldScores)
    {
        if (mPrefs->IsUserInFile(held.mUser))
        {
            if (held.mListing)
                ListPlayer(held.mUser);
            else
                EnterBestScoreOf(held.mUser, held.mScore);
        }
        else if (closing && !held.mListing)
            LogAndSay(TString::Format("ERROR: The score %d of the player '%s' is lost: the "
                                      "player could not be saved, and another copy's player may "
                                      "hold its name",
                                      static_cast<int>(held.mScore),
                                      GetUserName(held.mUser).c_str())
                          .c_str());
        else
            waiting.push_back(held);
    }
    mHeldScores = std::move(waiting);
}

void Settings::SetBackgroundSaves(bool background)
{
    mPrefs->SetBackgroundSaves(background);
    if (mHiscores)
        mHiscores->SetBackgroundSaves(background);
}

void Settings::RegisterScriptFunctions()
{
    lua_State* L = GetWindowScriptState();
    if (L == nullptr)
    {
        Log("ERROR: Settings made before the window script: its script functions are missing");
        return;
    }
    LuaBindMember(L, "CreateNewUser", this, &Settings::ScriptCreateNewUser);
    LuaBindMember(L, "GetCurrentUserName", this, &Settings::GetCurrentUserName);
    LuaBindMember(L, "SetCurrentUser", this, &Settings::ScriptSetCurrentUser);
    LuaBindMember(L, "GetNumUsers", this, &Settings::GetNumUsers);
    LuaBindMember(L, "DeleteUser", this, &Settings::ScriptDeleteUser);
    LuaBindMember(L, "IsUserNameInUse", this, &Settings::ScriptIsUserNameInUse);
    LuaBindMember(L, "IsBlankName", this, &Settings::ScriptIsBlankName);
    LuaBindMember(L, "ToggleFullScreen", this, &Settings::ToggleFullScreen);
    LuaBindMember(L, "IsFullScreen", this, &Settings::IsFullScreen);
    LuaBindMember(L, "DeletePlayerData", this, &Settings::ScriptDeletePlayerData);
    LuaBindMember(L, "HasPlayerData", this, &Settings::ScriptHasPlayerData);
    LuaBindMember(L, "SetGameMode", this, &Settings::ScriptSetGameMode);
    LuaBindMember(L, "GetGameMode", this, &Settings::GetGameMode);
    LuaBindMember(L, "IsWindows", this, &Settings::ScriptIsWindows);
    LuaBindMember(L, "IsUsingCursorOS", this, &Settings::IsUsingCursorOS);
    LuaBindMember(L, "SetCursorOSuse", this, &Settings::SetCursorOSuse);
    LuaBindMember(L, "GetGameVersion", this, &Settings::GetGameVersion);
    LuaBindMember(L, "HasEarnedMedal", this, &Settings::ScriptHasEarnedMedal);
    LuaBindMember(L, "GetCurrentScore", this, &Settings::GetCurrentScore);
    LuaBindMember(L, "SetLocationOpen", this, &Settings::ScriptSetLocationOpen);
    lua_pushstring(L, kTakeLocationHold);
    lua_pushnumber(L, mGeneration);
    lua_pushcclosure(L, &Settings::ScriptTakeLocationHold, 1);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void Settings::KeepDamagedPrefs()
{
    // Kept at once, before any save of this run can replace the damaged file.
    mPrefs->KeepDamagedFile();
}

void Settings::CheckStoredCurrentUser()
{
    if (mPrefs->GetData(kCurrentUserKey, nullptr, 0, -1) < 0)
        return;
    TString stored = mPrefs->GetString(kCurrentUserKey, "", -1);
    int32_t index = -1;
    int count = mPrefs->GetNumUsers();
    if (ParseStoredInt(stored, index) && (index == -1 || (index >= 0 && index < count)))
        return;
    Log("ERROR: Preference \"curuser\" '%s' names none of the %d profiles; no profile is current",
        stored.c_str(), count);
    mPrefs->SetInt(kCurrentUserKey, -1, -1, true);
}

int32_t Settings::CurrentUser() const
{
    return mPrefs->GetInt(kCurrentUserKey, -1, -1);
}

int Settings::ReadVolume(const char* key) const
{
    if (mPrefs->GetData(key, nullptr, 0, -1) < 0)
        return kDefaultVolume;
    TString stored = mPrefs->GetString(key, "", -1);
    int32_t level = 0;
    if (!ParseStoredInt(stored, level))
    {
        Log("ERROR: Preference \"%s\" '%s' is not a number; %d used", key, stored.c_str(),
            kDefaultVolume);
        return kDefaultVolume;
    }
    if (level < 0 || level > 1000)
    {
        int kept = level < 0 ? 0 : 1000;
        Log("ERROR: Preference \"%s\" %d is outside 0-1000; %d used", key, level, kept);
        return kept;
    }
    return level;
}

void Settings::LoadDisplaySettings()
{
    TApplication* app = TApplication::Get();
    int full = mPrefs->GetInt("fullscreen", 1, -1);
    if (app != nullptr)
        app->SetDisplayMode(800, 600, full == 1);

    mCursorTexture = TTexture::Get("cursor/pointer", 0);
    mCursorSoftTexture = TTexture::GetSimple("cursor/pointer_soft");
    if (app != nullptr)
    {
        if (mCursorTexture && mCursorSoftTexture)
        {
            app->SetCursorTexture(mCursorSoftTexture, 0, 0, 0);
            app->SetCursorTexture(mCursorTexture, 0, 0, 1);
        }
        else
        {
            app->ShowSystemCursor(false);
        }
    }

    mUseOsCursor = mPrefs->GetInt("cursorosuse", 0, -1) == 1;
    ApplyCursorRule(false);

    if (app != nullptr && app->GetSoundManager() != nullptr)
        app->GetSoundManager()->SetMasterVolume(1.0f);
    if (AudioManager* audio = AudioManager::Instance())
    {
        audio->AddGroup(1000, -1, static_cast<float>(ReadVolume("soundlevel") / 1000.0));
        audio->AddGroup(1001, -1, static_cast<float>(ReadVolume("musiclevel") / 1000.0));
    }
    else
    {
        Log("ERROR: No audio manager: the volume groups 1000 and 1001 were not made");
    }
}

void Settings::SaveFullScreen()
{
    bool full = IsFullScreen();
    mPrefs->SetInt("fullscreen", full ? 1 : 0, -1, true);
    if (full)
        mMouseInside = true;
}

void Settings::UpdateCursorAt(const TPoint& point)
{
    mMouseInside = true;
    mMouseX = point.x;
    mMouseY = point.y;
    ApplyCursorRule(true);
}

void Settings::UpdateCursor()
{
    mLeftButtonDown = true;
    ApplyCursorRule(true);
}

void Settings::PointerLeft()
{
    mMouseInside = false;
    if (sys::GetSystemCursor() == 0)
        mSavedCursor = sys::SetSystemCursor(mArrowCursor);
    mOsCursorShown = true;
}

void Settings::ApplyCursorRule(bool activityTest)
{
    bool drawnWanted = !mUseOsCursor;
    if (drawnWanted && activityTest)
    {
        TApplication* app = TApplication::Get();
        drawnWanted = app == nullptr || app->IsActive();
    }
    if (drawnWanted)
    {
        if (mMouseInside)
        {
            sys::SetSystemCursor(mSavedCursor);
            mSavedCursor = 0;
        }
        mOsCursorShown = false;
    }
    else
    {
        if (sys::GetSystemCursor() == 0)
            mSavedCursor = sys::SetSystemCursor(mArrowCursor);
        mOsCursorShown = true;
    }
}

void Settings::CreateNewUser(const TString& name)
{
    int count = mPrefs->GetNumUsers();
    if (count >= kMaxProfiles)
        return;
    // A name that shows nothing is no name: the profile is made as one made without a name. One
    // save, by SetCurrentUser: a save that takes in another copy's profiles may move this one's
    // index, and only the current user's is followed there. What the profile begins with goes in
    // the same save: a kill after it never leaves a current player whose record is still to come.
    const bool named = !IsBlankText(name);
    mPrefs->SetString("name", named ? name : TString(), count, false);
    mPrefs->SetInt("gamemode", 1, count, false);
    mPrefs->SetInt(kCurrentUserKey, count, -1, false);
    if (mProfileHooks.mNewUserStart)
        mProfileHooks.mNewUserStart();
    SetCurrentUser(count);
    if (named && mHiscores)
        ListWhenSaved(count);
}

void Settings::ListWhenSaved(int32_t user)
{
    if (mPrefs->IsUserInFile(user) || !mPrefs->IsUnread())
        ListPlayer(user);
    else
        mHeldScores.push_back({user, 0, true});
}

void Settings::ListPlayer(int32_t user)
{
    const bool current = user == CurrentUser();
    if (!current)
        TellScoresPlayer(GetUserName(user));
    mHiscores->AddScore(0, true, "");
    if (!current)
        TellScoresPlayer(GetUserName(CurrentUser()));
}

void Settings::SetProfileHooks(const void* owner, TProfileHooks hooks)
{
    mProfileHooksOwner = owner;
    mProfileHooks = std::move(hooks);
}

void Settings::ClearProfileHooks(const void* owner)
{
    if (mProfileHooksOwner != owner)
        return;
    mProfileHooksOwner = nullptr;
    mProfileHooks = {};
}

void Settings::SetCurrentUser(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(mPrefs->GetNumUsers()))
        return;
    mPrefs->SetInt(kCurrentUserKey, index, -1, true);
    if (mHiscores)
        TellScoresPlayer(GetUserName(CurrentUser()));
}

void Settings::DeleteUser(int32_t index)
{
    if (index < 0 || index >= mPrefs->GetNumUsers())
        return;
    int32_t current = CurrentUser();
    // The player's times go with it, once the file holds the deletion (ApplyKeptDeletions): a
    // player made later under a name that folds to its name begins with none, and a deletion the
    // file never keeps (it could not be read, or refused the save) takes no one's time. A player
    // made while the file is unread has no row of her own (her listing and times wait for her
    // save): a row of her name is another's, one this run could not see.
    if (mHiscores && GetUserName(index).Length() > 0 &&
        (mPrefs->IsUserInFile(index) || !mPrefs->IsUnread()))
    {
        TString dropped = mPrefs->GetString(kDroppedScoresKey, "", -1);
        if (dropped.Length() > 0)
            dropped += "\n";
        mPrefs->SetString(kDroppedScoresKey, dropped + GetUserName(index), -1, false);
    }
    mPrefs->DeleteUser(index);
    // A deleted player's waiting score goes with it; the later players' move down with them.
    std::erase_if(mHeldScores, [index](const THeldScore& held) { return held.mUser == index; });
    for (THeldScore& held : mHeldScores)
        if (held.mUser > index)
            --held.mUser;
    // The current player keeps its profile where the deletion moved it. Deleting the only
    // profile while it is current would leave "curuser" naming nothing, and the next write to
    // the current profile would make a nameless one.
    if (current > index || (current == index && current != 0))
        --current;
    if (current >= mPrefs->GetNumUsers())
        current = -1;
    if (current != CurrentUser())
        mPrefs->SetInt(kCurrentUserKey, current, -1, false);
    // Saved at once: a crash after the deletion must not bring the player back.
    mPrefs->Save();
    if (mHiscores)
        TellScoresPlayer(GetUserName(CurrentUser()));
    // A save on this thread has landed already.
    ApplyKeptDeletions(false);
}

TString Settings::GetUserName(int32_t index) const
{
    if (index < 0 || index >= mPrefs->GetNumUsers())
        return TString();
    // A stored name that shows nothing (an earlier version took one) reads as no name: it is
    // never greeted or listed as "   ".
    const TString name = mPrefs->GetString("name", "", index);
    return IsBlankText(name) ? TString() : name;
}

void Settings::SetGameMode(int32_t mode, const TString& modeName)
{
    mPrefs->SetInt("gamemode", mode, CurrentUser(), true);
    if (mHiscores)
        mHiscores->SetParameter(2, modeName);
}

int Settings::GetPlayerData(const TString& key, void* buffer, int size) const
{
    return mPrefs->GetData(PlayerDataKey(key), buffer, size, CurrentUser());
}

void Settings::SetPlayerData(const TString& key, const void* data, int length, bool save)
{
    mPrefs->SetData(PlayerDataKey(key), data, length, CurrentUser(), save);
}

void Settings::LoadAsset(const TString& name, bool isSound)
{
    if (!isSound)
    {
        mAssets.AddAsset(name, nullptr);
        return;
    }
    AudioManager* audio = AudioManager::Instance();
    if (audio == nullptr)
    {
        Log("ERROR: No audio manager to load the sound '%s'", name.c_str());
        return;
    }
    mLoadedSounds.push_back(audio->Play(name, false));
}

TString Settings::GetCurrentUserName() const
{
    return GetUserName(mPrefs->GetInt(kCurrentUserKey, 0, -1));
}

uint32_t Settings::GetNumUsers() const
{
    return static_cast<uint32_t>(mPrefs->GetNumUsers());
}

bool Settings::IsUserNameInUse(const TString& name) const
{
    // "ÉVA" and "éva" are one player to the eye, as "ANN" and "ann" are.
    const TString wanted = FoldCase(name);
    for (int i = mPrefs->GetNumUsers() - 1; i >= 0; --i)
    {
        if (FoldCase(GetUserName(i)) == wanted)
            return true;
    }
    return false;
}

bool Settings::ToggleFullScreen()
{
    TApplication* app = TApplication::Get();
    if (app == nullptr)
        return false;
    bool wasFull = app->IsFullscreen();
    if (!app->SetFullscreen(!wasFull))
        return false;
    mPrefs->SetInt("fullscreen", wasFull ? 0 : 1, -1, true);
    if (!wasFull)
        mMouseInside = true;
    return true;
}

bool Settings::IsFullScreen() const
{
    TApplication* app = TApplication::Get();
    return app != nullptr && app->IsFullscreen();
}

void Settings::DeletePlayerData(const TString& key, bool save)
{
    // One byte counts as no data; the entry stays.
    const uint8_t cleared = 0;
    mPrefs->SetData(PlayerDataKey(key), &cleared, 1, CurrentUser(), save);
}

bool Settings::SavePreferences()
{
    return mPrefs->Save();
}

bool Settings::HasPlayerData(const TString& key) const
{
    int n = mPrefs->GetData(PlayerDataKey(key), nullptr, 0, CurrentUser());
    return n != -1 && n != 1;
}

int32_t Settings::GetGameMode() const
{
    return mPrefs->GetInt("gamemode", 1, CurrentUser());
}

void Settings::SetCursorOSuse(bool flag)
{
    mPrefs->SetInt("cursorosuse", flag ? 1 : 0, -1, true);
    mUseOsCursor = flag;
    ApplyCursorRule(false);
}

TString Settings::GetGameVersion() const
{
    return GetConfig("version", "");
}

bool Settings::HasEarnedMedal(const TString& medalName) const
{
    if (!mHiscores)
        return false;
    for (int i = 0; i < mHiscores->GetNumMedals(); ++i)
    {
        TString name;
        TString mode;
        TString gameData;
        int notGameType = 0;
        if (mHiscores->GetMedal(i, &name, &notGameType, &mode, &gameData) && name == medalName)
            return true;
    }
    return false;
}

int32_t Settings::GetCurrentScore() const
{
    return ScoreOf(GetCurrentUserName());
}

void Settings::EnterBestScore(int32_t score)
{
    const int32_t user = CurrentUser();
    if (!mHiscores || GetUserName(user).Length() == 0)
        return;
    if (!mPrefs->IsUserInFile(user))
    {
        mHeldScores.push_back({user, score});
        return;
    }
    EnterBestScoreOf(user, score);
}

void Settings::EnterBestScoreOf(int32_t user, int32_t score)
{
    const TString name = GetUserName(user);
    const int32_t best = ScoreOf(name);
    if (!(score < best || best == 0))
        return;
    // The table keeps a player's higher score as the better one; the player's rows go first so
    // that the lower time stands, in the same save as the new row. The table enters it for the
    // player it is told of: a held score's player may no longer be the current one.
    const bool current = user == CurrentUser();
    if (!current)
        TellScoresPlayer(name);
    mHiscores->ReplaceUserScore(name, score, true);
    if (!current)
        TellScoresPlayer(GetUserName(CurrentUser()));
}

int32_t Settings::ScoreOf(const TString& player) const
{
    if (!mHiscores)
        return 0;
    // A row another copy entered under the name in another case is this player's, as its profile
    // is.
    const TString name = FoldCase(player);
    for (int i = 0; i < mHiscores->GetNumScores(true); ++i)
    {
        char entryName[64] = {};
        int score = 0;
        if (!mHiscores->GetScore(true, i, nullptr, entryName, sizeof entryName, nullptr, &score,
                                 nullptr, 0))
            continue;
        entryName[sizeof entryName - 1] = '\0';
        if (std::strcmp(FoldCase(TString(entryName)).c_str(), name.c_str()) == 0)
            return score;
    }
    return 0;
}

void Settings::ScriptCreateNewUser(TScriptText name)
{
    if (!name.mValid)
        return LogWrongArgument("CreateNewUser", 1, "string");
    if (!RefusesScriptWrite("CreateNewUser"))
        CreateNewUser(name.mText);
}

void Settings::ScriptSetCurrentUser(TScriptNumber index)
{
    if (!index.mValid)
        return LogWrongArgument("SetCurrentUser", 1, "number");
    if (!RefusesScriptWrite("SetCurrentUser"))
        SetCurrentUser(ScriptNumberToInt(index.mValue));
}

void Settings::ScriptDeleteUser(TScriptNumber index)
{
    if (!index.mValid)
        return LogWrongArgument("DeleteUser", 1, "number");
    if (!RefusesScriptWrite("DeleteUser"))
        DeleteUser(ScriptNumberToInt(index.mValue));
}

bool Settings::ScriptIsUserNameInUse(TScriptText name)
{
    if (!name.mValid)
    {
        LogWrongArgument("IsUserNameInUse", 1, "string");
        return false;
    }
    return IsUserNameInUse(name.mText);
}

bool Settings::ScriptIsBlankName(TScriptText name)
{
    // Anything but a string is no name a dialog may hand back.
    if (!name.mValid)
    {
        LogWrongArgument("IsBlankName", 1, "string");
        return true;
    }
    return IsBlankText(name.mText);
}

void Settings::ScriptDeletePlayerData(TScriptText key)
{
    if (!key.mValid)
        return LogWrongArgument("DeletePlayerData", 1, "string");
    if (!RefusesScriptWrite("DeletePlayerData"))
        DeletePlayerData(key.mText);
}

bool Settings::ScriptHasPlayerData(TScriptText key)
{
    if (!key.mValid)
    {
        LogWrongArgument("HasPlayerData", 1, "string");
        return false;
    }
    return HasPlayerData(key.mText);
}

void Settings::ScriptSetGameMode(TScriptNumber mode, TScriptText modeName)
{
    if (!mode.mValid)
        return LogWrongArgument("SetGameMode", 1, "number");
    if (!modeName.mValid)
        return LogWrongArgument("SetGameMode", 2, "string");
    // The mode names the table the finished game's time goes to.
    if (RefusesScriptWrite("SetGameMode"))
        return;
    SetGameMode(ScriptNumberToInt(mode.mValue), modeName.mText);
}

void Settings::ScriptSetLocationOpen(bool)
{
    // A script that could end the hold could move the player on while the location plays, and
    // one that replaced this function would leave the hold on past the location: the route holds
    // it through the function only it was handed.
    if (!mSetLocationOpenSaid)
        Log("A script's SetLocationOpen changes nothing: the game itself holds the player's record "
            "from before a location's script runs until its journey and close are done");
    mSetLocationOpenSaid = true;
}

int Settings::ScriptTakeLocationHold(lua_State* L)
{
    Settings* settings = Instance();
    if (settings == nullptr || lua_tonumber(L, lua_upvalueindex(1)) != settings->mGeneration)
        return 0;
    if (settings->mRouteHoldHandedOut)
    {
        Log("ERROR: A script's TakeLocationHold is refused: the game's route took the location's "
            "hold already, and no other script may end it");
        return 0;
    }
    settings->mRouteHoldHandedOut = true;
    lua_pushnumber(L, settings->mGeneration);
    lua_pushcclosure(L, &Settings::ScriptLocationHold, 1);
    return 1;
}

int Settings::ScriptLocationHold(lua_State* L)
{
    Settings* settings = Instance();
    if (settings == nullptr || lua_tonumber(L, lua_upvalueindex(1)) != settings->mGeneration)
        return 0;
    if (lua_toboolean(L, 1) != 0)
        settings->HoldPlayerRecord(&settings->mRouteHold);
    else
        settings->ReleasePlayerRecord(&settings->mRouteHold);
    return 0;
}

bool Settings::ScriptHasEarnedMedal(TScriptText medalName)
{
    if (!medalName.mValid)
    {
        LogWrongArgument("HasEarnedMedal", 1, "string");
        return false;
    }
    return HasEarnedMedal(medalName.mText);
}
