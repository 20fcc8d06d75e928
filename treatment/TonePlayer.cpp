#include "treatment/TonePlayer.h"

#include "core/SessionLog.h"
#include "platform/Folders.h"

#include <QPluginLoader>

QString TonePlayerPath()
{
    return plat::programDir() + QStringLiteral("/q7tone.so");
}

namespace {
TonePlayer *standIn = nullptr;
} // namespace

void SetTonePlayer(TonePlayer *player)
{
    standIn = player;
}

bool PlayTone(int hz, int ms)
{
    if (standIn)
        return standIn->play(hz, ms);
    // The lambda runs only once; a failed load stays nullptr, so later calls return false without
    // loading again.
    static TonePlayer *const player = [] {
        QPluginLoader loader(TonePlayerPath());
        QObject *instance = loader.instance();
        auto *p = instance ? qobject_cast<TonePlayer *>(instance) : nullptr;
        WriteLog(p ? QStringLiteral("Tones: loaded ") + TonePlayerPath()
                   : QStringLiteral("Tones: %1 not loaded (%2)")
                         .arg(TonePlayerPath(), instance ? QStringLiteral("not a tone player") : loader.errorString()));
        return p;
    }();
    return player && player->play(hz, ms);
}
