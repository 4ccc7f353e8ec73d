// Particle entities: the effect built from the table, its self switch-off when it dies out.
#include "framework/adventure/entities/gameplay_particle.h"

#include "framework/core/frame_services.h"
#include "framework/widgets/particle_functions.h"
#include "particles/lua_particle_system.h"
#include "platform/files/file.h"
#include "render/renderer/draw_spec.h"
#include "render/renderer/renderer.h"
#include "script/script.h"
#include "script/lua.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{

// The data names a particle script's code reads: words of the form dCenter, outside comments.
std::set<std::string> DataNamesRead(const TString& script)
{
    std::set<std::string> names;
    TFile file;
    // An unreadable or empty script gives an empty set, so nothing is reported for it.
    if (!file.Open(script, kFileReadBinary))
        return names;
    const int length = file.Length();
    // Clamped at 0 so a negative length cannot size the buffer.
    std::string code(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length <= 0 || file.Read(code.data(), length) != length)
        return names;
    const auto word = [](char c)
    { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i < code.size();)
    {
        if (code.compare(i, 2, "--") == 0)
        {
            // The rest of the line is skipped; on the last line find gives npos, which ends the
            // loop.
            i = code.find('\n', i);
            continue;
        }
        if (!word(code[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && word(code[end]))
            ++end;
        // Whole words are taken, so "dCenter" counts, while "data", "d2", a lone "d" and "oddX" do
        // not.
        if (code[i] == 'd' && end > i + 1 && std::isupper(static_cast<unsigned char>(code[i + 1])))
            names.insert(code.substr(i, end - i));
        i = end;
    }
    return names;
}

} // namespace

void DrawParticlesAt(TLuaParticleSystem& system, const TDrawSpec& spec)
{
    TRenderer* renderer = TRenderer::Existing();
    // A 2-D block is opened only when a renderer exists and none is open, and only a block opened
    // here is closed.
    const bool entered = renderer != nullptr && !renderer->InBegin2d() && renderer->Begin2d();
    system.Draw(TVec3(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1], 0));
    if (entered)
        renderer->End2d();
}

GameplayParticle::GameplayParticle(const TLuaTable& table) : GameplayEntity(table, kTypeParticle)
{
    mEndWithNoParticles = table.GetBool("endwithnoparticles", false);
    mSystem = std::make_shared<TLuaParticleSystem>();
    std::unique_ptr<TLuaTable> functions(table.GetTable("functions"));
    std::unique_ptr<TLuaTable> data(table.GetTable("data"));
    RegisterParticleTables(*mSystem, functions.get(), data.get(), mData);
    // A script that cannot be read leaves an effect that never shows: said once, as it loads.
    const TString script = table.GetString("script");
    const bool loaded = mSystem->Load(script);
    // Reported only when a script is named; the data check runs only for a script that loaded.
    if (script.Length() > 0 && !loaded)
        ReportError(TString::Format("Particle '%s' has the \"script\" '%s', which cannot be "
                                    "read: it never shows",
                                    mName.c_str(), script.c_str())
                        .c_str(),
                    __FILE__, __LINE__, false);
    else if (script.Length() > 0)
        SayDataNotGiven(script, data.get());
    // Active and shown from the start.
    mFlags = kActive | kShown;
}

void GameplayParticle::SayDataNotGiven(const TString& script, const TLuaTable* data)
{
    // A name the script reads that "data" does not give is nothing to it: the effect is drawn
    // from the wrong place or not at all, without a word. A misspelt key is the usual cause.
    const std::set<std::string> read = DataNamesRead(script);
    lua_State* L = mSystem->GetScript() != nullptr ? mSystem->GetScript()->GetState() : nullptr;
    // Without a script state there is nothing to check against.
    if (L == nullptr)
        return;
    std::string unread;
    TLuaObjectWrapper* key = nullptr;
    while (TLuaTable* value = data != nullptr ? data->Next(&key) : nullptr)
    {
        // Only the key is used, so each value table is freed at once.
        delete value;
        const std::string name = key->ToString().c_str();
        if (read.count(name) == 0)
            unread += (unread.empty() ? " (its \"data\" has '" : ", '") + name + "'";
    }
    if (!unread.empty())
        unread += ", which it never reads)";
    for (const std::string& name : read)
    {
        lua_getglobal(L, name.c_str());
        // A name counts as given when its global is non-nil, whether it was set from "data" or by
        // the engine.
        const bool given = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (given)
            continue;
        ReportError(TString::Format("Particle '%s' has no '%s' in its \"data\", which its "
                                    "\"script\" %s reads: it is taken as nothing%s",
                                    mName.c_str(), name.c_str(), script.c_str(), unread.c_str())
                        .c_str(),
                    __FILE__, __LINE__, false);
    }
}

GameplayParticle::~GameplayParticle()
{
    mSystem.reset();
}

void GameplayParticle::Update(uint32_t elapsedMs)
{
    if ((mFlags & kActive) != 0)
    {
        // Clamped so the conversion to int32_t cannot turn negative.
        mSystem->Update(static_cast<int32_t>(std::min<uint32_t>(elapsedMs, INT32_MAX)));
        const unsigned count = mSystem->GetParticleCount();
        if (count > 0)
            mHadParticles = true;
        // mHadParticles keeps an effect that has not emitted yet from being switched off at its
        // start. The switch-off is immediate, without animation.
        if (mEndWithNoParticles && mHadParticles && count == 0)
        {
            Deactivate(false, nullptr);
            Hide(false, nullptr);
        }
    }
    GameplayEntity::Update(elapsedMs);
}

void GameplayParticle::Draw(const TDrawSpec& parent)
{
    // Both flags are needed: a shown but inactive effect is not drawn.
    if ((mFlags & (kShown | kActive)) != (kShown | kActive))
        return;
    DrawParticlesAt(*mSystem, parent);
}

void GameplayParticle::DrawEffects(const TDrawSpec&) {}

void GameplayParticle::Pause() {}

void GameplayParticle::Resume() {}

TRect GameplayParticle::GetRect(const TDrawSpec&)
{
    return TRect(0, 0, 0, 0);
}

void GameplayParticle::CreateTextures() {}

void GameplayParticle::ReleaseTextures() {}
