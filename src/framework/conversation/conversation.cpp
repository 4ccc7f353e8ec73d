// Conversation lines read from their tables; conversation characters: building one from its
// table, its slides, the bubble's fades around the voice, the text fitted to its box, drawing.
#include "framework/conversation/conversation.h"

#include "framework/sound/audio_manager.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "platform/shell/application.h"
#include "platform/strings/string_table.h"
#include "render/sprites/sprite.h"
#include "render/text/text_layout.h"
#include "render/text/text_sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{
// Right-side portraits are parked just past this x, at this value plus their own width, as the
// left ones are parked at minus their width.
constexpr float kScreenWidth = 800.0f;
// FitText never shrinks the font below this size, however long the text is.
constexpr int32_t kSmallestFontSize = 4;

// The values of a list table, each as its script text, in iteration order.
std::vector<TString> ReadNames(const TLuaTable& table, const char* key)
{
    std::vector<TString> names;
    // A missing key gives an empty list. The sub-table handed back is owned here and freed on
    // return.
    std::unique_ptr<TLuaTable> list(table.GetTable(key));
    if (list == nullptr)
        return names;
    // A null cursor makes Next start at the first entry; each call moves the cursor on, until Next
    // returns null.
    TLuaObjectWrapper* cursor = nullptr;
    while (TLuaTable* value = list->Next(&cursor))
    {
        names.push_back(value->ToString());
        // Each value Next returns is owned by the caller, so it is deleted once its text has been
        // copied.
        delete value;
    }
    return names;
}

// Wraps one instruction in a fresh list that replaces whatever the manager was running on the
// target, so a new slide or fade never runs beside an old one. The group callback is handed over
// with the list. Without a manager nothing runs, and the list and callback are deleted here.
void AddTransform(TM_Transform* target, TM_Instruction* instruction, Callback* groupCallback)
{
    TransformManager* manager = TransformManager::Instance();
    auto* list = new TM_InstructionList;
    list->push_back(instruction);
    if (manager == nullptr)
    {
        delete list;
        delete groupCallback;
        return;
    }
    manager->RemoveTransforms(target);
    manager->AddTransform(target, list, groupCallback);
}

void RemoveTransforms(TM_Transform* target)
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(target);
}

// The thunks below turn a Callback's free-function call into a member call on the
// ConversationCharacter bound when the Callback was made.
void StartVoiceThunk(void* object, TM_Transform*, uint32_t)
{
    static_cast<ConversationCharacter*>(object)->StartVoice();
}

void StopVoiceThunk(void* object, TM_Transform*, uint32_t)
{
    static_cast<ConversationCharacter*>(object)->StopVoice();
}

// Passes the finished transform on, so the waiting callback can tell which portrait ended its
// slide.
void FirePendingThunk(void* object, TM_Transform* target, uint32_t)
{
    static_cast<ConversationCharacter*>(object)->FirePendingCallback(target);
}

// An empty name gives null without asking TTexture. A name that loads nothing can also give null,
// and the constructor treats both cases alike.
std::shared_ptr<TTexture> LoadTexture(const TString& name)
{
    return name.Length() > 0 ? TTexture::Get(name, 0) : nullptr;
}
} // namespace

// ---- Conversation ----

Conversation::Conversation(const TLuaTable& entry, const TLuaTable& conversationInfo)
    : mName(entry.GetString("name")), mSpeaker(entry.GetString("charactertospeak")),
      mText(entry.GetString("text")), mSound(entry.GetString("sound")),
      mNext(entry.GetString("nextconversation")),
      mCharactersToShow(ReadNames(entry, "characterstoshow")),
      mCharactersToHide(ReadNames(entry, "characterstohide"))
{
    // Example: with "sound" "hello" and group 3, mSound becomes "hello?group=3". With
    // "hello?vol=2" it becomes "hello?vol=2&group=3". With groupid absent (0) it stays as written.
    const int32_t group = ScriptNumberToInt(conversationInfo.GetNumber("groupid", 0));
    // The sound layer takes the name as the text before the last "?", so a specifier with a
    // query of its own gets the group as one more parameter; its own "group=" comes first and
    // wins. A line without a voice stays without one.
    if (group != 0 && mSound.Length() > 0)
        mSound = mSound + (mSound.FindChar('?') >= 0 ? "&group=" : "?group=") +
                 TString::Format("%d", group);
}

