// The conversation controller: building it from the two tables, starting lines and laying the
// characters out, the line and slide callbacks, the end, pausing and drawing the scrim and the
// characters.
#include "framework/conversation/conversation_controller.h"

#include "framework/sound/audio_manager.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "render/renderer/renderer.h"
#include "render/textures/texture.h"
#include "render/renderer/vertex_set.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Right-side characters are placed by counting back from this x.
constexpr int32_t kConversationControllerScreenWidth = 800;

// The thunks below bind the controller's three Callback members to its member functions.
void OnLineDoneThunk(void* object, TM_Transform*, uint32_t)
{
    static_cast<ConversationController*>(object)->OnLineDone();
}

void OnSpeakerArrivedThunk(void* object, TM_Transform*, uint32_t)
{
    static_cast<ConversationController*>(object)->OnSpeakerArrived();
}

void OnSlideOutDoneThunk(void* object, TM_Transform* target, uint32_t)
{
    static_cast<ConversationController*>(object)->OnSlideOutDone(target);
}

// Returns true when the name is in the list.
bool Contains(const std::vector<TString>& names, const TString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Takes the character out of the list and puts it first; false when it is not in the list.
bool BringToFront(std::vector<ConversationCharacter*>& side, ConversationCharacter* character)
{
    auto it = std::find(side.begin(), side.end(), character);
    if (it == side.end())
        return false;
    side.erase(it);
    side.insert(side.begin(), character);
    return true;
}

// Replaces any running scrim fade with one from the current alpha to `to`, with no callback.
// Without a manager the alpha stays as it is.
void FadeScrim(TM_Transform2D& scrim, float to, int32_t ms)
{
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
        return;
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(InstructionMs(ms), to, kFromCurrent, 0, kEaseSmoothing));
    manager->RemoveTransforms(&scrim);
    manager->AddTransform(&scrim, list);
}
} // namespace

// The callbacks start unbound. A missing scrim or conversation_info table leaves mLoaded false,
// adds no conversations and draws no scrim.
ConversationController::ConversationController(const TLuaTable& conversationsTable,
                                               const TLuaTable& characterTable)
    : mLineDoneCallback(nullptr, nullptr), mSpeakCallback(nullptr, nullptr),
      mSlideOutCallback(nullptr, nullptr), mScrimSpec(TVec2(), 0.0f), mScrimTransform(&mScrimSpec)
{
    std::unique_ptr<TLuaTable> scrim(characterTable.GetTable("scrim"));
    if (scrim == nullptr)
    {
        ReportError("No scrim table for ConversationController", __FILE__, __LINE__, true);
        return;
    }
    std::unique_ptr<TLuaTable> info(characterTable.GetTable("conversation_info"));
    if (info == nullptr)
    {
        ReportError("No conversation_info table for ConversationController", __FILE__, __LINE__,
                    true);
        return;
    }
    AddConversations(conversationsTable, characterTable, *info);

    // The callbacks are bound only once the tables are known to exist. Every later slide and line
    // end goes through these three members.
    mLineDoneCallback = Callback(this, &OnLineDoneThunk);
    mSpeakCallback = Callback(this, &OnSpeakerArrivedThunk);
    mSlideOutCallback = Callback(this, &OnSlideOutDoneThunk);
    mLoaded = true;
    mMaxAlpha = static_cast<float>(scrim->GetNumber("maxalpha"));
    mFadeTime = ScriptNumberToInt(scrim->GetNumber("fadetime"));

    // A named scrim image is drawn from the top-left corner. Without one, a black 800×600 quad is
    // used, and DrawScrim sets its alpha each frame from the scrim transform.
    const TString scrimName = scrim->GetString("scrim");
    if (scrimName.Length() > 0)
    {
        mScrimImage = TTexture::Get(scrimName, 0);
        mScrimSpec.mMatrix.m[2][0] = 0;
        mScrimSpec.mMatrix.m[2][1] = 0;
        mScrimSpec.mOrigin = TVec2(0, 0);
        mScrimSpec.mFlags |= kDrawOrigin;
    }
    else
    {
        const float corners[4][2] = {{0, 0}, {800, 0}, {800, 600}, {0, 600}};
        for (int i = 0; i < 4; ++i)
        {
            mScrimQuad[i] = ConversationScrimVertex();
            mScrimQuad[i].mX = corners[i][0];
            mScrimQuad[i].mY = corners[i][1];
            mScrimQuad[i].mRhw = 0.5f;
            mScrimQuad[i].mDiffuse = TColor(0, 0, 0, 0).GetPacked();
        }
    }
    mCharacterSpacing = ScriptNumberToInt(characterTable.GetNumber("characterspacing"));

    // Handles for the enter and exit sounds are taken once here. Finish plays the exit one with
    // PlayIndex, and the destructor stops both.
    if (AudioManager* audio = AudioManager::Instance())
    {
        const TString enter = characterTable.GetString("soundenter");
        if (enter.Length() > 0)
            mSoundEnter = audio->Play(enter, false);
        const TString leave = characterTable.GetString("soundexit");
        if (leave.Length() > 0)
            mSoundExit = audio->Play(leave, false);
    }
}

