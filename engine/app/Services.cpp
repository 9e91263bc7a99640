/*
 * Hands out four process-wide services by reference: the installed object if there is one,
 * otherwise a fallback built on first use. The slots are read on each call, so a later Set applies
 * from the next call.
 */
#include "engine/app/Services.h"

#include <memory>

#include "engine/analytics/Analytics.h"
#include "engine/audio/Audio.h"
#include "engine/haptics/Haptics.h"
#include "engine/save/SaveStore.h"

namespace meadow {
namespace {
struct Installed {
    // Borrowed pointers: nothing here deletes them, so the installer must keep each object alive
    // until it is replaced or Reset.
    SaveStore* save = nullptr;
    Haptics* haptics = nullptr;
    Analytics* analytics = nullptr;
    Audio* audio = nullptr;
};
Installed& I() {
    static Installed i;
    return i;
}
SaveStore& FallbackSave() {
    static std::unique_ptr<SaveStore> s = SaveStore::InMemory();
    return *s;
}
} // namespace

SaveStore& Services::save() { return I().save ? *I().save : FallbackSave(); }
Haptics& Services::haptics() {
    static NoHaptics none;
    return I().haptics ? *I().haptics : none;
}
Analytics& Services::analytics() {
    static NoAnalytics none;
    return I().analytics ? *I().analytics : none;
}
Audio& Services::audio() {
    static Audio none(Audio::Output::None);
    return I().audio ? *I().audio : none;
}
void Services::SetSave(SaveStore* store) { I().save = store; }
void Services::SetHaptics(Haptics* haptics) { I().haptics = haptics; }
void Services::SetAnalytics(Analytics* analytics) { I().analytics = analytics; }
void Services::SetAudio(Audio* audio) { I().audio = audio; }
// Empties the slots only; values already in the fallback save store stay.
void Services::Reset() { I() = Installed{}; }

} // namespace meadow