// ---- ConversationCharacter ----

void ConversationCharacter::SoundCallBack::OnSoundEnd(const std::shared_ptr<TSoundInstance>&,
                                                      const std::shared_ptr<TSound>&)
{
    // Reached when the voice started by StartVoice ends, through the record that points at this
    // callback. It ends the line as a click would.
    mOwner->FinishLine();
}

// The bubble transform is built over mBubbleSpec, and the portrait transform over the portrait
// sprite's own spec. Slides and fades therefore change what Draw uses.
ConversationCharacter::ConversationCharacter(const TLuaTable& characterTable, const TLuaTable& info)
    : mLeft(characterTable.GetBool("left")), mFlip(characterTable.GetBool("flip")),
      mGroup(ScriptNumberToInt(characterTable.GetNumber("groupid"))),
      mTextFlags(ScriptNumberToInt(info.GetNumber("flags"))),
      mName(characterTable.GetString("name")), mBubble(TSprite::Create(0)),
      mBubbleSpec(TVec2(), 0.0f), mBubbleTransform(&mBubbleSpec), mPortrait(TSprite::Create(0)),
      mPortraitTransform(&mPortrait->GetSpec()), mSoundCallBack(this),
      mTimeSlide(ScriptNumberToInt(info.GetNumber("timeslide"))),
      mTimeBubbleFade(ScriptNumberToInt(info.GetNumber("timebubblefade"))),
      mXHome(static_cast<float>(characterTable.GetNumber("xhome")))
{
    // Both tables are read before any check, so the error report below can name the first one that
    // is missing.
    std::unique_ptr<TLuaTable> font(characterTable.GetTable("font"));
    std::unique_ptr<TLuaTable> bounds(info.GetTable("bounds"));
    if (font == nullptr || bounds == nullptr)
        mComplete = false;
    // Without bounds the text box stays 0 by 0.
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    if (bounds != nullptr)
    {
        boxWidth = ScriptNumberToInt(bounds->GetNumber("w"));
        boxHeight = ScriptNumberToInt(bounds->GetNumber("h"));
    }
    std::shared_ptr<TTexture> portrait = LoadTexture(characterTable.GetString("image"));
    std::shared_ptr<TTexture> bubble = LoadTexture(info.GetString("image"));
    mPortrait->SetTexture(portrait);
    mBubble->SetTexture(bubble);
    if (portrait == nullptr || bubble == nullptr)
        mComplete = false;
    if (!mComplete)
    {
        // Such a character is never drawn: its lines show no portrait, bubble nor text. The
        // first thing it lacks is said, by its key, for the author to mend.
        const TString portraitName = characterTable.GetString("image");
        // The checks run in a fixed order: font, bounds, portrait image, then bubble image. Only
        // the first lack is named, even when several are missing.
        const TString lack =
            font == nullptr     ? TString("has no \"font\" table")
            : bounds == nullptr ? TString("has no \"bounds\" table in \"info\"")
            : portrait == nullptr
                ? (portraitName.Length() == 0
                       ? TString("has no \"image\", its portrait")
                       : TString::Format("has the \"image\" '%s', which names no picture",
                                         portraitName.c_str()))
                : TString::Format("has the bubble \"image\" '%s' in \"info\", which names no "
                                  "picture",
                                  info.GetString("image").c_str());
        ReportError(TString::Format("Character '%s' of the gameplay window's \"characterinfo\" "
                                    "%s: its lines show no portrait, bubble nor text",
                                    mName.c_str(), lack.c_str())
                        .c_str(),
                    __FILE__, __LINE__, false);
        // Leaving here leaves mTextSprite unset. Speak and Draw both test mComplete before they
        // touch it.
        return;
    }

    // The font table is read by position: its first entry is the face, its second the size, and
    // its third a four-component colour passed to the text sprite (zeros when absent).
    mFontSize = ScriptNumberToInt(font->GetNumberAt(2));
    mPortraitTransform.SetY(static_cast<float>(characterTable.GetNumber("y")));

    const auto portraitWidth = static_cast<float>(portrait->GetWidth());
    const auto portraitHeight = static_cast<float>(portrait->GetHeight());
    const auto bubbleWidth = static_cast<float>(bubble->GetWidth());
    const auto bubbleHeight = static_cast<float>(bubble->GetHeight());
    const auto xCenter = static_cast<float>(characterTable.GetNumber("xcenter"));

    TDrawSpec& portraitSpec = mPortrait->GetSpec();
    // The origin sits at the portrait's bottom, at xcenter across. The transform's x and y
    // therefore say where that point stands on screen.
    portraitSpec.mOrigin = TVec2(xCenter, portraitHeight);
    portraitSpec.mFlags |= kDrawOrigin;
    TDrawSpec& bubbleOwn = mBubble->GetSpec();
    // The sprite's own alpha comes from alphabubblefade. The transform's alpha starts at 0 (set
    // below), so the bubble stays hidden until Speak fades it in.
    bubbleOwn.mOrigin = TVec2(bubbleWidth * 0.5f, bubbleHeight * 0.5f);
    bubbleOwn.mAlpha = static_cast<float>(info.GetNumber("alphabubblefade"));

    // The bubble is placed in the portrait's space, since Draw combines it onto the portrait spec.
    // bubblex and bubbley are shifted by the portrait origin and half the bubble. Example: bubblex
    // 100, xcenter 60, bubble 200×80, portrait 300 high gives x 100−60+100=140 and y
    // bubbley−300−40.
    mBubbleTransform.SetX(static_cast<float>(characterTable.GetNumber("bubblex")) - xCenter +
                          bubbleWidth * 0.5f);
    mBubbleTransform.SetY(static_cast<float>(characterTable.GetNumber("bubbley")) - portraitHeight -
                          bubbleHeight * 0.5f);
    mBubbleTransform.SetAlpha(0);

    // The text box is the bounds size, with the flags from info as its alignment.
    mTextSprite = TTextSprite::Create(boxWidth, boxHeight, static_cast<uint32_t>(mTextFlags),
                                      font->GetStringAt(1), mFontSize,
                                      font->GetVec4At(3, TVec4(0, 0, 0, 0)), 0);
    TDrawSpec& textSpec = mTextSprite->GetSpec();
    // The text is drawn with the bubble's placement, so its offsets run from the bubble's centre.
    // Half the bubble is taken off so that textx and texty count from the bubble's corner.
    textSpec.mOrigin =
        TVec2(static_cast<float>(boxWidth) * 0.5f, static_cast<float>(boxHeight) * 0.5f);
    textSpec.mFlags |= kDrawOrigin;
    textSpec.mMatrix.m[2][0] = -(bubbleWidth * 0.5f);
    textSpec.mMatrix.m[2][1] = static_cast<float>(info.GetNumber("texty")) - bubbleHeight * 0.5f;

    const auto textX = static_cast<float>(info.GetNumber("textx"));
    if (mLeft)
    {
        textSpec.mMatrix.m[2][0] += textX;
        // Characters start off-screen on their own side, as PlaceOffscreen puts them.
        mPortraitTransform.SetX(-portraitWidth);
    }
    else
    {
        // Right-side bubbles are mirrored, and the bubble's own translation is shifted by its
        // width to go with the mirror. The text offset runs the other way.
        bubbleOwn.mFlags |= kDrawMirrorX;
        bubbleOwn.mMatrix.m[2][0] -= bubbleWidth;
        textSpec.mMatrix.m[2][0] -= textX;
        mPortraitTransform.SetX(kScreenWidth + portraitWidth);
    }
}

