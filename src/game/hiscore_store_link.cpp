// THiscoreStore over TQmHiscores, and the factory that makes it.
#include "game/hiscore_store_link.h"

#include "framework/core/hiscore_store.h"
#include "services/scores/qm_hiscores.h"

namespace
{

class TQmHiscoreStore : public THiscoreStore
{
public:
    // saveEnabled goes straight to the TQmHiscores constructor, so the adapter keeps no setting of
    // its own.
    explicit TQmHiscoreStore(bool saveEnabled) : mStore(saveEnabled) {}

    // Every override in this class forwards its arguments unchanged to mStore and returns its
    // result, except ReplaceUserScore.
    void AddScore(int score, bool bestOnly, const char* gameData) override
    {
        mStore.AddScore(score, bestOnly, gameData);
    }
    void SetParameter(int which, const TString& value) override
    {
        mStore.SetParameter(which, value);
    }
    void RemoveUserScores(const TString& name) override { mStore.RemoveUserScores(name); }
    void SetDroppedPlayers(const std::vector<TString>& names) override
    {
        mStore.SetDroppedPlayers(names);
    }
    bool HoldsNoDroppedRows() const override { return mStore.HoldsNoDroppedRows(); }
    void ReplaceUserScore(const TString& name, int score, bool lowerFirst) override
    {
        // The interface carries no game data for a replaced score, so an empty string fills that
        // argument.
        mStore.ReplaceUserScore(name, score, lowerFirst, "");
    }
    void SavePending(std::chrono::steady_clock::time_point deadline) override
    {
        mStore.SavePending(deadline);
    }
    void SetBackgroundSaves(bool background) override { mStore.SetBackgroundSaves(background); }
    void PollSaves() override { mStore.PollSaves(); }
    void WaitForSaves() override { mStore.WaitForSaves(); }
    bool HasFailedSave() const override { return mStore.HasFailedSave(); }
    void SaveAgain() override { mStore.SaveAgain(); }
    bool IsSaved() const override { return mStore.IsSaved(); }
    int GetNumMedals() const override { return mStore.GetNumMedals(); }
    bool GetMedal(int index, TString* medalName, int* notGameType, TString* mode,
                  TString* gameData) const override
    {
        return mStore.GetMedal(index, medalName, notGameType, mode, gameData);
    }
    int GetNumScores(bool currentModeOnly) const override
    {
        return mStore.GetNumScores(currentModeOnly);
    }
    bool GetScore(bool currentModeOnly, int index, int* rank, char* name, uint32_t nameSize,
                  uint8_t* local, int* score, char* gameData, uint32_t gameDataSize) const override
    {
        return mStore.GetScore(currentModeOnly, index, rank, name, nameSize, local, score, gameData,
                               gameDataSize);
    }

private:
    // Held by value, so the wrapped store is built and destroyed together with its adapter.
    TQmHiscores mStore;
};

} // namespace

// Registers a lambda as the factory; each call to it builds a new TQmHiscoreStore with the given
// saveEnabled and hands it back in a unique_ptr.
void LinkHiscoreStoreToFramework()
{
    SetHiscoreStoreFactory([](bool saveEnabled) -> std::unique_ptr<THiscoreStore>
                           { return std::make_unique<TQmHiscoreStore>(saveEnabled); });
}

void UnlinkHiscoreStoreFromFramework()
{
    // Passes nullptr in place of the lambda registered by LinkHiscoreStoreToFramework.
    SetHiscoreStoreFactory(nullptr);
}