ConversationController::~ConversationController()
{
    // The sides hold raw pointers into mCharacters, so they are cleared before the characters
    // themselves go. Each character's destructor drops its own transforms.
    if (AudioManager* audio = AudioManager::Instance())
    {
        if (mSoundEnter != 0)
            audio->Stop(mSoundEnter, false);
        if (mSoundExit != 0)
            audio->Stop(mSoundExit, false);
    }
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(&mScrimTransform);
    mScrimImage.reset();
    mLeftCharacters.clear();
    mRightCharacters.clear();
    mCurrent = nullptr;
    mSpeaker = nullptr;
    mConversations.clear();
    mCharacters.clear();
}

void ConversationController::AddConversations(const TLuaTable& conversationsTable,
                                              const TLuaTable& characterTable,
                                              const TLuaTable& conversationInfo)
{
    TLuaObjectWrapper* key = nullptr;
    // Each key is a conversation's name and each value its table, owned here for one turn of the
    // loop.
    while (TLuaTable* entry = conversationsTable.Next(&key))
    {
        std::unique_ptr<TLuaTable> owned(entry);
        const TString name = key->ToString();
        // A duplicate name is reported and skipped, and the first entry is kept.
        if (HasConversation(name))
        {
            ReportError("Trying to add duplicate Conversation.", __FILE__, __LINE__, false);
            continue;
        }
        auto conversation = std::make_shared<Conversation>(*entry, conversationInfo);
        mConversations[name] = conversation;
        // Said as the location loads, by the conversation and its key: the line's own play
        // names only the sound.
        const TString voice = ParseSoundSpecifier(conversation->mSound).mName;
        if (AudioManager* audio = AudioManager::Instance();
            audio != nullptr && voice.Length() > 0 && audio->FindNumber(voice) < 0)
            ReportError(TString::Format("Conversation '%s' has the \"sound\" '%s', which %s "
                                        "lacks: its voice is never heard",
                                        name.c_str(), voice.c_str(), gSoundTableName.c_str())
                            .c_str(),
                        __FILE__, __LINE__, false);
        // Characters are loaded the first time any line names them, whether to hide or to show
        // them, and are keyed by that name.
        for (const auto* list :
             {&conversation->mCharactersToHide, &conversation->mCharactersToShow})
            for (const TString& character : *list)
                if (!HasCharacter(character))
                    LoadCharacter(character, characterTable);
    }
}

void ConversationController::LoadCharacter(const TString& name, const TLuaTable& characterTable)
{
    // Every character shares the one "info" table. If either table is missing, nothing is stored,
    // so a later line naming the character loads it again and reports again.
    std::unique_ptr<TLuaTable> table(characterTable.GetTable(name.c_str()));
    if (table == nullptr)
    {
        ReportError(TString::Format("Cannot find character '%s'. The gameplay window's "
                                    "\"characterinfo\" (scripts/locations/common.lua) has no "
                                    "table of that name",
                                    name.c_str())
                        .c_str(),
                    __FILE__, __LINE__, true);
        return;
    }
    std::unique_ptr<TLuaTable> info(characterTable.GetTable("info"));
    if (info == nullptr)
    {
        ReportError("Cannot find info table for ConversationController.", __FILE__, __LINE__, true);
        return;
    }
    mCharacters[name] = std::make_shared<ConversationCharacter>(*table, *info);
}

bool ConversationController::HasConversation(const TString& name) const
{
    // Matches on the exact key.
    for (const auto& [key, conversation] : mConversations)
        if (key == name)
            return true;
    return false;
}

bool ConversationController::HasCharacter(const TString& name) const
{
    for (const auto& [key, character] : mCharacters)
        if (key == name)
            return true;
    return false;
}

