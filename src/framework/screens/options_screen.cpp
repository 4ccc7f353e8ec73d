// The options screen: volume sliders, their groups and preferences, and the full-screen toggle.
#include "framework/screens/options_screen.h"

#include "framework/sound/audio_manager.h"
#include "framework/widgets/framework_button.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/widgets/slider.h"
#include "platform/shell/application.h"
#include "platform/config/prefs.h"
#include "platform/strings/string_table.h"
#include "script/lua_bind.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <cmath>

namespace
{
// The names under which SaveVolumes and SetFullScreenToggleText are bound in the window script.
const char kSaveVolumes[] = "SaveVolumes";
const char kSetToggleText[] = "SetFullScreenToggleText";
// Slider child names; OnMessage also compares incoming message names against these two.
const char kSfxSlider[] = "sfxlevelslider";
const char kMusicSlider[] = "musiclevelslider";
const char kSfxLevel[] = "soundlevel";
const char kMusicLevel[] = "musiclevel";
// Volume group ids passed to SetGroupVolume; the splash screen adds its sfx and music groups under
// these same numbers as parents.
constexpr int32_t kSfxGroup = 1000;
constexpr int32_t kMusicGroup = 1001;
// Levels are stored in thousandths of a slider's 0..1 range, so 750 opens a slider at 0.75.
constexpr int kDefaultLevel = 750;

// The localized text of a style's label; no label, no text (an empty label is no lookup).
TString Localized(TWindowStyle& style, const char* key)
{
    TString label = style.GetString(key, "");
    TApplication* app = TApplication::Get();
    TStringTable* table = app != nullptr ? app->GetStringTable() : nullptr;
    if (label.Length() == 0 || table == nullptr)
        return TString();
    return table->GetString(label);
}

// The preferences store, or null when there is no Settings instance; callers then use defaults or
// skip saving.
TPrefs* Prefs()
{
    Settings* settings = Settings::Instance();
    return settings != nullptr ? settings->GetPrefs() : nullptr;
}
} // namespace

// Binds only when a script state exists; mBound records that, so the destructor unbinds only what
// was bound.
Options::Options()
{
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, kSaveVolumes, this, &Options::SaveVolumes);
        LuaBindMember(L, kSetToggleText, this, &Options::SetFullScreenToggleText);
        mBound = true;
    }
}

Options::~Options()
{
    if (mBound)
        if (lua_State* L = GetWindowScriptState())
        {
            LuaUnbindMemberIfBound(L, kSaveVolumes, this);
            LuaUnbindMemberIfBound(L, kSetToggleText, this);
        }
}

TWindow* Options::Create()
{
    return new Options();
}

TClassId Options::GetClassId()
{
    // The address of Create serves as a per-class id that IsKindOf compares against.
    return reinterpret_cast<TClassId>(&Options::Create);
}

namespace
{
// Null both when no child has the name and when the child is not a slider.
Slider* FindSlider(TWindow* under, const char* name)
{
    TWindow* window = under->FindChild(name, kAnyDepth);
    return window != nullptr && window->IsKindOf(Slider::GetClassId())
               ? static_cast<Slider*>(window)
               : nullptr;
}
} // namespace

void Options::PostInit(TWindowStyle& style)
{
    GameWindow::PostInit(style);
    // Both labels are kept for SetFullScreenToggleText, which picks one by the current mode.
    mFullScreenText = Localized(style, "fullscreen");
    mWindowText = Localized(style, "window");

    TWindow* toggle = FindChild("fullscreentoggle", kAnyDepth);
    // A missing toggle is reported; one that is not a button leaves mToggleButton null, so the
    // toggle text is never set.
    if (toggle == nullptr)
        ReportError("fullscreentoggle", "options", 47, false);
    else if (toggle->IsKindOf(TVButton::GetClassId()))
        mToggleButton = static_cast<TVButton*>(toggle);

    TPrefs* prefs = Prefs();
    const char* sliders[2] = {kSfxSlider, kMusicSlider};
    const char* keys[2] = {kSfxLevel, kMusicLevel};
    for (int i = 0; i < 2; ++i)
    {
        const int32_t level =
            prefs != nullptr ? prefs->GetInt(keys[i], kDefaultLevel) : kDefaultLevel;
        if (Slider* slider = FindSlider(this, sliders[i]))
        {
            slider->SetValue(static_cast<float>(level) / 1000.0f);
            // Read back from the slider with the same truncation SaveVolumes uses, so an untouched
            // slider compares equal there.
            mOpenedLevels[i] = static_cast<int32_t>(std::trunc(slider->GetValue() * 1000.0f));
        }
    }

    // The options music starts only when the style names one and GetSoundState returns 0 for it.
    TString music = style.GetString("optionsmusic", "");
    if (music.Length() != 0)
        if (AudioManager* audio = AudioManager::Instance())
            if (audio->GetSoundState(music) == 0)
                PlayMusic(music);

    SetFullScreenToggleText();
}

bool Options::OnMessage(TMessage* message)
{
    if (message->mType != kSliderValChanged)
        return false;
    // Every SetValue posts one, and this screen set both sliders itself.
    if (mIgnoreSliderChanges > 0)
    {
        --mIgnoreSliderChanges;
        return false;
    }
    // Maps the slider name to its group: the sfx slider at 0.5 becomes SetGroupVolume(1000, 0.5),
    // applied while dragging, before anything is saved.
    int32_t group = 0;
    if (message->mName == TString(kSfxSlider))
        group = kSfxGroup;
    else if (message->mName == TString(kMusicSlider))
        group = kMusicGroup;
    else
        return false;
    if (Slider* slider = FindSlider(this, message->mName.c_str()))
        if (AudioManager* audio = AudioManager::Instance())
            audio->SetGroupVolume(group, slider->GetValue());
    return true;
}

bool Options::Refresh()
{
    SetFullScreenToggleText();
    return true;
}

// Writes a level only when it differs from what PostInit showed; with no prefs nothing is saved.
void Options::SaveVolumes()
{
    TPrefs* prefs = Prefs();
    if (prefs == nullptr)
        return;
    const char* sliders[2] = {kSfxSlider, kMusicSlider};
    const char* keys[2] = {kSfxLevel, kMusicLevel};
    for (int i = 0; i < 2; ++i)
        if (Slider* slider = FindSlider(this, sliders[i]))
        {
            const int level = static_cast<int>(std::trunc(slider->GetValue() * 1000.0f));
            if (level != mOpenedLevels[i])
                prefs->SetInt(keys[i], level);
            // A level not stored yet is stored as shown, unless another copy stored one since
            // this one read the file (its save is read only by the saver, later): that one stays.
            else if (prefs->GetData(keys[i], nullptr, 0) < 0)
                prefs->SetDefaultInt(keys[i], level);
        }
}

void Options::SetFullScreenToggleText()
{
    if (mToggleButton == nullptr)
        return;
    TApplication* app = TApplication::Get();
    const bool full = app != nullptr && app->IsFullscreen();
    // In full screen the button shows the window label, otherwise the full-screen label; no
    // application counts as not full screen.
    mToggleButton->SetText(full ? mWindowText : mFullScreenText);
}
