// Settings: the player's persistent choices (profiles and their data, display, cursor and volume
// preferences) and what several screens share (mouse position, overlay windows, assets loaded at
// start, the drawn-cursor textures); its 21 script functions; RequestQuit.
#pragma once

#include "framework/core/hiscore_store.h"
#include "framework/core/singleton.h"
#include "platform/config/prefs.h"
#include "platform/strings/tstring.h"
#include "render/textures/asset_map.h"
#include "sys/window/window.h"
#include "ui/window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TTexture;
struct lua_State;

// Asks the window script to post the quit message, which ends the game.
void RequestQuit();

// Script arguments as the script functions take them: `mValid` is false when the script passed
// something else (nil, a table, a boolean); numbers count as text, numeric text as a number.
struct TScriptNumber
{
    double mValue = 0.0;
    bool mValid = false;
};
struct TScriptText
{
    TString mText;
    bool mValid = false;
};

// A script number as a 32-bit integer: truncated toward zero, NaN 0, values out of range
// saturated, so no conversion is undefined.
int32_t ScriptNumberToInt(double value);

class Settings : public Singleton<Settings>
{
public:
    static constexpr int kMaxProfiles = 1024;
    static constexpr int kDefaultVolume = 750;

    Settings();
    ~Settings() override;

    // Once at start, when the window manager and the sound managers exist.
    void LoadDisplaySettings();
    // On the platform's toggle-full-screen event.
    void SaveFullScreen();
    // On mouse moves and left-button presses.
    void UpdateCursorAt(const TPoint& point);
    void UpdateCursor();
    // When the pointer leaves the window or the capture is lost: the system's arrow shows outside.
    void PointerLeft();

    // The profile is made, with what the new-profile start stages into it, and made current in
    // one save: no version of the file holds it half made.
    void CreateNewUser(const TString& name);
    // What the owner of the player's record is told of profiles, set by it and cleared with its
    // own pointer as it goes.
    struct TProfileHooks
    {
        // Stages what a profile just made begins with (the game's record of a new game) into the
        // current profile, without saving; CreateNewUser runs it before its save.
        std::function<void()> mNewUserStart;
        // One of this copy's players renamed by a save that took in another copy's player of its
        // name (its name before, its name now), at the poll after that save.
        std::function<void(const TString& from, const TString& to)> mRenamed;
    };
    void SetProfileHooks(const void* owner, TProfileHooks hooks);
    void ClearProfileHooks(const void* owner);
    // An index at or beyond the profile count (a negative one too) changes nothing.
    void SetCurrentUser(int32_t index);
    void DeleteUser(int32_t index);
    TString GetUserName(int32_t index) const;
    void SetGameMode(int32_t mode, const TString& modeName);
    // 0 when copied, the needed size when the buffer is too small, -1 when absent; an empty key
    // means "playerdata".
    int GetPlayerData(const TString& key, void* buffer, int size) const;
    // `save` false leaves the change in memory for the caller's one save of the moment it belongs
    // to (SavePreferences), so the file never holds half of it.
    void SetPlayerData(const TString& key, const void* data, int length, bool save = true);
    void LoadAsset(const TString& name, bool isSound);

    // What the script functions answer and do, for native callers too.
    TString GetCurrentUserName() const;
    uint32_t GetNumUsers() const;
    bool IsUserNameInUse(const TString& name) const;
    bool ToggleFullScreen();
    bool IsFullScreen() const;
    void DeletePlayerData(const TString& key, bool save = true);
    // One save of the preferences with what was set without saving; false when it could not be
    // made (the change then waits in memory for the next save).
    bool SavePreferences();
    bool HasPlayerData(const TString& key) const;
    int32_t GetGameMode() const;
    bool IsUsingCursorOS() const { return mUseOsCursor; }
    void SetCursorOSuse(bool flag);
    TString GetGameVersion() const;
    bool HasEarnedMedal(const TString& medalName) const;
    int32_t GetCurrentScore() const;
    // Enters the current player's score (a play time: less is better) when it beats the player's
    // best, or there is none yet. A player this copy made whose save another copy has put off so
    // far may still be renamed by the save that takes in that copy's player of its name: its score
    // waits for that save, and goes in under the name the player has then.
    void EnterBestScore(int32_t score);

    // While the game holds a location open, the player's record, the location byte, whose record
    // it is, the score table and the game's mode have one writer, the game: the script functions
    // that would store, load, start again or delete the record, move the byte, change the current
    // player, enter a score or change the mode are refused, never put back afterwards. The game's
    // route holds it from before the location's script runs to the end of the journey its
    // completion leads to, the close included, through the function "TakeLocationHold" hands out
    // once (the route keeps it where no later script reaches it); a location's runner holds it
    // while it lives. Each holder lets go of its own hold only; "SetLocationOpen" changes nothing.
    void HoldPlayerRecord(const void* holder);
    void ReleasePlayerRecord(const void* holder);
    bool IsPlayerRecordHeld() const { return !mRecordHolders.empty(); }
    // True when a script's call of `function` is refused now; the first refusal of a hold is said
    // in the log, the later ones are not.
    bool RefusesScriptWrite(const char* function);

    // Saves of the preferences and the scores are made by savers beside the frame loop: the
    // frame loop calls this each frame (what a saver found is taken in, a save asked for while
    // another was on its way handed over), and whoever reads the files as saved calls
    // WaitForSaves first. The close waits and makes what is pending (the destructor). A save that
    // failed or was put off is made again here, every kRetryIntervalMs of the frame clock while
    // it keeps failing: what memory holds is always a whole moment's (each change is saved in the
    // frame it is made in), so any frame, in a location or out of one, is a point to store it at.
    void PollSaves();
    static constexpr uint32_t kRetryIntervalMs = 3000;
    void WaitForSaves();
    // The players as the file holds them now (TPrefs::TakeInNow), another copy's saves taken in
    // and its renames followed: before a player's record is read for play. A read that cannot be
    // made leaves them as they are (logged).
    void TakeInSavedPlayers();
    // Saves on the caller's thread (false), as a tool or a test of the file's steps wants them.
    void SetBackgroundSaves(bool background);

