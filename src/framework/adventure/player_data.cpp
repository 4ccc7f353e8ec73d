// PlayerData: the record read and written field by field through the settings' player data, the
// profile rules around it, the high-score submission and the nine script functions.
#include "framework/adventure/player_data.h"

#include "framework/core/frame_services.h"
#include "framework/core/script_arguments.h"
#include "platform/log.h"
#include "platform/config/prefs.h"
#include "script/lua_bind.h"
#include "script/window_script_seam.h"

#include <cstring>

namespace
{

const char kRecordKey[] = "playerdata";
const char kLocationKey[] = "gamedata";
const char kCurrentUserKey[] = "curuser";
const char kCharacterDialogKey[] = "characterdialog";

// In the order the globals are registered.
const char* const kPlayerDataScriptFunctions[] = {"LoadProfile",
                                                  "SaveProfile",
                                                  "NewGame",
                                                  "GetGameState",
                                                  "GetCurrentLocation",
                                                  "SetCurrentLocation",
                                                  "SaveHighScore",
                                                  "GetFullCharacterDialogState",
                                                  "SetFullCharacterDialogState"};

// What the settings leave when a script deletes player data: one byte, meaning none.
constexpr int kDeletedLength = 1;

// True when the game holds the player's record while a location is open: the script's call
// changes nothing (Settings::RefusesScriptWrite says so).
bool Refused(const char* function)
{
    Settings* settings = Settings::Instance();
    return settings != nullptr && settings->RefusesScriptWrite(function);
}

void PutLittle32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittle32(const uint8_t* in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

Settings* RequireSettings(const char* operation)
{
    Settings* settings = Settings::Instance();
    if (settings == nullptr || settings->GetPrefs() == nullptr)
        Log("ERROR: PlayerData::%s without settings; nothing done", operation);
    return settings != nullptr && settings->GetPrefs() != nullptr ? settings : nullptr;
}

} // namespace

PlayerData::PlayerData()
{
    SetInstance(this);
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, "LoadProfile", this, &PlayerData::ScriptLoadProfile);
        LuaBindMember(L, "SaveProfile", this, &PlayerData::ScriptSaveProfile);
        LuaBindMember(L, "NewGame", this, &PlayerData::ScriptNewGame);
        LuaBindMember(L, "GetGameState", this, &PlayerData::ScriptGetGameState);
        LuaBindMember(L, "GetCurrentLocation", this, &PlayerData::ScriptGetCurrentLocation);
        LuaBindMember(L, "SetCurrentLocation", this, &PlayerData::ScriptSetCurrentLocation);
        LuaBindMember(L, "SaveHighScore", this, &PlayerData::ScriptSaveHighScore);
        LuaBindMember(L, "GetFullCharacterDialogState", this,
                      &PlayerData::GetFullCharacterDialogState);
        LuaBindMember(L, "SetFullCharacterDialogState", this,
                      &PlayerData::SetFullCharacterDialogState);
    }
    else
    {
        Log("ERROR: PlayerData made before the window script: its script functions are missing");
    }
    // A profile is made with a new game's record in the save that makes it. A record known as a
    // player's stays known as that player's under its new name: one unchanged here is no change
    // to put over what another copy, playing the renamed player, saved of it.
    if (Settings* settings = Settings::Instance())
        settings->SetProfileHooks(this,
                                  {[this] { StageNewGame(); },
                                   [this](const TString& from, const TString& to)
                                   {
                                       if (std::strcmp(mKnownProfile.c_str(), from.c_str()) == 0)
                                           mKnownProfile = to;
                                   }});
    LoadProfile();
}

PlayerData::~PlayerData()
{
    // A script calling one of these after the object is gone meets nil, unless a newer object
    // took the name.
    if (lua_State* L = GetWindowScriptState())
        for (const char* name : kPlayerDataScriptFunctions)
            LuaUnbindMemberIfBound(L, name, this);
    if (Settings* settings = Settings::Instance())
        settings->ClearProfileHooks(this);
}

int PlayerData::CurrentProfile() const
{
    Settings* settings = Settings::Instance();
    if (settings == nullptr || settings->GetPrefs() == nullptr)
        return -1;
    TPrefs* prefs = settings->GetPrefs();
    int current = prefs->GetInt(kCurrentUserKey, -1, -1);
    // "curuser" -1 addresses the shared slot: a record written there would belong to nobody.
    return current >= 0 && current < prefs->GetNumUsers() ? current : -1;
}

void PlayerData::LoadProfile()
{
    Settings* settings = RequireSettings("LoadProfile");
    if (settings == nullptr)
        return;
    // Another copy may have played this player since this one last read the file: the record
    // loaded from memory, played and saved here, would put that progress back.
    settings->TakeInSavedPlayers();
    if (CurrentProfile() < 0)
        return;
    int size = settings->GetPlayerData(kRecordKey, nullptr, 0);
    // A deleted record (one byte) is no record: reading it as damaged would end the game. A
    // player without one has not begun: a new game, never the record of the player loaded before.
    if (size <= 0 || size == kDeletedLength)
    {
        FromBytes(Record{});
        mKnown = Record{};
        mKnownProfile = settings->GetCurrentUserName();
        mKnownValid = true;
        return;
    }
    if (size != kRecordSize)
    {
        ReportError("PlayerData sizeof mismatch!", "playerdata", 49, true);
        return;
    }
    Record bytes{};
    if (settings->GetPlayerData(kRecordKey, bytes.data(), kRecordSize) != 0)
        return;
    FromBytes(bytes);
    mKnown = bytes;
    mKnownProfile = settings->GetCurrentUserName();
    mKnownValid = true;
}