ConversationCharacter* ConversationController::FindCharacter(const TString& name) const
{
    auto it = mCharacters.find(name);
    // Returns null for a name that was never loaded or failed to load.
    return it != mCharacters.end() ? it->second.get() : nullptr;
}

// ---- running ----

void ConversationController::StartConversation(const TString& name, Callback* onAllGone,
                                               const TString& followUp, Callback* onEnded)
{
    // The record of lines run starts fresh for each conversation. An unknown first name starts
    // nothing and stores none of the callbacks. A skipped first line moves straight on to its next
    // line.
    mLinesRun.clear();
    if (StartLine(name, onAllGone, followUp, onEnded) == LineStart::kSkipped)
        Advance();
}

ConversationController::LineStart ConversationController::StartLine(const TString& name,
                                                                    Callback* onAllGone,
                                                                    const TString& followUp,
                                                                    Callback* onEnded)
{
    Conversation* found = nullptr;
    for (const auto& [key, conversation] : mConversations)
        if (key == name)
        {
            found = conversation.get();
            break;
        }
    if (found == nullptr)
    {
        ReportError(TString::Format("Cannot find conversation '%s'.", name.c_str()).c_str(),
                    __FILE__, __LINE__, true);
        return LineStart::kUnknown;
    }
    mCurrent = found;
    mLinesRun.push_back(found);
    // Null when no character of that name was loaded. The line is then skipped below.
    mSpeaker = FindCharacter(found->mSpeaker);

    // Hiding comes before showing, so a line can swap characters. The speaker is then moved to the
    // front of its side.
    for (const TString& hidden : found->mCharactersToHide)
        HideCharacter(hidden);
    for (const TString& shown : found->mCharactersToShow)
        ShowCharacter(shown);
    if (!BringToFront(mLeftCharacters, mSpeaker))
        BringToFront(mRightCharacters, mSpeaker);

    // Those hidden by this line are sliding out and take no place.
    auto staying = [found](std::vector<ConversationCharacter*> side)
    {
        std::erase_if(side, [found](ConversationCharacter* c)
                      { return Contains(found->mCharactersToHide, c->mName); });
        return side;
    };
    const std::vector<ConversationCharacter*> left = staying(mLeftCharacters);
    const std::vector<ConversationCharacter*> right = staying(mRightCharacters);
    // The speaker is told it arrived only when it takes a place in this layout.
    const bool speaks =
        mSpeaker != nullptr && (std::find(left.begin(), left.end(), mSpeaker) != left.end() ||
                                std::find(right.begin(), right.end(), mSpeaker) != right.end());
    // Only the speaker's slide carries mSpeakCallback. Every other character's pending callback is
    // cleared by its new slide.
    LayOut(left, true);
    LayOut(right, false);

    mOnAllGone = onAllGone;
    mFollowUp = followUp;
    mOnEnded = onEnded;
    // Fades the scrim in again at every line, even if it is already up.
    FadeScrim(mScrimTransform, mMaxAlpha, mFadeTime);
    if (speaks)
        return LineStart::kSpeaks;
    // A speaker no character stands for is told apart from one that has walked off.
    const TString why =
        mSpeaker != nullptr
            ? TString()
            : TString::Format(" No character '%s' was loaded: \"characterinfo\" lacks it, or no "
                              "line's \"characterstoshow\" names it.",
                              found->mSpeaker.c_str());
    ReportError(TString::Format("Conversation '%s': its speaker '%s' is not on screen; the line "
                                "is skipped.%s",
                                name.c_str(), found->mSpeaker.c_str(), why.c_str())
                    .c_str(),
                __FILE__, __LINE__, false);
    return LineStart::kSkipped;
}

void ConversationController::LayOut(const std::vector<ConversationCharacter*>& side, bool left)
{
    if (side.empty())
        return;
    const auto n = static_cast<int32_t>(side.size());
    // Example: left side, n=3, spacing 100, home 150: spread 200, sum 350, step 350/3+100=216. The
    // last character stands at 216, the next at 432, the front one at 648. On the right the places
    // are 584, 368 and 152.
    const float home = left ? side.front()->mXHome : side.back()->mXHome;
    // Signed throughout: a negative spacing or a place past the left edge stays what it is.
    const int64_t spread = static_cast<int64_t>(n - 1) * mCharacterSpacing;
    const int32_t sum = ScriptNumberToInt(static_cast<double>(spread) + static_cast<double>(home));
    // Integer division, so any remainder of sum/n is dropped.
    const int64_t step = static_cast<int64_t>(sum / n) + mCharacterSpacing;
    for (int32_t k = 1; k <= n; ++k)
    {
        // k=1 takes the last entry, nearest the edge. The front entry, which is the speaker after
        // BringToFront, lands farthest in.
        ConversationCharacter* character = side[static_cast<size_t>(n - k)];
        const int64_t offset = k * step;
        const int64_t x = left ? offset : kConversationControllerScreenWidth - offset;
        character->SlideTo(static_cast<float>(x),
                           character == mSpeaker ? &mSpeakCallback : nullptr);
    }
}