ConversationCharacter::~ConversationCharacter()
{
    // The voice is released first, so no sound record still points at mSoundCallBack once this
    // object is gone. The transforms are dropped so the manager keeps no pointers into it.
    ReleaseVoice();
    mTextSprite.reset();
    RemoveTransforms(&mPortraitTransform);
    RemoveTransforms(&mBubbleTransform);
}

float ConversationCharacter::GetPortraitWidth() const
{
    std::shared_ptr<TTexture> texture = mPortrait->GetTexture();
    // Gives 0 when the portrait has no texture.
    return texture != nullptr ? static_cast<float>(texture->GetWidth()) : 0.0f;
}

// Drops only the sound records whose callback is this character's, so a voice still playing can no
// longer call FinishLine here. It then stops the handle and forgets it.
void ConversationCharacter::ReleaseVoice()
{
    if (mVoice == 0)
        return;
    if (AudioManager* audio = AudioManager::Instance())
    {
        // Others may hold the same sound, so the entry (and this playback) could outlive the
        // reference given back here.
        if (SoundEntry* entry = audio->GetEntry(mVoice))
        {
            // Walked over a copy, since removing a record may change the entry's own list.
            std::vector<std::shared_ptr<SoundPlayRecord>> records = entry->mRecords;
            for (const auto& record : records)
                if (record->mCallback == &mSoundCallBack)
                    audio->RemoveRecord(record.get());
        }
        audio->Stop(mVoice, false);
    }
    mVoice = 0;
}

