// The entity base: its keys, the flag byte as saved state and the completion protocol.
#include "framework/adventure/entities/gameplay_entity.h"

#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "platform/files/file_layer.h"
#include "script/lua_object_wrapper.h"

// The own callback is bound to this entity once here; NewOwnCallback hands the transform manager a
// copy of it for each animated change, so every kind's animated change ends through OnOwnCallback
// and Complete.
GameplayEntity::GameplayEntity(const TLuaTable& table, uint32_t typeCode)
    : mOwnCallback(this, &GameplayEntity::OnOwnCallback), mTypeCode(typeCode)
{
    mDepth = ScriptNumberToInt(table.GetNumber("depth", 0));
    mName = table.GetString("name");
}

GameplayEntity::~GameplayEntity() = default;

void GameplayEntity::OnOwnCallback(void* object, TM_Transform*, uint32_t)
{
    // The manager passes the entity back as `object`; the target and id are not needed because an
    // entity holds only one report at a time.
    static_cast<GameplayEntity*>(object)->Complete();
}

void GameplayEntity::Complete()
{
    // Clearing the pending mark first keeps the next Update from running Complete a second time
    // for the same change.
    mCompletionPending = 0;
    // Taken out before it is told: the report may start another change on this entity.
    WaitHandle report = std::move(mHeldReport);
    report.Tell(nullptr, 0);
}

void GameplayEntity::SayMissingPicture(const TString& picture, const char* framesKey)
{
    // The flag makes this a once-per-entity message, even when textures are made again after a
    // loss.
    if (mMissingPictureSaid)
        return;
    mMissingPictureSaid = true;
    // The specific message is only for pictures of frames (a `framesKey` given) that have neither
    // an .xml nor an .anm description; for example, picture "door" with only "door.png" on disk is
    // reported as the plain picture door.png without door.xml.
    if (framesKey != nullptr && !FileExists(picture + ".xml") && !FileExists(picture + ".anm"))
        for (const char* plain : {".png", ".jpg"})
            if (FileExists(picture + plain))
            {
                ReportError(TString::Format("Cannot find picture '%s' of '%s': its \"%s\" names "
                                            "the plain picture %s%s without its description "
                                            "%s.xml, which gives its frames",
                                            picture.c_str(), mName.c_str(), framesKey,
                                            picture.c_str(), plain, picture.c_str())
                                .c_str(),
                            __FILE__, __LINE__, false);
                // Returning here keeps the general missing-picture report from following the
                // specific one.
                return;
            }
    ReportMissingPicture(mName, picture, __FILE__, __LINE__);
}

void GameplayEntity::HoldReport(WaitHandle&& report)
{
    // Only a held handle replaces mHeldReport; an empty one leaves the current report to be told
    // at its own change's end.
    if (report.IsHeld())
        mHeldReport = std::move(report);
}

bool GameplayEntity::CanEndChange() const
{
    // A change that ended without animation is due at the next Update, so it still counts as able
    // to end.
    if (mCompletionPending != 0)
        return true;
    const TM_Transform* motion = GetChangeTransform();
    const TransformManager* manager = TransformManager::Instance();
    // Otherwise the change can end only while the manager still runs transforms on the kind's
    // change target; a kind with no target, or no manager, answers false.
    return motion != nullptr && manager != nullptr && manager->HasTransforms(motion);
}

void GameplayEntity::Update(uint32_t)
{
    // Non-animated changes only set mCompletionPending, so their report is told here one step
    // later, outside the call that started the change.
    if (mCompletionPending != 0)
        Complete();
}

void GameplayEntity::SaveState(std::vector<uint8_t>& out)
{
    out.push_back(mFlags);
}

bool GameplayEntity::LoadState(const uint8_t* data, size_t size)
{
    // MeasureState is virtual, so kinds with longer blocks check their own length here; when it
    // answers 0, nothing is written.
    if (MeasureState(data, size) == 0)
        return false;
    // The whole byte is taken, so the kinds' own bits return along with kActive and kShown.
    mFlags = data[0];
    return true;
}

uint32_t GameplayEntity::GetStateSize() const
{
    return 1;
}

size_t GameplayEntity::MeasureState(const uint8_t* data, size_t size) const
{
    const size_t length = GetStateSize();
    // For example, a null pointer or size 0 gives 0, which LoadState treats as failure; size 5
    // with a length of 1 gives 1.
    return data != nullptr && length <= size ? length : 0;
}

void GameplayEntity::Activate(bool, WaitHandle&& report)
{
    // The base only flips the bit and holds the report; it does not mark completion pending, so
    // ending the change is left to the kind.
    mFlags |= kActive;
    HoldReport(std::move(report));
}

void GameplayEntity::Deactivate(bool, WaitHandle&& report)
{
    mFlags &= static_cast<uint8_t>(~kActive);
    HoldReport(std::move(report));
}

void GameplayEntity::Show(bool, WaitHandle&& report)
{
    mFlags |= kShown;
    HoldReport(std::move(report));
}

void GameplayEntity::Hide(bool, WaitHandle&& report)
{
    mFlags &= static_cast<uint8_t>(~kShown);
    HoldReport(std::move(report));
}

std::vector<TString> GameplayEntity::GetTextureNames() const
{
    return {};
}

std::vector<TString> GameplayEntity::GetAnimationNames() const
{
    return {};
}

void GameplayEntity::LoadTextures() {}

bool GameplayEntity::RestoreTextures()
{
    return true;
}

bool GameplayEntity::FinishTextures()
{
    return true;
}
