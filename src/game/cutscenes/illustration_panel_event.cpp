// A cut-scene event's name and its seven lists of names.
#include "game/cutscenes/illustration_panel_event.h"

#include "game/cutscenes/cutscene_keys.h"
#include "script/lua_object_wrapper.h"

#include <memory>

namespace
{

// Returns an empty list when the key is missing or is not a table. Otherwise it holds every value
// that the table's Next walk yields, turned into text, in the order of that walk.
std::vector<TString> ReadNames(const TLuaTable& table, const char* key)
{
    std::vector<TString> names;
    std::unique_ptr<TLuaTable> list(table.GetTable(key));
    if (list == nullptr || !list->IsTable())
        return names;
    TLuaObjectWrapper* index = nullptr;
    while (TLuaTable* value = list->Next(&index))
    {
        names.push_back(value->ToString());
        // Each value that Next hands back is owned here, so it is freed once its text has been
        // copied.
        delete value;
    }
    return names;
}

} // namespace

// The seven lists are read independently, so a missing key leaves only that list empty. A missing
// "name" gives an empty string.
IllustrationPanelEvent::IllustrationPanelEvent(const TLuaTable& table)
    : mActivateLayers(ReadNames(table, "activate_layers")),
      mDeactivateLayers(ReadNames(table, "deactivate_layers")),
      mActivateParticles(ReadNames(table, "activate_particles")),
      mDeactivateParticles(ReadNames(table, "deactivate_particles")),
      mActivateSounds(ReadNames(table, "activate_sounds")),
      mDeactivateSounds(ReadNames(table, "deactivate_sounds")),
      mAnimations(ReadNames(table, "animations")), mName(table.GetString("name", TString()))
{
}