void ConversationController::ShowCharacter(const TString& name)
{
    ConversationCharacter* c = FindCharacter(name);
    // A character that failed to load was reported then.
    if (c == nullptr)
        return;
    // Each side holds at most one character per group.
    std::vector<ConversationCharacter*>& side = c->mLeft ? mLeftCharacters : mRightCharacters;
    auto it = std::find_if(side.begin(), side.end(),
                           [c](ConversationCharacter* o) { return o->mGroup == c->mGroup; });
    if (it == side.end())
    {
        side.push_back(c);
        return;
    }
    // A newcomer takes the place of the group's present member and starts from its x. The old
    // member jumps off-screen with no slide-out and no callback.
    ConversationCharacter* o = *it;
    c->mPortraitTransform.SetX(o->mPortraitTransform.GetX());
    o->PlaceOffscreen();
    *it = c;
}

void ConversationController::HideCharacter(const TString& name)
{
    // Only the first character of that name is hidden, searching left then right. It stays in its
    // side until OnSlideOutDone removes it.
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
        for (ConversationCharacter* c : *side)
            if (c->mName == name)
            {
                c->SlideOut(&mSlideOutCallback);
                return;
            }
    ReportError(TString::Format("Cannot find character to hide. '%s'", name.c_str()).c_str(),
                __FILE__, __LINE__, false);
}

void ConversationController::OnSpeakerArrived()
{
    // Runs when the speaker's slide ends. Speak's pending callback becomes mLineDoneCallback,
    // which FinishLine calls as the line ends.
    if (mSpeaker != nullptr && mCurrent != nullptr)
        mSpeaker->Speak(mCurrent->mText, mCurrent->mSound, &mLineDoneCallback);
}

void ConversationController::OnLineDone()
{
    Advance();
}

void ConversationController::Advance()
{
    // Lines are started here one after another rather than from inside each other, so a long
    // chain of skipped lines cannot deepen the stack.
    for (;;)
    {
        // With no current line, next is empty, so the follow-up is tried at once.
        TString next = mCurrent != nullptr ? mCurrent->mNext : TString();
        if (next.Length() == 0)
        {
            next = mFollowUp;
            // Cleared so the follow-up is used once only.
            mFollowUp = TString();
            // The follow-up is a conversation of its own: its lines may repeat those before it.
            mLinesRun.clear();
        }
        if (next.Length() == 0)
        {
            Finish();
            return;
        }
        // A misspelt next line is content to mend, not a reason to end the game: the
        // conversation ends where its lines run out, and what started it goes on.
        const auto found = mConversations.find(next);
        if (found == mConversations.end())
        {
            ReportError(
                TString::Format("Cannot find conversation '%s'; it is skipped", next.c_str())
                    .c_str(),
                __FILE__, __LINE__, false);
            Finish();
            return;
        }
        // Each line leads to one next line only: back at a line it has run, the conversation
        // would go round for ever, taking every click of the player (the load said so). It ends
        // where it comes round again.
        if (std::find(mLinesRun.begin(), mLinesRun.end(), found->second.get()) != mLinesRun.end())
        {
            Finish();
            return;
        }
        // The name was just found, so StartLine either speaks, which ends the loop, or skips,
        // which goes on to that line's next. The follow-up is not passed on again.
        if (StartLine(next, mOnAllGone, TString(), mOnEnded) != LineStart::kSkipped)
            return;
    }
}

void ConversationController::Finish()
{
    Callback* ended = mOnEnded;
    // Cleared before anything is called, so the end is reported only once, even if Finish runs
    // again from inside a callback.
    mOnEnded = nullptr;
    EndConversation();
    if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && mSoundExit != 0)
        audio->PlayIndex(mSoundExit);
    // With nobody on screen to slide out (every line skipped, or all gone already) no slide-out
    // will ever report: what waits for them all to go is released after the end, or it would wait
    // for ever. Taken first: whoever hears the end may free the controller.
    Callback* gone = nullptr;
    if (mLeftCharacters.empty() && mRightCharacters.empty())
        std::swap(gone, mOnAllGone);
    if (ended != nullptr)
        ended->Call(nullptr, 0);
    if (gone != nullptr)
        gone->Call(nullptr, 0);
}