    TPrefs* GetPrefs() const { return mPrefs.get(); }
    THiscoreStore* GetHiscores() const { return mHiscores.get(); }
    TAssetMap& GetAssets() { return mAssets; }
    const std::vector<int32_t>& GetLoadedSounds() const { return mLoadedSounds; }

    // Set while the left button is held (the game's main loop clears it on release); framework
    // buttons and sliders skip their rollover look and sound meanwhile, so a drag stays quiet.
    bool IsLeftButtonDown() const { return mLeftButtonDown; }
    void SetLeftButtonDown(bool down) { mLeftButtonDown = down; }

    bool mMouseInside = true;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    // Not owned; looking up a missing name enters it with null.
    std::map<TString, TWindow*> mOverlays;
    bool mOsCursorShown = false;

private:
    // The value stored in "curuser" (default -1), passed unchanged as the slot of the current
    // profile.
    int32_t CurrentUser() const;
    void ApplyCursorRule(bool activityTest);
    void RegisterScriptFunctions();
    // A damaged preferences file is copied aside before anything rewrites it.
    void KeepDamagedPrefs();
    // A stored current profile that names no profile becomes none.
    void CheckStoredCurrentUser();
    // A player of this copy renamed by a save that took in another copy's player of its name.
    void FollowRenames();
    // The player the score table enters scores for.
    void TellScoresPlayer(const TString& name);
    // The score table drops the rows of the players whose deletion the players' file holds (as
    // this copy last read or wrote it), and keeps them out of what it reads later. With `forget`,
    // once a table without them has landed, their names are taken out of the file's list: true
    // when that save was asked for.
    bool ApplyKeptDeletions(bool forget);
    // The table lists a named player made here (a row without a time) at once, or, while the
    // players' file is unread (no save can write it until a read of it reads it whole), once the
    // player is in it: a player never saved there has no row.
    void ListWhenSaved(int32_t user);
    void ListPlayer(int32_t user);
    // The scores that waited for their players' saves, entered once the players are in the file;
    // at the close, those whose players never reached it are dropped (said in the log).
    void EnterHeldScores(bool closing);
    void EnterBestScoreOf(int32_t user, int32_t score);
    // The score of the table's first entry of that name (folded), 0 when none.
    int32_t ScoreOf(const TString& name) const;
    // A stored volume in thousandths, kept within 0-1000.
    int ReadVolume(const char* key) const;

    // What the script functions take; a wrong-typed argument is logged and changes nothing.
    void ScriptCreateNewUser(TScriptText name);
    void ScriptSetCurrentUser(TScriptNumber index);
    void ScriptDeleteUser(TScriptNumber index);
    bool ScriptIsUserNameInUse(TScriptText name);
    // True when the name shows nothing (blanks and other undrawn characters alone), as a stored
    // name that reads as none; a non-string answers true.
    bool ScriptIsBlankName(TScriptText name);
    void ScriptDeletePlayerData(TScriptText key);
    bool ScriptHasPlayerData(TScriptText key);
    void ScriptSetGameMode(TScriptNumber mode, TScriptText modeName);
    // Kept for older content, which calls it: it neither takes nor ends any hold (said once).
    void ScriptSetLocationOpen(bool open);
    // "TakeLocationHold": the first call answers the route's hold function, hold(open); any later
    // call answers nil (logged). The function acts for the Settings that handed it out only.
    static int ScriptTakeLocationHold(lua_State* L);
    static int ScriptLocationHold(lua_State* L);
    // The files' saves that failed, made again once the retry interval has passed.
    void RetryFailedSaves();
    bool ScriptIsWindows() { return true; }
    bool ScriptHasEarnedMedal(TScriptText medalName);

    bool mLeftButtonDown = false;
    TAssetMap mAssets;
    std::vector<int32_t> mLoadedSounds;
    std::unique_ptr<TPrefs> mPrefs;
    std::unique_ptr<THiscoreStore> mHiscores;
    std::shared_ptr<TTexture> mCursorTexture;
    std::shared_ptr<TTexture> mCursorSoftTexture;
    bool mUseOsCursor = false;
    struct THeldScore
    {
        int32_t mUser = -1;
        int32_t mScore = 0;
        // The row that lists a player made here, not a score.
        bool mListing = false;
    };
    std::vector<THeldScore> mHeldScores;
    std::vector<const void*> mRecordHolders;
    // A refusal of this hold was said; the route's own hold, whether its function was handed out,
    // and whether a script's SetLocationOpen was said to change nothing.
    bool mRefusalSaid = false;
    const char mRouteHold = 0;
    bool mRouteHoldHandedOut = false;
    bool mSetLocationOpenSaid = false;
    // Tells this object's hold function from one an earlier Settings handed out.
    const double mGeneration;
    // The frame clock since the last retry of a failed save, and whether a failure is said.
    uint32_t mSinceRetry = 0;
    bool mPrefsFailureSaid = false;
    bool mScoresFailureSaid = false;
    // The player the score table was last told of.
    TString mScoresPlayer;
    const void* mProfileHooksOwner = nullptr;
    TProfileHooks mProfileHooks;
    sys::CursorHandle mSavedCursor = 0;
    sys::CursorHandle mArrowCursor = 0;
};