void PlayerData::SaveProfile()
{
    StoreRecord(false);
}

bool PlayerData::StageProfile()
{
    return StoreRecord(false, false);
}

bool PlayerData::HasUnstoredChanges() const
{
    return !mKnownValid || ToBytes() != mKnown;
}

bool PlayerData::StoreRecord(bool always, bool save)
{
    Settings* settings = RequireSettings("SaveProfile");
    if (settings == nullptr || settings->GetNumUsers() == 0 || CurrentProfile() < 0)
        return false;
    const Record bytes = ToBytes();
    const TString profile = settings->GetCurrentUserName();
    // The preferences may hold a newer record of this profile, taken in from another copy's save:
    // one left as it was here would roll it back.
    if (!always && mKnownValid && bytes == mKnown && profile.Length() > 0 &&
        std::strcmp(profile.c_str(), mKnownProfile.c_str()) == 0)
        return false;
    settings->SetPlayerData(kRecordKey, bytes.data(), kRecordSize, save);
    mKnown = bytes;
    mKnownProfile = profile;
    mKnownValid = true;
    return true;
}

void PlayerData::NewGame()
{
    if (StageNewGame())
        Settings::Instance()->SavePreferences();
}

bool PlayerData::StageNewGame()
{
    FromBytes(Record{});
    Settings* settings = RequireSettings("NewGame");
    if (settings == nullptr || CurrentProfile() < 0)
        return false;
    // Starting again is a change even to a record that reads as new already. The zero record
    // and the location's removal go in one save: the zero record beside the old location's
    // record would bring that location back with every prompt's mark cleared.
    StoreRecord(true, false);
    settings->DeletePlayerData(kLocationKey, false);
    return true;
}

void PlayerData::SaveHighScore()
{
    if (Settings* settings = RequireSettings("SaveHighScore"))
        settings->EnterBestScore(mScore);
}

bool PlayerData::IsTutorialShown(int index) const
{
    if (index < 0 || index > 31)
        return false;
    return (mTutorialFlags >> index) & 1u;
}

void PlayerData::SetTutorialShown(int index)
{
    if (index < 0 || index > 31)
        return;
    mTutorialFlags |= 1u << index;
}

bool PlayerData::GetFullCharacterDialogState() const
{
    Settings* settings = Settings::Instance();
    if (settings == nullptr || settings->GetPrefs() == nullptr)
        return true;
    return settings->GetPrefs()->GetInt(kCharacterDialogKey, 1, -1) != 0;
}

void PlayerData::SetFullCharacterDialogState(bool on)
{
    Settings* settings = RequireSettings("SetFullCharacterDialogState");
    if (settings != nullptr)
        settings->GetPrefs()->SetInt(kCharacterDialogKey, on ? 1 : 0, -1, true);
}

PlayerData::Record PlayerData::ToBytes() const
{
    Record bytes{};
    PutLittle32(&bytes[0], static_cast<uint32_t>(mScore));
    PutLittle32(&bytes[4], mTutorialFlags);
    bytes[8] = mLocation;
    bytes[9] = mGameState;
    bytes[10] = mReserved[0];
    bytes[11] = mReserved[1];
    return bytes;
}

void PlayerData::FromBytes(const Record& bytes)
{
    mScore = static_cast<int32_t>(GetLittle32(&bytes[0]));
    mTutorialFlags = GetLittle32(&bytes[4]);
    SetLocation(bytes[8]);
    mGameState = bytes[9];
    mReserved = {bytes[10], bytes[11]};
}

void PlayerData::ScriptLoadProfile()
{
    if (!Refused("LoadProfile"))
        LoadProfile();
}

void PlayerData::ScriptSaveProfile()
{
    if (!Refused("SaveProfile"))
        SaveProfile();
}

void PlayerData::ScriptSaveHighScore()
{
    // A location's time entered as the finished game's would stand as the player's best.
    if (!Refused("SaveHighScore"))
        SaveHighScore();
}

void PlayerData::ScriptNewGame()
{
    if (!Refused("NewGame"))
        NewGame();
}

int PlayerData::ScriptGetCurrentLocation(bool raw) const
{
    return raw ? mLocation : mLocation + 1;
}

void PlayerData::ScriptSetCurrentLocation(TScriptNumber location)
{
    if (!location.mValid)
        return LogWrongArgument("SetCurrentLocation", 1, "number");
    if (Refused("SetCurrentLocation"))
        return;
    mLocation = static_cast<uint8_t>(static_cast<uint32_t>(ScriptNumberToInt(location.mValue)));
}