void ConversationCharacter::SlideTo(float x, Callback* then)
{
    // Only one pending callback is held. A later SlideTo or Speak replaces it before it fires.
    mPending = then;
    // Eases x from where the portrait now stands to x over timeslide milliseconds, keeping y. When
    // the move ends, FirePendingThunk hands the portrait transform to the pending callback.
    AddTransform(&mPortraitTransform,
                 new TM_Move(InstructionMs(mTimeSlide), true, TVec2(x, mPortraitTransform.GetY()),
                             kFromCurrent2, 0, kEaseSmoothing),
                 new Callback(this, &FirePendingThunk));
}

void ConversationCharacter::SlideOut(Callback* then)
{
    // An incomplete character has no width to use, so it slides only to the edge itself: 0 on the
    // left, kScreenWidth on the right.
    const float width = mComplete ? GetPortraitWidth() : 0.0f;
    SlideTo(mLeft ? -width : kScreenWidth + width, then);
}

void ConversationCharacter::PlaceOffscreen()
{
    // Jumps without a slide and fires no callback.
    if (!mComplete)
        return;
    const float width = GetPortraitWidth();
    mPortraitTransform.SetX(mLeft ? -width : kScreenWidth + width);
}

void ConversationCharacter::FirePendingCallback(TM_Transform* target)
{
    Callback* pending = mPending;
    // Cleared before the call, so a callback that sets a new pending callback (by starting another
    // slide, say) keeps it.
    mPending = nullptr;
    if (pending != nullptr)
        pending->Call(target, 0);
}

// Shrinks one size at a time while CountFittingLines with a default spec reports a non-zero count.
// Example: from 20, with a count that never reaches 0, it stops at 4 after 16 steps and returns 4.
int32_t ConversationCharacter::FitText(TTextSprite& text, int32_t size)
{
    text.SetFontSize(size);
    const TDrawSpec plain;
    while (text.CountFittingLines(plain) != 0 && size > kSmallestFontSize)
        text.SetFontSize(--size);
    return size;
}

void ConversationCharacter::Speak(const TString& text, const TString& sound, Callback* then)
{
    // The bubble fades from 0 to 1 over timebubblefade milliseconds. When the fade ends,
    // StartVoiceThunk starts the voice.
    AddTransform(&mBubbleTransform,
                 new TM_Alpha(InstructionMs(mTimeBubbleFade), 1, 0, 0, kEaseSmoothing),
                 new Callback(this, &StartVoiceThunk));
    // The previous line's voice is still held when this line began before its bubble faded out.
    ReleaseVoice();
    AudioManager* audio = AudioManager::Instance();
    // The handle is taken now. StartVoice starts it with PlayIndex once the bubble is in. With no
    // sound or no audio the handle is 0, and the line ends as soon as the fade does.
    mVoice = audio != nullptr && sound.Length() > 0 ? audio->Play(sound, true) : 0;
    // FinishLine calls this when the line ends. An incomplete character still fades, plays and
    // finishes, so its conversation goes on.
    mPending = then;
    if (!mComplete)
        return;
    // The text is fitted while centred, and the alignment flags from info are put back afterwards.
    mTextSprite->SetAlignment(kTextAlignCenter);
    // The line's text is used as a key into the application's string table when there is one.
    // Otherwise it is shown as written.
    TStringTable* strings =
        TApplication::Get() != nullptr ? TApplication::Get()->GetStringTable() : nullptr;
    mTextSprite->SetText(strings != nullptr ? strings->GetString(text) : text);
    FitText(*mTextSprite, mFontSize);
    mTextSprite->SetAlignment(static_cast<uint32_t>(mTextFlags));
}

