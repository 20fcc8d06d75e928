#pragma once
// The reminders' tone on the computer's sound output. Qt Multimedia, with the sound server's
// libraries behind it, lives in a plugin beside the program (q7tone.so) that the first tone
// loads, so that the program's start-up does not pay for it.

#include <QString>
#include <QtPlugin>

class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    // Starts a sine of hz for ms milliseconds on the default sound output and returns at
    // once; a tone asked while one sounds follows it. False when there is no sound output.
    virtual bool play(int hz, int ms) = 0;
};

#define Q7TonePlayer_iid "org.vantrel.q7.TonePlayer/1.0"
Q_DECLARE_INTERFACE(TonePlayer, Q7TonePlayer_iid)

QString TonePlayerPath();
// Plays a tone through the plugin (loaded the first time); false when the plugin or a sound
// output is missing, for the caller to ring the bell instead.
bool PlayTone(int hz, int ms);
// Puts a player in the plugin's place (tests record the tones so); nullptr: the plugin again.
void SetTonePlayer(TonePlayer *player);
