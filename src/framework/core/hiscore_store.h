// THiscoreStore: the high-score and medal store as the framework's settings use it, and the factory
// through which the program supplies the store (the framework does not know who implements it).
#pragma once

#include "platform/strings/tstring.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class THiscoreStore
{
public:
    virtual ~THiscoreStore() = default;

    // Adds a score of the current player to the current mode's table; bestOnly keeps one entry
    // per player, the best.
    virtual void AddScore(int score, bool bestOnly, const char* gameData) = 0;
    // 1: the current player; 2: the game mode (tables are kept per mode); 0: the language.
    virtual void SetParameter(int which, const TString& value) = 0;
    // Drops every entry of the player from all tables (with their medals), so that the next
    // AddScore enters the player's new score even where it is worse by the table's order.
    virtual void RemoveUserScores(const TString& name) = 0;
    // The players whose deletion the players' file has kept, the whole list each time: the rows
    // and medals of a name new to it are dropped now (and saved), and what a later read of the
    // file brings of any of them (late, or another copy's save) is kept out, until the list no
    // longer names them. Rows this store entered after the drop (a new player of a name that
    // folds to a deleted one's) stay.
    virtual void SetDroppedPlayers(const std::vector<TString>& names) = 0;
    // The file holds none of those rows as this store last read or wrote it, and it was read:
    // a table without them has landed.
    virtual bool HoldsNoDroppedRows() const = 0;
    // RemoveUserScores then the current player's best AddScore, as one change (a store that saves
    // makes one save of it: a crash leaves the old row or the new one). `lowerFirst`: a lower
    // score is the better (a time), which a store merging other copies' saves keeps.
    virtual void ReplaceUserScore(const TString& name, int score, bool lowerFirst)
    {
        (void)lowerFirst;
        RemoveUserScores(name);
        AddScore(score, true, "");
    }
    // The save to make before the end: a save of this run that failed or was put off is tried
    // once more (said when it fails again). Its waits (another copy's lock, a hung disk) end by
    // `deadline`, the close's.
    virtual void SavePending(std::chrono::steady_clock::time_point deadline) { (void)deadline; }
    // Saves on a saver thread beside the frame loop from now on; the frame loop polls each frame
    // (what the saver found is taken in, a save asked for meanwhile handed over); a reader of the
    // file waits for what is on its way.
    virtual void SetBackgroundSaves(bool background) { (void)background; }
    virtual void PollSaves() {}
    virtual void WaitForSaves() {}
    // A save of this run failed or was put off, none was made since and none is on its way;
    // SaveAgain makes one.
    virtual bool HasFailedSave() const { return false; }
    virtual void SaveAgain() {}
    // Every change of this run is in the file: nothing failed, put off or on its way.
    virtual bool IsSaved() const { return true; }
    // The current player's medals; false past the end.
    virtual int GetNumMedals() const = 0;
    virtual bool GetMedal(int index, TString* medalName, int* notGameType, TString* mode,
                          TString* gameData) const = 0;
    // The current mode's table in score order (with false: the always-empty service table); any
    // output may be null; false out of range.
    virtual int GetNumScores(bool currentModeOnly) const = 0;
    virtual bool GetScore(bool currentModeOnly, int index, int* rank, char* name, uint32_t nameSize,
                          uint8_t* local, int* score, char* gameData,
                          uint32_t gameDataSize) const = 0;
};

using THiscoreStoreFactory = std::function<std::unique_ptr<THiscoreStore>(bool saveEnabled)>;

// Installs the maker of stores; an empty function takes it out again.
void SetHiscoreStoreFactory(THiscoreStoreFactory factory);
// A new store, or null while no factory is installed (the callers then answer as if no score had
// ever been kept).
std::unique_ptr<THiscoreStore> CreateHiscoreStore(bool saveEnabled);