void ConversationCharacter::StartVoice()
{
    AudioManager* audio = AudioManager::Instance();
    // A voice that starts nothing (its file missing or unreadable) would never end the line.
    if (mVoice == 0 || audio == nullptr ||
        !audio->PlayIndex(mVoice, new SoundPlayRecord(false, &mSoundCallBack, 0)))
    {
        FinishLine();
        return;
    }
    // Set only when playback really started. OnMouseDown looks for this flag to know whom a click
    // cuts off.
    mSpeaking = true;
}

void ConversationCharacter::FinishLine()
{
    // Taken before anything else, because the callback may start the next line, and that line's
    // Speak sets a new mPending. Clearing mPending before the call keeps that new one.
    Callback* saved = mPending;
    // Fades from the current alpha to 0, so a click in mid-fade-in fades out from where it stands.
    // Once hidden, StopVoiceThunk frees the handle.
    AddTransform(&mBubbleTransform,
                 new TM_Alpha(InstructionMs(mTimeBubbleFade), 0, kFromCurrent, 0, kEaseSmoothing),
                 new Callback(this, &StopVoiceThunk));
    mSpeaking = false;
    mPending = nullptr;
    if (saved != nullptr)
        saved->Call(nullptr, 0);
}

void ConversationCharacter::StopVoice()
{
    if (mVoice == 0)
        return;
    if (AudioManager* audio = AudioManager::Instance())
        audio->Stop(mVoice, false);
    mVoice = 0;
}

// Stops the playback but keeps the handle. The StopVoice after the fade-out still stops and
// forgets it.
void ConversationCharacter::CutVoice()
{
    if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && mVoice != 0)
        audio->StopIndex(mVoice);
}

void ConversationCharacter::Pause()
{
    if (TransformManager* manager = TransformManager::Instance())
    {
        manager->PauseTransforms(&mPortraitTransform);
        manager->PauseTransforms(&mBubbleTransform);
    }
    // Handle 0 would pause every sound of the game.
    if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && mVoice != 0)
        audio->Pause(mVoice);
}

void ConversationCharacter::Resume()
{
    if (TransformManager* manager = TransformManager::Instance())
    {
        manager->ResumeTransforms(&mPortraitTransform);
        manager->ResumeTransforms(&mBubbleTransform);
    }
    if (AudioManager* audio = AudioManager::Instance(); audio != nullptr && mVoice != 0)
        audio->Resume(mVoice);
}

void ConversationCharacter::Draw(const TDrawSpec& spec)
{
    if (!mComplete)
        return;
    if (mFlip)
    {
        // A 2-D target's scale carries the translation along: the position is put back, so the
        // portrait mirrors where it stands.
        const float x = mPortraitTransform.GetX();
        mPortraitTransform.SetScaleX(-1);
        mPortraitTransform.SetX(x);
        mPortrait->Draw(spec);
        mPortraitTransform.SetScaleX(1);
        mPortraitTransform.SetX(x);
    }
    else
    {
        mPortrait->Draw(spec);
    }
    // Before Speak's fade-in and after FinishLine's fade-out, neither bubble nor text is drawn.
    if (mBubbleTransform.GetAlpha() > 0)
    {
        // The bubble spec is combined onto the portrait's, and that onto the caller's, so bubble
        // and text follow the portrait as it slides. Both are drawn with one placement.
        const TDrawSpec placed = mBubbleSpec.Combine(mPortrait->GetSpec().Combine(spec));
        mBubble->Draw(placed);
        mTextSprite->Draw(placed);
    }
}