void ConversationController::EndConversation()
{
    // A slide-out that ends at once takes its character out of the list under this walk.
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
    {
        const std::vector<ConversationCharacter*> walk = *side;
        for (ConversationCharacter* c : walk)
            c->SlideOut(&mSlideOutCallback);
    }
    // An unloaded controller has no scrim to fade.
    if (mLoaded)
        FadeScrim(mScrimTransform, 0, mFadeTime);
}

void ConversationController::OnSlideOutDone(TM_Transform* target)
{
    // The target is the portrait transform that FirePendingThunk handed on. It picks the character
    // out of whichever side holds it.
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
    {
        auto it = std::find_if(side->begin(), side->end(),
                               [target](ConversationCharacter* c)
                               { return &c->mPortraitTransform == target; });
        if (it != side->end())
            side->erase(it);
    }
    // Everyone waiting for the whole cast to leave is told once, when the last one has left.
    if (mLeftCharacters.empty() && mRightCharacters.empty())
    {
        Callback* gone = mOnAllGone;
        mOnAllGone = nullptr;
        if (gone != nullptr)
            gone->Call(nullptr, 0);
    }
}

void ConversationController::OnMouseDown()
{
    // The last speaking character found wins, with the right side searched after the left. During
    // slides and fades nobody is speaking, and a click does nothing.
    ConversationCharacter* speaking = nullptr;
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
        for (ConversationCharacter* c : *side)
            if (c->mSpeaking)
                speaking = c;
    if (speaking == nullptr)
        return;
    // Ending the line goes through the same path as the voice's natural end, so the conversation
    // moves on.
    speaking->CutVoice();
    speaking->FinishLine();
}

void ConversationController::Pause()
{
    // Only characters still on a side are paused. One that has already finished sliding out keeps
    // running.
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
        for (ConversationCharacter* c : *side)
            c->Pause();
    if (TransformManager* manager = TransformManager::Instance())
        manager->PauseTransforms(&mScrimTransform);
}

void ConversationController::Resume()
{
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
        for (ConversationCharacter* c : *side)
            c->Resume();
    if (TransformManager* manager = TransformManager::Instance())
        manager->ResumeTransforms(&mScrimTransform);
}

void ConversationController::Draw(const TDrawSpec& spec)
{
    // Each side is drawn from back to front, so its front entry, the speaker, is drawn last, over
    // its neighbours.
    for (auto* side : {&mLeftCharacters, &mRightCharacters})
        for (auto it = side->rbegin(); it != side->rend(); ++it)
            (*it)->Draw(spec);
}

void ConversationController::DrawScrim(const TDrawSpec& spec)
{
    // The scrim transform drives this alpha. At 0, before the first fade-in or after the fade-out,
    // nothing is drawn.
    const float alpha = mScrimSpec.mAlpha;
    if (!mLoaded || !(alpha > 0))
        return;
    if (mScrimImage != nullptr)
    {
        mScrimImage->Draw(mScrimSpec.Combine(spec));
        return;
    }
    // The caller's alpha and the scrim alpha give one byte. Example: 1.0 × 0.5 × 255 = 127.5,
    // which truncates to 127.
    const auto byte = static_cast<uint8_t>(
        static_cast<int64_t>(std::trunc(static_cast<double>(spec.mAlpha * alpha * 255.0f))) & 0xFF);
    ConversationScrimVertex quad[4];
    for (int i = 0; i < 4; ++i)
    {
        quad[i] = mScrimQuad[i];
        TColor colour(quad[i].mDiffuse);
        colour.SetA(byte);
        quad[i].mDiffuse = colour.GetPacked();
        // Only the caller's translation is applied to the quad. Its other matrix entries are not.
        quad[i].mX += spec.mMatrix.m[2][0];
        quad[i].mY += spec.mMatrix.m[2][1];
        quad[i].mZ += spec.mMatrix.m[2][2];
    }
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    renderer->End2d();
    renderer->Begin2d();
    // A vertex set is made for each draw and released right after it.
    TVertexSet* set = TVertexSet::CreateColored(quad, 4);
    renderer->DrawIndexedVertices(kTriangleList, *set, mScrimIndices, 6);
    TVertexSet::Release(set);
}
